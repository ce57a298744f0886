// The kit's table of known Lucas-Lehmer residues: rows of an exponent p, an iteration count n and the
// expected bits 32..63 of the residue after n iterations from s0 = 4 modulo 2^p - 1. The values were
// computed with GMP by tools/ResidueTableGen.cpp; the rows cover every transform length of the program's
// range (several rows just below each length's largest exponent) and the short lengths below it.
#ifndef TARNWICK_PLATFORM_STRESS_RESIDUETABLE_H
#define TARNWICK_PLATFORM_STRESS_RESIDUETABLE_H

#include <cstddef>
#include <cstdint>

struct StressResidueRow {
    uint32_t exponent;
    uint32_t iterations;
    uint32_t expectedHigh;  // bits 32..63 of the residue
};

// The table for a processor of this speed. One table serves every speed: its iteration counts already
// keep a row at the longest length short enough for a slow processor.
const StressResidueRow* StressResidueTable(uint32_t cpuMhz, size_t* rowCount);

#endif
