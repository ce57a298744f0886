// The kit as the Windows build compiles it (under Wine, with each instruction set the processor has)
// reproduces the committed rows' GMP residues.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/stress/ResidueTable.h"
#include "platform/stress/StressFft.h"

using stresskit::FftSetupStatus;
using stresskit::StressFft;

// Picks the two cheapest committed rows, runs each row's Lucas-Lehmer steps from 4 at the shortest
// listed length that admits its exponent, once per code path, and compares the high half of the
// final 64-bit residue.
TEST(StressKitWindowsBuild, CheapestCommittedRowsMatch) {
    size_t count = 0;
    const StressResidueRow* table = StressResidueTable(2000, &count);
    std::vector<StressResidueRow> rows(table, table + count);
    std::sort(rows.begin(), rows.end(), [](const StressResidueRow& a, const StressResidueRow& b) {
        // Cost is estimated as p * p * iterations; the leading double keeps the product from
        // wrapping in 32 bits.
        return double(a.exponent) * a.exponent * a.iterations < double(b.exponent) * b.exponent * b.iterations;
    });
    for (size_t i = 0; i < 2; ++i) {
        const StressResidueRow& row = rows[i];
        uint32_t length = 0;
        for (uint32_t k : {8u, 10u, 12u, 14u, 16u, 20u, 24u, 28u, 32u, 40u, 48u, 56u, 64u, 80u, 96u, 112u}) {
            if (row.exponent <= StressFft::MaxExponent(k * 1024)) {
                length = k * 1024;
                break;
            }
        }
        // Length is still 0 when no listed length admits the exponent.
        ASSERT_NE(0u, length);
        for (bool generic : {false, true}) {
            SCOPED_TRACE(testing::Message() << "p=" << row.exponent << (generic ? " sse2" : " best"));
            StressFft fft;
            ASSERT_EQ(FftSetupStatus::Ok, fft.Setup(row.exponent, length, 0, generic));
            fft.SetSmallValue(4, 777);
            for (uint32_t it = 0; it < row.iterations; ++it) {
                // The flag is false only on the last step, so with 3 iterations it goes true,
                // true, false and the value ends in digits for the read-out.
                stresskit::SquareResult r = fft.SquareAndAdd(-2, it + 1 < row.iterations);
                ASSERT_FALSE(r.sumMismatch || r.nonFinite || r.maxRoundoff > 0.45) << "iteration " << it;
            }
            uint64_t residue = 0;
            ASSERT_TRUE(fft.ReadResidue(&residue));
            // The row holds bits 32..63 only.
            EXPECT_EQ(row.expectedHigh, static_cast<uint32_t>(residue >> 32));
        }
    }
}
