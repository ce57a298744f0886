// The state in which a start of Tarnwick.exe goes straight to its main window: the machine as a user
// leaves it who accepted the agreement and the notice. Tests other than the first-run ones and the
// start-up benchmark begin from it.
#ifndef TARNWICK_TESTS_COMMON_ACCEPTEDAGREEMENTS_H
#define TARNWICK_TESTS_COMMON_ACCEPTEDAGREEMENTS_H

#include <cstdint>

// Stores "EulaAccepted" and "NoticeAccepted" under the product key. When the key does not exist yet, it is
// first made as the program's own first run on that processor leaves it once it has ended in order with
// the defaults (its "CPUID" and equal session tokens), because a key the program did not make would be
// taken for another processor's. An existing key keeps everything else. False when a write failed.
bool StoreAcceptedAgreements(uint32_t cpuSignature);

#endif
