/*
 * Holds the fixed wording and composes the messages that depend on a result: a refused driver
 * file, cores that kept another state, a failed save, an unprotected program folder. The functions
 * only build and return strings; showing them is left to the caller. LocationReason supplies the
 * clause that both location messages share, so refusing the autostart setting and refusing a
 * log-on start give the same reason.
 */
#include "app/AppTexts.h"

// Copies exclude each other only while they use the same name: after a change, an older copy and a
// newer one could run side by side.
const wchar_t kSingleInstanceMutexName[] = L"Global\\Ombrisk{5C2E8A41-97D3-4F6B-B1A0-3E7D92C4F816}";
const wchar_t kMainWindowTitle[] = L"Tarnwick";
// The class Windows gives to ordinary dialog boxes. Other programs' dialogs have it too, so it
// identifies the main window only together with the title.
const wchar_t kDialogClassName[] = L"#32770";

const wchar_t kOldWindowsText[] = L"This application requires Windows XP or later";
const wchar_t kOldWindowsCaption[] = L"Unsupported version of Windows";
// Loading this library registers the rich edit window class, so it has to happen before a dialog
// with such a control is created.
const wchar_t kRichEditLibrary[] = L"MSFTEDIT.DLL";
const wchar_t kRichEditMissingText[] = L"Could not load the RichControl Dll.";
const wchar_t kDriverLoadErrorText[] =
    L"Failed to load CPU control driver (kestramil.sys). Make sure that the application is installed properly "
    L"and that you have the rights to load/unload drivers";
const wchar_t kDriverLoadErrorCaption[] = L"Driver Load Error";

std::wstring DriverFileRefusedText(bool missing, const std::wstring& driverPath)
{
    // Both endings begin with a space because they are joined straight onto the path: for a
    // missing D:\T\Kestramil.sys the text reads "The CPU control driver D:\T\Kestramil.sys is
    // missing or cannot be read."
    const std::wstring what = missing ? L" is missing or cannot be read." :
                                        L" is not the driver that came with this copy of Tarnwick.";
    return L"The CPU control driver " + driverPath + what +
           L"\nNothing was loaded. Put Tarnwick.exe and the Kestramil.sys that came with it together in one "
           L"folder, then start Tarnwick again.";
}

const wchar_t kCoresOffTableCaption[] = L"Processor State Not Set";

// Two cores give two lines between the opening and the closing sentences. An empty list still
// gives those sentences, so the caller decides whether there is anything to warn of.
std::wstring CoresOffTableText(const std::vector<CoreOffTable>& cores)
{
    std::wstring text = L"A write of a processor core's state did not take.";
    for (const CoreOffTable& o : cores) {
        // The description is widened character by character, without a code-page conversion, which
        // is right only while it is plain ASCII.
        const std::string line = DescribeCoreOffTable(o);
        text += L"\n" + std::wstring(line.begin(), line.end()) + L".";
    }
    return text + L"\nEach write was tried again and did not take. Tarnwick writes the core again when management "
                  L"changes its state; until then it may run a voltage nobody chose. The debug log (About page) "
                  L"lists it too.";
}

// The ampersand marks the letter that picks the entry from the keyboard, here S, and H in the next
// text.
const wchar_t kTrayShowText[] = L"&Show Configuration Window";
const wchar_t kTrayHideText[] = L"&Hide Configuration Window";
const wchar_t kTrayPowerMonitorText[] = L"Power Monitor";
const wchar_t kTrayExitText[] = L"Exit";

const wchar_t kEulaDialogTitle[] = L"End User License Agreement";
const wchar_t kNoticeDialogTitle[] = L"Important Notice";

std::wstring NotSavedText(const std::wstring& pageMessage, SaveResult result)
{
    // Only the three folder results add an explanation, set off from the page's message by a blank
    // line.
    switch (result) {
    case SaveResult::FolderIsLink:
        return pageMessage +
               L"\n\nThe file was not saved: the folder you chose, or a folder on the way to it, is a link (a "
               L"junction or symbolic link), so the file could have landed in a folder someone else chose. Choose a "
               L"folder that is no link and save again.";
    case SaveResult::FolderOtherWay:
        return pageMessage +
               L"\n\nThe file was not saved: the path you chose reaches its folder by another way than the "
               L"folder's own path (a mapped network drive or a drive made with SUBST, for example), so Tarnwick "
               L"cannot make sure that the file lands in the folder you chose. Choose the folder by its own path "
               L"(a network folder as \\\\server\\share\\...) and save again.";
    case SaveResult::FolderMoved:
        return pageMessage +
               L"\n\nThe file was not saved: the folder you chose was moved or replaced while Tarnwick wrote the "
               L"file, so the file could have landed in a folder someone else chose. Save again.";
    // Listed by name rather than under a default, so that a compiler that checks switches over
    // enums can point out a result added later. Both give the page's message alone.
    case SaveResult::Saved:
    case SaveResult::NotWritten:
        break;
    }
    return pageMessage;
}

namespace {

// Why a place is not protected, as the refusals put it.
const wchar_t* LocationReason(LocationVerdict verdict)
{
    // Each reason is a clause without a capital or a full stop, since the callers put it after
    // "but " and go on with a full stop of their own.
    switch (verdict) {
    case LocationVerdict::NotLocalDisk:
        return L"its folder lies on a removable disk or a network share, whose files others can change";
    case LocationVerdict::LinkOnTheWay:
        return L"its folder, a folder on the way to it or one of its files is a link (a junction or symbolic "
               L"link), which whoever made it can point elsewhere";
    // Protected has no reason of its own and shares the last text, so the result is never null;
    // callers ask only about a place that was refused.
    case LocationVerdict::Protected:
    case LocationVerdict::OthersMayChange:
        break;
    }
    return L"users other than administrators can change its program file, its driver or a folder on the way to "
           L"them";
}

}  // namespace

std::wstring UnprotectedLocationText(LocationVerdict verdict)
{
    // The first literal is made a std::wstring because LocationReason returns a plain pointer, and
    // two pointers cannot be joined with +.
    return std::wstring(L"Tarnwick cannot start with Windows from its current folder.\nAt log-on Tarnwick starts "
                        L"with administrator rights, but ") +
           LocationReason(verdict) +
           L". Move Tarnwick into a protected folder on a local disk, such as Program Files, then turn this "
           L"setting on again.";
}
const wchar_t kUnprotectedLocationCaption[] = L"Autostart Not Set";

// The words "loaded no driver" hold because InitInstance judges the location before it opens the
// driver, and returns right after showing this text. That order has to stay.
std::wstring LogonLocationRefusedText(LocationVerdict verdict)
{
    return std::wstring(L"Tarnwick was started at log-on with administrator rights, but ") + LocationReason(verdict) +
           L". It loaded no driver and has ended.\nMove Tarnwick into a protected folder on a local disk, such as "
           L"Program Files, then turn autostart on again in its settings.";
}
const wchar_t kLogonLocationRefusedCaption[] = L"Tarnwick Not Started";
