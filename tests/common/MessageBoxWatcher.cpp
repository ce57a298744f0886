/*
 * Polls for the box by process and caption, then picks among its child windows by class name to
 * read the message or find a button. Control text is fetched with timed messages, so a box that
 * hangs cannot block the caller for good. The window handle that the wait stores is the one to
 * pass on for the button press.
 */
#include "tests/common/MessageBoxWatcher.h"

#include <vector>

#include "tests/common/PollUntil.h"
#include "tests/common/TopLevelWindow.h"

namespace {

constexpr DWORD kPollMs = 50;

std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

BOOL CALLBACK CollectChildren(HWND window, LPARAM param)
{
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
    return TRUE;
}

std::vector<HWND> Children(HWND parent)
{
    std::vector<HWND> children;
    EnumChildWindows(parent, CollectChildren, reinterpret_cast<LPARAM>(&children));
    return children;
}

}  // namespace

std::wstring WindowText(HWND window)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kPollBoundMs, &length))
        return std::wstring();
    // The length leaves out the terminator: for a text of 4 characters the buffer gets 5.
    std::vector<wchar_t> buffer(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                             SMTO_NORMAL, kPollBoundMs, &copied))
        return std::wstring();
    // The text can change between the two messages, so the copied count decides, capped to leave
    // out the last element.
    return std::wstring(buffer.data(), copied < buffer.size() ? copied : buffer.size() - 1);
}

bool WaitForMessageBox(DWORD processId, HANDLE process, const wchar_t* caption, DWORD timeoutMs,
                       MessageBoxSeen* seen)
{
    bool found = false;
    PollUntil(
        [&] {
            HWND box = FindTopLevel(processId, nullptr, caption);
            if (box != nullptr) {
                seen->window = box;
                seen->caption = caption;
                // Text left in the caller's struct would otherwise count as found.
                seen->text.clear();
                // The message is the static control with text (the icon's static has none).
                for (HWND child : Children(box)) {
                    if (_wcsicmp(ClassOf(child).c_str(), L"Static") != 0)
                        continue;
                    const std::wstring text = WindowText(child);
                    if (!text.empty()) {
                        seen->text = text;
                        break;
                    }
                }
                // The box may be found before its controls have their text; look again until they do.
                found = !seen->text.empty();
            }
            // The process's end stops the poll too, so the result comes from found, not from
            // PollUntil.
            return found || WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
        },
        timeoutMs, kPollMs);
    return found;
}

bool PressFirstButton(HWND box)
{
    for (HWND child : Children(box)) {
        if (_wcsicmp(ClassOf(child).c_str(), L"Button") != 0)
            continue;
        const int id = GetDlgCtrlID(child);
        // Posted, not sent: true means the click was queued, not that the box has closed.
        return PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(child)) != FALSE;
    }
    return false;
}
