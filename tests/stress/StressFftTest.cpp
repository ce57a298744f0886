// The stress kit's arithmetic against GMP: squarings at every radix and layout, Lucas-Lehmer tests of
// Mersenne primes, committed residue rows, and faults injected through the fault hook.
#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "platform/stress/FaultHook.h"
#include "platform/stress/ResidueTable.h"
#include "platform/stress/StressFft.h"
#include "tests/stress/GmpReference.h"

using stresskit::FftSetupStatus;
using stresskit::SquareResult;
using stresskit::StressFft;

namespace {

struct SquareCase {
    uint32_t length;
    uint32_t exponent;
    uint32_t shift;
    bool generic;
};

std::vector<uint64_t> RandomValue(uint32_t p, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<uint64_t> words((p + 63) / 64);
    for (uint64_t& w : words) {
        w = rng();
    }
    if (p % 64) {
        words.back() &= (uint64_t(1) << (p % 64)) - 1;
    }
    return words;
}

}  // namespace

// Lengths cover each odd factor (1, 3, 5, 7), rows of 16 to 1024 points, both instruction sets, and
// exponents near the largest each length allows.
TEST(StressFftSquaring, MatchesGmpAtEveryRadixAndShift) {
    const SquareCase cases[] = {
        {128, 521, 0, false},       {128, 2203, 77, true},       {256, 4253, 1000, false},
        {384, 6619, 5, true},       {640, 11213, 3, false},      {896, 15401, 15000, true},
        {4096, 70001, 1, false},    {6144, 110017, 99999, true}, {10240, 180001, 123456, false},
        {14336, 250007, 7, true},   {40960, 700001, 424242, false}, {131072, 2400001, 1234567, false},
        {229376, 4200001, 17, true},
    };
    for (const SquareCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "N=" << c.length << " p=" << c.exponent << " shift=" << c.shift
                                        << (c.generic ? " sse2" : " best"));
        ASSERT_TRUE(StressFft::IsSupportedLength(c.length));
        StressFft fft;
        ASSERT_EQ(FftSetupStatus::Ok, fft.Setup(c.exponent, c.length, 0, c.generic));
        GmpMersenne gmp(c.exponent);
        mpz_t x, got;
        mpz_inits(x, got, nullptr);
        std::vector<uint64_t> start = RandomValue(c.exponent, c.exponent);
        gmp.FromWords(x, start);
        mpz_mod(x, x, gmp.Modulus());
        fft.SetValue(start, c.shift);
        // Squarings that stay transformed, then one that ends in digits; adding 3, then -2.
        for (int i = 0; i < 3; ++i) {
            const int addend = i == 0 ? 3 : -2;
            SquareResult r = fft.SquareAndAdd(addend, i < 2);
            gmp.SquareAdd(x, addend);
            EXPECT_FALSE(r.sumMismatch);
            EXPECT_FALSE(r.nonFinite);
            EXPECT_LT(r.maxRoundoff, 0.3);
        }
        std::vector<uint64_t> words;
        ASSERT_TRUE(fft.ReadValue(&words));
        gmp.FromWords(got, words);
        EXPECT_EQ(0, mpz_cmp(got, x));
        mpz_clears(x, got, nullptr);
    }
}

TEST(StressFftSquaring, MersennePrimesReachZeroAfterPMinusTwoIterations) {
    struct Prime {
        uint32_t exponent, length;
        bool prime;
    };
    const Prime cases[] = {{521, 128, true},   {607, 128, true},   {1279, 128, true},  {2203, 128, true},
                           {2281, 256, true},  {3217, 256, true},  {4253, 384, true},  {4423, 384, true},
                           {9689, 640, true},  {9941, 640, true},  {11213, 896, true}, {19937, 1024, true},
                           {523, 128, false},  {9697, 640, false}, {19991, 1024, false}};
    for (const Prime& c : cases) {
        SCOPED_TRACE(testing::Message() << "p=" << c.exponent << " N=" << c.length);
        StressFft fft;
        ASSERT_EQ(FftSetupStatus::Ok, fft.Setup(c.exponent, c.length, 0));
        fft.SetSmallValue(4, c.exponent / 3);
        double worst = 0;
        for (uint32_t i = 0; i < c.exponent - 2; ++i) {
            SquareResult r = fft.SquareAndAdd(-2, i + 3 < c.exponent);
            ASSERT_FALSE(r.sumMismatch || r.nonFinite) << "iteration " << i;
            worst = std::max(worst, r.maxRoundoff);
        }
        EXPECT_LT(worst, 0.3);
        uint64_t residue = 1;
        ASSERT_TRUE(fft.ReadResidue(&residue));
        EXPECT_EQ(c.prime, residue == 0);
    }
}

// The committed rows' expected values are GMP's; the kit at the row's own length agrees with them.
TEST(StressResidueTable, ShortRowsMatchGmpAndTheKit) {
    size_t count = 0;
    const StressResidueRow* table = StressResidueTable(2000, &count);
    ASSERT_GT(count, 40u);
    std::vector<StressResidueRow> rows(table, table + count);
    std::sort(rows.begin(), rows.end(), [](const StressResidueRow& a, const StressResidueRow& b) {
        return double(a.exponent) * a.exponent * a.iterations < double(b.exponent) * b.exponent * b.iterations;
    });
    for (size_t i = 0; i < 2; ++i) {
        const StressResidueRow& row = rows[i];
        SCOPED_TRACE(testing::Message() << "p=" << row.exponent << " n=" << row.iterations);
        GmpMersenne gmp(row.exponent);
        EXPECT_EQ(row.expectedHigh, gmp.ResidueHigh(row.iterations));
        if (i > 0) {
            continue;  // the kit runs the cheapest row; GMP recomputes two
        }

        // The shortest listed length that may test the row.
        uint32_t length = 0;
        for (uint32_t k : {8u, 10u, 12u, 14u, 16u, 20u, 24u, 28u, 32u, 40u, 48u, 56u, 64u, 80u, 96u, 112u}) {
            if (row.exponent <= StressFft::MaxExponent(k * 1024)) {
                length = k * 1024;
                break;
            }
        }
        ASSERT_NE(0u, length);
        EXPECT_GE(row.exponent / length, 10u);
        StressFft fft;
        ASSERT_EQ(FftSetupStatus::Ok, fft.Setup(row.exponent, length, 0));
        fft.SetSmallValue(4, 12345 % row.exponent);
        for (uint32_t it = 0; it < row.iterations; ++it) {
            SquareResult r = fft.SquareAndAdd(-2, it + 1 < row.iterations);
            ASSERT_FALSE(r.sumMismatch || r.nonFinite || r.maxRoundoff > 0.45) << "iteration " << it;
        }
        uint64_t residue = 0;
        ASSERT_TRUE(fft.ReadResidue(&residue));
        EXPECT_EQ(row.expectedHigh, static_cast<uint32_t>(residue >> 32));
    }
}

TEST(StressResidueTable, EveryProgramLengthHasRowsItMayTest) {
    size_t count = 0;
    const StressResidueRow* table = StressResidueTable(2000, &count);
    for (uint32_t k : {1024u, 896u, 768u, 640u, 512u, 448u, 384u, 320u, 256u, 224u, 192u, 160u, 128u}) {
        const uint32_t n = k * 1024;
        int fitting = 0;
        for (size_t i = 0; i < count; ++i) {
            if (table[i].exponent <= StressFft::MaxExponent(n) && table[i].exponent / n > 9) {
                ++fitting;
            }
        }
        EXPECT_GE(fitting, 3) << k << "K";
    }
}

// ---- faults through the hook ----

namespace {

enum class Fault { None, NaN, DigitOff, BigError };

struct FaultPlan {
    Fault fault = Fault::None;
    int atCall = 0;  // corrupt at this hook call (0 = first)
    int calls = 0;
    uint32_t lastWorker = 99;
};

void Corrupt(void* context, uint32_t workerIndex, double* data, size_t count) {
    FaultPlan* plan = static_cast<FaultPlan*>(context);
    plan->lastWorker = workerIndex;
    if (plan->calls++ != plan->atCall) {
        return;
    }
    switch (plan->fault) {
    case Fault::NaN: data[count / 3] = std::numeric_limits<double>::quiet_NaN(); break;
    case Fault::DigitOff:
        // Adding 1 to every point's real part adds 1 to word 0 of the input: a clean integer error that
        // the squaring itself carries out perfectly.
        for (size_t i = 0; i < count; i += 2) {
            data[i] += 1.0;
        }
        break;
    case Fault::BigError:
        // One point's value a millionth off: the outputs stop being near integers.
        data[2 * (count / 5)] *= 1.000001;
        break;
    case Fault::None: break;
    }
}

class StressFftFaults : public testing::Test {
protected:
    void TearDown() override { SetStressFaultHook(nullptr, nullptr); }

    // Runs 40 iterations of a Lucas-Lehmer test with the fault; returns the first flagged result.
    SquareResult RunWithFault(Fault fault, int atCall, int* flaggedAt) {
        plan_.fault = fault;
        plan_.atCall = atCall;
        SetStressFaultHook(Corrupt, &plan_);
        StressFft fft;
        EXPECT_EQ(FftSetupStatus::Ok, fft.Setup(70001, 4096, 3));
        fft.SetSmallValue(4, 99);
        for (int i = 0; i < 40; ++i) {
            SquareResult r = fft.SquareAndAdd(-2, true);
            if (r.nonFinite || r.sumMismatch || r.maxRoundoff > 0.45) {
                *flaggedAt = i;
                return r;
            }
        }
        *flaggedAt = -1;
        return SquareResult();
    }

    FaultPlan plan_;
};

}  // namespace

TEST_F(StressFftFaults, HealthyHookSeesEveryIterationAndFlagsNothing) {
    int flagged = 0;
    RunWithFault(Fault::None, 0, &flagged);
    EXPECT_EQ(-1, flagged);
    EXPECT_EQ(40, plan_.calls);
    EXPECT_EQ(3u, plan_.lastWorker);
}

TEST_F(StressFftFaults, NaNIsReportedAsNonFinite) {
    int flagged = 0;
    SquareResult r = RunWithFault(Fault::NaN, 25, &flagged);
    EXPECT_EQ(25, flagged);
    EXPECT_TRUE(r.nonFinite);
}

TEST_F(StressFftFaults, OneWordOffIsReportedByTheSumCheck) {
    int flagged = 0;
    SquareResult r = RunWithFault(Fault::DigitOff, 30, &flagged);
    EXPECT_EQ(30, flagged);
    EXPECT_TRUE(r.sumMismatch);
    EXPECT_FALSE(r.nonFinite);
    EXPECT_LT(r.maxRoundoff, 0.45);  // the squaring itself stayed exact
}

TEST_F(StressFftFaults, LargeErrorIsReportedByTheRoundoff) {
    int flagged = 0;
    SquareResult r = RunWithFault(Fault::BigError, 30, &flagged);
    EXPECT_EQ(30, flagged);
    EXPECT_GT(r.maxRoundoff, 0.45);
    EXPECT_FALSE(r.nonFinite);
}

// A digit changed after the last carry, before the read-out: the read-out's sum check refuses it; the same
// change before another squaring is refused by that squaring.
TEST(StressFftCorruption, DigitChangedAfterTheLastCarryIsRefused) {
    for (bool squareAgain : {false, true}) {
        StressFft fft;
        ASSERT_EQ(FftSetupStatus::Ok, fft.Setup(70001, 4096, 0));
        fft.SetSmallValue(4, 5);
        for (int i = 0; i < 30; ++i) {
            ASSERT_FALSE(fft.SquareAndAdd(-2, i < 29).sumMismatch);
        }
        uint64_t residue = 0;
        ASSERT_TRUE(fft.ReadResidue(&residue));
        double* digit = fft.DigitSlot(1234);
        ASSERT_NE(nullptr, digit);
        *digit += 1;
        if (squareAgain) {
            EXPECT_TRUE(fft.SquareAndAdd(-2, false).sumMismatch);
        } else {
            EXPECT_FALSE(fft.ReadResidue(&residue));
        }
    }
}

TEST(StressFftSetup, RefusesShapesItCannotLayOut) {
    StressFft fft;
    EXPECT_EQ(FftSetupStatus::BadShape, fft.Setup(100003, 9 * 1024, 0));  // odd factor 9
    EXPECT_EQ(FftSetupStatus::BadShape, fft.Setup(1000, 1024, 0));        // under two bits a word
    EXPECT_EQ(FftSetupStatus::BadShape, fft.Setup(5000, 64, 0));          // too short
    EXPECT_EQ(0u, StressFft::MaxExponent(11 * 1024));
    EXPECT_EQ(nullptr, fft.DigitSlot(0));
    uint64_t residue = 0;
    EXPECT_FALSE(fft.ReadResidue(&residue));
    // Longer lengths allow larger exponents, and never more than the round-off permits.
    uint32_t previous = 0;
    for (uint32_t k : {128u, 160u, 192u, 224u, 256u, 320u, 384u, 448u, 512u, 640u, 768u, 896u, 1024u}) {
        const uint32_t m = StressFft::MaxExponent(k * 1024);
        EXPECT_GT(m, previous);
        EXPECT_LT(m, k * 1024 * 20u);
        previous = m;
    }
}
