// The codes every part of the system speaks when it shows or sets a P-state: the FID byte (bus ratio
// with a half-ratio flag and a Super LFM flag), the 6-bit VID, the bus clock and frequencies in kHz.
// Pure conversions only; the engine owns the values they read.
#ifndef TARNWICK_ENGINE_CPU_CPUCODES_H
#define TARNWICK_ENGINE_CPU_CPUCODES_H

#include <array>
#include <cstdint>

constexpr int kFidRatioMask = 0x1F;
constexpr int kFidHalfRatio = 0x40;
constexpr int kFidSuperLfm = 0x80;
// Every bit of a FID byte that exists (bit 5 does not): what IA32_PERF_CTL keeps of a FID byte written.
constexpr int kFidFieldMask = kFidRatioMask | kFidHalfRatio | kFidSuperLfm;
constexpr int kVidMask = 0x3F;

// Multiplier of a FID byte: bits 4:0, plus 0.5 for the half-ratio bit; the Super LFM bit is ignored.
float FidToMultiplier(int fid);

// Multiplier in tenths, the unit the governor compares in; a Super LFM state counts as 0, the lowest.
int FidToMultiplierTenths(int fid);

// Tenths of the ratio bits alone ((fid & 0x1F) * 10, plus 5 for the half ratio), Super LFM or not.
int FidRatioTenths(int fid);

// Whether a core that reports this FID byte and VID (IA32_PERF_STATUS) runs the state asked for: the same
// VID, ratio and Super LFM bit. With IDA engaged the highest
// ratio runs accelerated whenever it is asked for and reads back as a ratio above it.
bool ReportsAskedState(int reportedFid, int reportedVid, int askedFid, int askedVid, int highestFid, bool ida);

// FID byte of a multiplier: the whole part, 0x40 when the fraction exceeds 0.3, 0x80 for Super LFM.
int MultiplierToFid(float multiplier, int superLfm);

// Frequency of a FID byte on a bus clock: half the bus under Super LFM, plus half a bus for a half ratio.
uint32_t FidToKhz(uint32_t busClockKhz, int fid);

// Bus clock in kHz for bits 2:0 of MSR 0xCD.
uint32_t BusClockKhzForCode(uint32_t code);

// The nominal MHz values a measured frequency is snapped to, ascending.
constexpr int kNominalFrequencyCount = 94;
extern const std::array<uint32_t, kNominalFrequencyCount> g_nominalFrequenciesMHz;

// MHz to show for a frequency in kHz: the first nominal value within 9 MHz of ceil(kHz / 1000), else that.
uint32_t SnapFrequencyMHz(uint32_t khz);

// VID to volts by a step and base given in half-millivolts: whole millivolts ((vid & 0x3F) * step + base) >> 1.
float VidToVoltsWith(int vid, int stepHalfMv, int baseHalfMv);

// What NearestFidForFrequency reads of the engine.
struct FidSearchClock {
    uint32_t busClockKhz;
    uint32_t halfBusClockKhz;
    bool fractionalRatios;
    bool superLfm;
};

// FID byte whose frequency is nearest a target, between a lowest and a highest FID byte; used for ACPI
// states the firmware lists below ratio 6. Ties keep the lower (or Super LFM) answer.
int NearestFidForFrequency(const FidSearchClock& clock, int lowestFid, int highestFid, int64_t targetKhz);

#endif
