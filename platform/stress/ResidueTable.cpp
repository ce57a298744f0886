/*
 * Hands out the included residue rows with their count, the same for every processor speed.
 */
#include "platform/stress/ResidueTable.h"

namespace {

const StressResidueRow kRows[] = {
#include "platform/stress/ResidueTable.inc"
};

}  // namespace

const StressResidueRow* StressResidueTable(uint32_t cpuMhz, size_t* rowCount) {
    (void)cpuMhz;
    *rowCount = sizeof(kRows) / sizeof(kRows[0]);
    return kRows;
}
