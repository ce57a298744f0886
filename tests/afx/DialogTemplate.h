// A small dialog template in memory for the framework's tests: a caption, a size that fits its
// controls, and edit controls (ids 101, 102, ...) or push buttons added in order.
#ifndef TARNWICK_TESTS_AFX_DIALOGTEMPLATE_H
#define TARNWICK_TESTS_AFX_DIALOGTEMPLATE_H

#include <windows.h>

#include <vector>

class Template {
public:
    static constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_SETFONT;
    static constexpr DWORD kPage = WS_CHILD | WS_CAPTION | DS_SETFONT;

    Template(const wchar_t* caption, int edits, DWORD style = kPopup)
    {
        Dword(style);
        Dword(0);
        Word(0);  // item count, counted as items come
        Word(10), Word(10), Word(160), Word(30);
        Word(0), Word(0);
        String(caption);
        Word(8);
        String(L"MS Shell Dlg");
        for (int i = 0; i < edits; ++i)
            Edit();
    }
    // An edit control with the next id (101 for the first).
    Template& Edit() { return Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 100, 12, nextEditId_++, 0x0081); }
    // A push button with this id.
    Template& Button(WORD id, const wchar_t* text)
    {
        return Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 60, 14, id, 0x0080, text);
    }
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    Template& Item(DWORD style, WORD cx, WORD cy, WORD id, WORD atom, const wchar_t* text = L"")
    {
        if (words_.size() % 2)
            Word(0);
        const WORD y = static_cast<WORD>(5 + 16 * items_);
        Dword(style);
        Dword(0);
        Word(5), Word(y), Word(cx), Word(cy), Word(id);
        Word(0xFFFF), Word(atom);
        String(text);
        Word(0);
        ++items_;
        words_[4] = items_;                                  // cdit
        words_[8] = static_cast<WORD>(30 + 16 * items_);     // cy
        return *this;
    }
    void Word(WORD w) { words_.push_back(w); }
    void Dword(DWORD d)
    {
        Word(LOWORD(d));
        Word(HIWORD(d));
    }
    void String(const wchar_t* s)
    {
        do
            Word(*s);
        while (*s++);
    }
    std::vector<WORD> words_;
    WORD items_ = 0;
    WORD nextEditId_ = 101;
};

#endif
