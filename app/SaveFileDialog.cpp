#include "app/SaveFileDialog.h"

#include <commdlg.h>

#include <vector>

namespace {

// Room for a long path (Wine's dialog itself takes no more than MAX_PATH typed characters).
constexpr size_t kFileChars = 4096;

}  // namespace

DWORD SaveDialogFlags()
{
    return OFN_OVERWRITEPROMPT | OFN_ENABLESIZING | OFN_NODEREFERENCELINKS;
}

std::wstring ChooseSaveFile(HWND owner, const wchar_t* filter)
{
    std::vector<wchar_t> file(kFileChars, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.Flags = SaveDialogFlags();
    if (!::GetSaveFileNameW(&dialog))
        return std::wstring();
    return file.data();
}
