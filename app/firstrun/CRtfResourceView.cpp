#include "app/firstrun/CRtfResourceView.h"

#include <richedit.h>

#include "controls/text/RtfDocument.h"

namespace {

constexpr wchar_t kRichEditClass[] = L"RICHEDIT50W";
constexpr wchar_t kRtfResourceType[] = L"RTF";

DWORD CALLBACK ReadDocument(DWORD_PTR cookie, LPBYTE buffer, LONG asked, LONG* given)
{
    auto* stream = reinterpret_cast<DocumentReader*>(cookie);
    *given = static_cast<LONG>(stream->Read(buffer, asked > 0 ? static_cast<size_t>(asked) : 0));
    return 0;
}

}  // namespace

BOOL CRtfResourceView::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // The selection bar's style bit is the window manager's WS_MAXIMIZE as well, and Wine maximizes a
    // child created with it over its whole parent: the bar is switched on as an option instead.
    if (!CreateEx(0, kRichEditClass, L"", style, rect, parent, id))
        return FALSE;
    SendMessage(EM_SETOPTIONS, ECOOP_OR, ECO_SELECTIONBAR);
    return TRUE;
}

void CRtfResourceView::LoadRtfResource(UINT resourceId)
{
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(resourceId), kRtfResourceType);
    HGLOBAL loaded = found != nullptr ? ::LoadResource(module, found) : nullptr;
    const auto* bytes = loaded != nullptr ? static_cast<const uint8_t*>(::LockResource(loaded)) : nullptr;
    const DWORD size = found != nullptr ? ::SizeofResource(module, found) : 0;
    if (bytes == nullptr || size == 0)
        return;
    // Resources stay mapped for the life of the module: the control reads them in place.
    DocumentReader document(bytes, size);
    EDITSTREAM stream{};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&document);
    stream.pfnCallback = ReadDocument;
    SendMessage(EM_STREAMIN, IsRtfDocument(bytes, size) ? SF_RTF : SF_TEXT, reinterpret_cast<LPARAM>(&stream));
}
