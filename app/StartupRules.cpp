/*
 * Plain functions of their arguments; OpenWithRetries acts only through the two callbacks it is
 * given.
 */
#include "app/StartupRules.h"

namespace {

constexpr int kAc = 1;
constexpr int kBattery = 0;

}  // namespace

bool IsBeforeWindowsXp(unsigned major, unsigned minor)
{
    // 5.0 counts as before, 5.1 does not.
    return major < 5 || (major == 5 && minor == 0);
}

bool IsVistaOrLater(unsigned major)
{
    return major >= 6;
}

int OpenWithRetries(int tries, const std::function<bool()>& open, const std::function<void()>& pause)
{
    // With tries at 0 or below, neither callback runs and the result is 0.
    for (int attempt = 1; attempt <= tries; ++attempt) {
        if (open())
            return attempt;
        pause();
    }
    return 0;
}

int PowerSourceOfMessage(long long lParam)
{
    return lParam == kAc ? kAc : kBattery;
}
