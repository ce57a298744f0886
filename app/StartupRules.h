// The start-up's small decisions, kept free of windows.h so that they are tested natively: the Windows
// versions it tells apart, the driver's bounded retry, and what a power-source message means.
#ifndef TARNWICK_APP_STARTUPRULES_H
#define TARNWICK_APP_STARTUPRULES_H

#include <functional>

// The driver is tried this many times, with this pause after every failed try (the last one included),
// before start-up gives up.
constexpr int kDriverOpenTries = 50;
constexpr unsigned kDriverRetryPauseMs = 300;

// Before Windows XP (major below 5, or 5.0) the program warns and goes on.
bool IsBeforeWindowsXp(unsigned major, unsigned minor);
// Windows Vista and later: major version 6 or more.
bool IsVistaOrLater(unsigned major);

// Calls open until it succeeds, at most `tries` times, and pause after every failed call. Returns the
// number of the call that succeeded (1-based), or 0 when every call failed.
int OpenWithRetries(int tries, const std::function<bool()>& open, const std::function<void()>& pause);

// WM_POWERSOURCECHANGED's lParam as the policy manager's power source: 1 is AC power, every other value
// (0, 255 for a line status Windows cannot tell, anything else) is battery.
int PowerSourceOfMessage(long long lParam);

#endif
