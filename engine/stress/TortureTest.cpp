/*
 * Runs one worker's share of a stress launch. The outer function brackets the work with the begin
 * and end calls of the worker, takes lengths within the range from the list and hands them to the
 * per-length self-test. That test picks fitting rows from the residue table, squares each one the
 * row's number of times and compares the final residue. Stop requests and error signals are polled
 * after each squaring, and their codes travel back unchanged as the return value.
 */
#include "engine/stress/TortureTest.h"

#include <chrono>
#include <new>

#include "platform/stress/StressFft.h"
#include "platform/stress/StressWords.h"

// The count in the header must follow any change here: too many entries do not compile, and too
// few leave zero lengths at the end.
const int kTortureLengthsK[kTortureLengthCount] = {
    1024, 8,    10,   896,  768,   12,    14,    640,   512,   16,    20,    448,   384,   24,    28,    320,   256,
    32,   40,   224,  192,  48,    56,    160,   128,   64,    80,    112,   96,    1280,  1536,  1792,  2048,  2560,
    3072, 3584, 4096, 5120, 6144, 7168, 8192, 10240, 12288, 14336, 16384, 20480, 24576, 28672, 32768,
};

namespace {

constexpr int kDefaultMemoryMb = 8;

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The environment with its null members filled in. genericArithmetic is not part of it and is
// still read from the environment itself.
struct Resolved {
    const StressResidueRow* table;
    size_t rows;
    double (*now)();
    int (*stopCheck)(uint32_t);
};

Resolved Resolve(const TortureEnvironment& env) {
    Resolved r;
    r.table = env.table;
    r.rows = env.tableRows;
    // The caller's row count matters only with the caller's own table; otherwise the lookup
    // receives the count's address along with the speed.
    if (!r.table) {
        r.table = StressResidueTable(env.cpuMhz, &r.rows);
    }
    r.now = env.now ? env.now : SteadySeconds;
    r.stopCheck = env.stopCheck ? env.stopCheck : StressStopCheck;
    return r;
}

void Report(StressResultCallback callback, void* context, int code) {
    if (callback) {
        callback(context, code);
    }
}

// Where each test of a worker starts in the value's rotation: spread over the exponent so that the
// squarings do not always put the same bits into the same words.
uint32_t InitialShift(uint32_t exponent, uint32_t workerNumber, uint32_t testNumber) {
    // The same worker, test and exponent give the same shift, so a run can be repeated. The final
    // modulo keeps the shift in 0 to exponent - 1, so the exponent must not be zero.
    uint64_t x = (uint64_t(workerNumber) << 32) ^ (uint64_t(testNumber) * 0x9E3779B97F4A7C15ull) ^ exponent;
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 32;
    return static_cast<uint32_t>(x % exponent);
}

}  // namespace

int RunSelfTestAtFftLength(uint32_t workerNumber, uint32_t fftLengthWords, int minutes, int* savedPosition,
                           int memoryMb, void* extraMemory, StressResultCallback callback, void* context,
                           const TortureEnvironment& env) {
    (void)memoryMb;
    (void)extraMemory;
    const Resolved r = Resolve(env);
    const uint32_t maxExponent = stresskit::StressFft::MaxExponent(fftLengthWords);
    const double start = r.now();
    // Zero or negative minutes give a limit of 0. One full test still runs, because the clock is
    // read only after a test.
    const double limit = 60.0 * (minutes > 0 ? minutes : 0);
    size_t position = 0;
    // A null pointer, or a saved row outside the table, starts the search at row 0.
    if (savedPosition && *savedPosition > 0 && static_cast<size_t>(*savedPosition) < r.rows) {
        position = static_cast<size_t>(*savedPosition);
    }
    stresskit::StressFft fft;
    for (uint32_t testNumber = 1;; ++testNumber) {
        // The next row that this length can test, searched once around the table.
        size_t found = r.rows;
        // With 10 rows and position 8 the order is 8, 9, 0, 1 and so on. An empty table skips the
        // loop, so the modulo never divides by zero.
        for (size_t k = 0; k < r.rows; ++k) {
            const size_t i = (position + k) % r.rows;
            const uint32_t p = r.table[i].exponent;
            // The integer division asks for at least 10 exponent bits per word: at 8192 words an
            // exponent of 81919 gives 9 and is skipped, while 81920 gives 10 and may run.
            if (p <= maxExponent && p / fftLengthWords > 9) {
                found = i;
                break;
            }
        }
        if (found == r.rows) {
            // Nothing in the table fits this length: it cannot be tested, and an untested length is no pass.
            return kTortureHardwareError;
        }
        position = found;
        const StressResidueRow& row = r.table[position];
        if (int stop = r.stopCheck(workerNumber)) {
            return stop;
        }

        switch (fft.Setup(row.exponent, fftLengthWords, workerNumber, env.genericArithmetic)) {
        case stresskit::FftSetupStatus::Ok: break;
        case stresskit::FftSetupStatus::NoMemory: return kTortureNoMemory;
        default: return kTortureHardwareError;
        }
        // Lucas-Lehmer starts from 4 and repeats s * s - 2. The shift changes with the test
        // number, but the expected residue does not depend on it.
        fft.SetSmallValue(4, InitialShift(row.exponent, workerNumber, testNumber));
        for (uint32_t i = 0; i < row.iterations; ++i) {
            const bool last = i + 1 == row.iterations;
            const stresskit::SquareResult sq = fft.SquareAndAdd(-2, !last);
            // The negated comparison also catches a round-off that is NaN, which a plain "greater
            // than" would let through.
            if (sq.nonFinite || sq.sumMismatch || !(sq.maxRoundoff <= kTortureRoundoffLimit)) {
                Report(callback, context, kStressReportFailed);
                fft.Release();
                return kTortureHardwareError;
            }
            // Asked after the error check, so a bad squaring is returned as an error even when a
            // stop arrives at the same time.
            if (int stop = r.stopCheck(workerNumber)) {
                fft.Release();
                return stop;
            }
        }
        uint64_t residue = 0;
        const bool readable = fft.ReadResidue(&residue);
        fft.Release();
        // Only the upper 32 bits are compared: 0x123456789ABCDEF0 is checked as 0x12345678.
        if (!readable || static_cast<uint32_t>(residue >> 32) != row.expectedHigh) {
            Report(callback, context, kStressReportFailed);
            return kTortureHardwareError;
        }

        // Advanced before the clock is read, so the saved position names the next row; after the
        // last row it wraps to 0.
        position = (position + 1) % r.rows;
        if (r.now() - start >= limit) {
            if (savedPosition) {
                *savedPosition = static_cast<int>(position);
            }
            return kTortureTimeUp;
        }
    }
}

int RunTortureTest(int memoryMb, uint32_t workerNumber, int minutes, uint32_t workerCount, int minFftK, int maxFftK,
                   StressResultCallback callback, void* context, const TortureEnvironment& env) {
    const Resolved r = Resolve(env);
    BeginStressWorker(workerNumber, workerCount);

    // Extra memory beyond the default, lowered 1 MB at a time until an allocation succeeds.
    unsigned char* extra = nullptr;
    // A request for 10 MB tries 10, then 9, and gives up at 8 with a null pointer. The nothrow
    // form is needed, as a throwing new would leave the loop at the first failure.
    while (memoryMb > kDefaultMemoryMb && !extra) {
        extra = new (std::nothrow) unsigned char[size_t(memoryMb) * 1000000 + 128];
        if (!extra) {
            --memoryMb;
        }
    }
    // Rounds up to a multiple of 128: address 1000 becomes 1024. The 128 spare bytes cover the
    // shift, and delete[] must still get the unrounded pointer.
    void* extraAligned =
        extra ? reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(extra) + 127) & ~uintptr_t(127)) : nullptr;

    int result = kTortureHardwareError;  // a range with no listed length tests nothing: no pass
    bool anyInRange = false;
    // Checked first because only a tested length can end the loop below; with no length in range
    // it would spin forever.
    for (int k : kTortureLengthsK) {
        if (k >= minFftK && k <= maxFftK) {
            anyInRange = true;
        }
    }
    if (anyInRange) {
        const double start = r.now();
        const double limit = 60.0 * (minutes > 0 ? minutes : 0);
        int positions[kTortureLengthCount] = {};
        result = kTortureTimeUp;
        bool done = false;
        while (!done) {
            for (int i = 0; i < kTortureLengthCount && !done; ++i) {
                const int k = kTortureLengthsK[i];
                if (k < minFftK || k > maxFftK) {
                    continue;
                }
                result = RunSelfTestAtFftLength(workerNumber, uint32_t(k) * 1024, minutes, &positions[i], memoryMb,
                                                extraAligned, callback, context, env);
                if (result != kTortureTimeUp || r.now() - start >= limit) {
                    done = true;
                }
            }
        }
    }
    delete[] extra;
    EndStressWorker(workerNumber);

    // A plain stop (1) matches neither branch, so the callback hears nothing.
    if (result == kTortureTimeUp) {
        Report(callback, context, kStressReportPassed);
    } else if (result > kTortureStopped) {
        Report(callback, context, kStressReportFailed);
    }
    return result;
}
