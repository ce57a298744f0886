/*
 * Streams a program resource into the control: LoadRtfResource copies the bytes, and HandOutBytes
 * feeds them from a DocumentReader until none are left.
 */
#include "controls/text/CRichEditCtrlGS.h"

#include <vector>

#include "controls/text/RtfDocument.h"

namespace {

DWORD CALLBACK HandOutBytes(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given)
{
    // The reader lives on LoadRtfResource's stack, which works because StreamIn makes its
    // callbacks before it returns.
    auto* reader = reinterpret_cast<DocumentReader*>(cookie);
    *given = static_cast<LONG>(reader->Read(buffer, wanted > 0 ? static_cast<size_t>(wanted) : 0));
    // Zero means no error; the stream ends when *given is 0.
    return 0;
}

}  // namespace

BOOL CRichEditCtrlGS::PreCreateWindow(CREATESTRUCTW& cs)
{
    if (!CRichEditCtrl::PreCreateWindow(cs))
        return FALSE;
    // Set after the base class has run, so that this class name is the one used.
    cs.lpszClass = L"RICHEDIT50W";
    cs.style |= ES_SELECTIONBAR;
    return TRUE;
}

void CRichEditCtrlGS::LoadRtfResource(UINT id)
{
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), L"RTF");
    HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
    const void* locked = loaded ? ::LockResource(loaded) : nullptr;
    const DWORD size = found ? ::SizeofResource(module, found) : 0;
    if (!locked || size == 0)
        return;
    const auto* first = static_cast<const uint8_t*>(locked);
    const std::vector<uint8_t> bytes(first, first + size);

    DocumentReader reader(bytes.data(), bytes.size());
    EDITSTREAM stream{};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&reader);
    stream.pfnCallback = HandOutBytes;
    StreamIn(IsRtfDocument(bytes.data(), bytes.size()) ? SF_RTF : SF_TEXT, stream);
}
