// The 32 random bytes that identify one run of the program: stored as "SessionOpenToken" at the start and
// as "SessionCloseToken" at the orderly end, so that differing values at the next start mean a crash.
#ifndef TARNWICK_ENGINE_CONFIG_SESSIONTOKEN_H
#define TARNWICK_ENGINE_CONFIG_SESSIONTOKEN_H

#include <array>
#include <cstddef>
#include <cstdint>

constexpr size_t kSessionTokenSize = 32;
using SessionToken = std::array<uint8_t, kSessionTokenSize>;

// Fills the token with bytes from the operating system's secure random source, or, when that fails, from
// the C library's generator seeded once per process. Windows only.
void MakeSessionToken(SessionToken* token);

#endif
