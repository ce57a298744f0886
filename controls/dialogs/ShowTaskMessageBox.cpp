/*
 * Splits the text into instruction and content, turns the flags into button and image codes, and
 * runs the box modally to get the command.
 */
#include "controls/dialogs/ShowTaskMessageBox.h"

#include <string>

#include "controls/dialogs/CTaskDialogVE.h"
#include "controls/dialogs/TaskMessageBoxRules.h"

int ShowTaskMessageBox(const wchar_t* text, const wchar_t* caption, UINT flags)
{
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide strings are UTF-16");
    std::u16string whole = text ? reinterpret_cast<const char16_t*>(text) : u"";
    // A named local, so that both c_str pointers stay valid until DoModal returns.
    msgbox::SplitText split = msgbox::SplitFirstSentence(whole);
    CTaskDialogVE box(caption, reinterpret_cast<const wchar_t*>(split.instruction.c_str()),
                      reinterpret_cast<const wchar_t*>(split.content.c_str()), AfxGetResourceHandle(),
                      msgbox::ButtonFlagsForFlags(flags), msgbox::ImageCodeForFlags(flags));
    return static_cast<int>(box.DoModal());
}
