// One worker's Lucas-Lehmer arithmetic modulo 2^p - 1: the value lives as N balanced digits of
// floor(p/N) or floor(p/N) + 1 bits (digit n starts at bit ceil(p*n/N)), shifted left by a number of bits
// that doubles with every squaring, and is squared by a weighted real-data transform in double precision.
// Every squaring reports its error signals: the largest round-off, whether the output sum matches the
// squared input sum, and whether everything stayed finite.
#ifndef TARNWICK_PLATFORM_STRESS_STRESSFFT_H
#define TARNWICK_PLATFORM_STRESS_STRESSFFT_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/stress/FftPlan.h"

namespace stresskit {

// What one squaring found. A healthy squaring has a small round-off, matching sums and finite values.
struct SquareResult {
    double maxRoundoff = 0;
    bool sumMismatch = false;  // the output sum is not the square of the input sum, or the digits
                               // changed between the last carry and this squaring
    bool nonFinite = false;    // a NaN or an infinity appeared
};

enum class FftSetupStatus { Ok, BadShape, NoMemory };

class StressFft {
public:
    StressFft() = default;
    StressFft(const StressFft&) = delete;
    StressFft& operator=(const StressFft&) = delete;
    ~StressFft() { Release(); }

    // True for N = 2^k * 1, 3, 5 or 7 that the transform can be laid out for (N >= 128 * odd part).
    static bool IsSupportedLength(uint32_t lengthWords);

    // The largest exponent a length may test with healthy round-off; 0 for an unsupported length.
    static uint32_t MaxExponent(uint32_t lengthWords);

    // Sets up 2^exponent - 1 at a length. genericOnly keeps to the SSE2 arithmetic even where AVX2 is
    // there (for comparing the two). workerIndex is what the fault hook is told.
    FftSetupStatus Setup(uint32_t exponent, uint32_t lengthWords, uint32_t workerIndex, bool genericOnly = false);
    void Release();

    // Stores value * 2^shift (value < 2^64 and below 2^p - 1).
    void SetSmallValue(uint64_t value, uint32_t shift);
    // Stores bits (little-endian 64-bit words of an integer below 2^p) times 2^shift.
    void SetValue(const std::vector<uint64_t>& bits, uint32_t shift);

    // Squares the value and adds addend * 2^(new shift); the shift doubles modulo p. With startNext the
    // next squaring's first pass is done at once (the value then stays transformed); the last squaring
    // before a read-out passes false.
    SquareResult SquareAndAdd(int32_t addend, bool startNext);

    // The value without its shift, reduced to [0, 2^p - 1), as little-endian 64-bit words. False when the
    // digits are not readable: not after a squaring with startNext, or when they are not whole finite
    // numbers, or they no longer match the sum recorded at the last carry.
    bool ReadValue(std::vector<uint64_t>* bits) const;
    // The low 64 bits of the value without its shift; false as for ReadValue.
    bool ReadResidue(uint64_t* residue) const;

    uint32_t Exponent() const { return plan_.exponent; }
    uint32_t Length() const { return plan_.length; }
    uint32_t Shift() const { return shift_; }
    const char* KernelName() const { return kernels_ ? kernels_->name : ""; }

    // Digit n's storage while the value is held as digits (after a squaring without startNext or a
    // SetValue); null otherwise. Lets a check or a simulated fault reach a single digit.
    double* DigitSlot(uint32_t n);

private:
    struct Stages;
    // The tables of a set-up, in their phases: the stages laid out, the memory, the twiddles of the column
    // and the row transforms, the digits' weights, the six-step twiddles, the slot tables; then the plan
    // points at them.
    bool BuildTables();
    Stages LayOutStages() const;
    bool AllocateTables(const Stages& stages);
    void BuildColumnTwiddles(const Stages& stages);
    void BuildRowTwiddles(const Stages& stages);
    void BuildWeights();
    void BuildSixStepTwiddles();
    void BuildSlotTables(uint32_t logC);
    void PublishTables();
    size_t DigitOffset(uint32_t n) const;
    uint64_t BitPosition(uint64_t n) const;
    uint32_t DigitHoldingBit(uint64_t bit) const;
    double DigitWeight(uint32_t n) const;
    double DigitSum() const;
    bool DigitsToBits(std::vector<uint64_t>* bits) const;
    void BitsToDigits(const std::vector<uint64_t>& bits);
    void CallFaultHook();

    FftPlan plan_;
    FftWork work_;
    const FftKernels* kernels_ = nullptr;
    uint32_t workerIndex_ = 0;
    uint32_t shift_ = 0;
    bool transformed_ = false;  // true: the data is the forward column transform of the digits
    double inputSum_ = 0;       // weighted sum of the digits that the next squaring squares

    AlignedArray<double> data_, scratchA_, scratchB_, firstBlock_, carries_, rowTwA_, rowTwB_;
    AlignedArray<double> columnTwiddles_, rowTwiddles_, rowFrac_, rowWeight_, rowInverse_, colFrac_, colWeight_,
        colInverse_, sixLow_, sixHigh_, squareRow_, squareSlot_;
    AlignedArray<uint32_t> slotFrequency_, frequencySlot_;
    AlignedArray<double> hookBuffer_;
};

}  // namespace stresskit

#endif
