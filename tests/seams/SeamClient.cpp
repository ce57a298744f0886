/*
 * Gives tests typed access to the recording DLLs loaded in this process. The constructors look up
 * each export once by name, and the methods call through the stored pointers. A setter whose
 * export is absent does nothing and a reader gives zero, false or an empty list, so a test needs
 * Loaded() to tell that from a real zero. Counts and records stay in the DLLs, so separate Dwm or
 * Uxtheme objects see the same ones.
 */
#include "tests/seams/SeamClient.h"

namespace seam {

namespace {

// Fn must match the export's real signature, since the cast is unchecked. A missing module or
// export gives null.
template <class Fn>
Fn Bind(const wchar_t* module, const char* name)
{
    // The seam stays loaded for the process: the program binds the same module by name.
    HMODULE handle = ::LoadLibraryW(module);
    return handle != nullptr ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(handle, name))) : nullptr;
}

}  // namespace

Dwm::Dwm()
    : m_setComposition(Bind<SeamSetCompositionFn>(L"dwmapi.dll", "SeamSetComposition")),
      m_queries(Bind<SeamCountFn>(L"dwmapi.dll", "SeamCompositionQueries")),
      m_extendCount(Bind<SeamCountFn>(L"dwmapi.dll", "SeamExtendFrameCount")),
      m_lastExtend(Bind<SeamLastExtendFrameFn>(L"dwmapi.dll", "SeamLastExtendFrame"))
{
}

void Dwm::SetComposition(bool enabled) const
{
    if (m_setComposition != nullptr)
        m_setComposition(enabled ? TRUE : FALSE);
}

LONG Dwm::CompositionQueries() const
{
    return m_queries != nullptr ? m_queries() : 0;
}

LONG Dwm::ExtendFrameCount() const
{
    return m_extendCount != nullptr ? m_extendCount() : 0;
}

// False means either that the export is absent or that the seam returned FALSE; the outputs are
// then not to be relied on.
bool Dwm::LastExtendFrame(HWND* window, MARGINS* margins) const
{
    return m_lastExtend != nullptr && m_lastExtend(window, margins) != FALSE;
}

// The upper bounds are exclusive: (0, 0, 2, 3) examines 6 pixels, and an empty range gives 0.
// Coordinates aren't checked, so the rectangle must lie within the buffer.
int Buffer::OpaqueIn(int x0, int y0, int x1, int y1) const
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (AlphaAt(x, y) != 0)
                ++count;
    return count;
}

Uxtheme::Uxtheme()
    : m_reset(Bind<SeamResetFn>(L"uxtheme.dll", "SeamReset")),
      m_bufferCount(Bind<SeamCountFn>(L"uxtheme.dll", "SeamBufferCount")),
      m_getBuffer(Bind<SeamGetBufferFn>(L"uxtheme.dll", "SeamGetBuffer")),
      m_textCount(Bind<SeamCountFn>(L"uxtheme.dll", "SeamTextCount")),
      m_getText(Bind<SeamGetTextFn>(L"uxtheme.dll", "SeamGetText")),
      m_setGlowSize(Bind<SeamSetIntFn>(L"uxtheme.dll", "SeamSetGlowSize")),
      m_setInitResult(Bind<SeamSetIntFn>(L"uxtheme.dll", "SeamSetBufferedPaintInitResult")),
      m_inits(Bind<SeamCountFn>(L"uxtheme.dll", "SeamBufferedPaintInits")),
      m_uninits(Bind<SeamCountFn>(L"uxtheme.dll", "SeamBufferedPaintUnInits")),
      m_live(Bind<SeamCountFn>(L"uxtheme.dll", "SeamLiveBuffers"))
{
}

void Uxtheme::Reset() const
{
    if (m_reset != nullptr)
        m_reset();
}

std::vector<Buffer> Uxtheme::Buffers() const
{
    std::vector<Buffer> buffers;
    const LONG count = m_bufferCount != nullptr ? m_bufferCount() : 0;
    for (LONG i = 0; i < count; ++i) {
        Buffer buffer;
        // Each buffer takes two calls: the record first, because its width and height size the
        // pixel vector, then the pixels. A 16 by 8 buffer needs 128 elements, and the capacity
        // passed counts DWORDs, not bytes. A failed record ends the list, so positions still match
        // the seam's indices.
        if (!m_getBuffer(i, &buffer.record, nullptr, 0))
            break;
        buffer.pixels.resize(static_cast<size_t>(buffer.record.width) * buffer.record.height);
        m_getBuffer(i, nullptr, buffer.pixels.data(), static_cast<LONG>(buffer.pixels.size()));
        buffers.push_back(std::move(buffer));
    }
    return buffers;
}

std::vector<SeamText> Uxtheme::Texts() const
{
    std::vector<SeamText> texts;
    const LONG count = m_textCount != nullptr ? m_textCount() : 0;
    for (LONG i = 0; i < count; ++i) {
        SeamText text{};
        // A failed read is skipped rather than ending the loop, so later positions can differ from
        // the seam's indices.
        if (m_getText(i, &text))
            texts.push_back(text);
    }
    return texts;
}

void Uxtheme::SetGlowSize(LONG size) const
{
    if (m_setGlowSize != nullptr)
        m_setGlowSize(size);
}

void Uxtheme::SetBufferedPaintInitResult(HRESULT result) const
{
    if (m_setInitResult != nullptr)
        m_setInitResult(static_cast<LONG>(result));
}

LONG Uxtheme::BufferedPaintInits() const
{
    return m_inits != nullptr ? m_inits() : 0;
}

LONG Uxtheme::BufferedPaintUnInits() const
{
    return m_uninits != nullptr ? m_uninits() : 0;
}

LONG Uxtheme::LiveBuffers() const
{
    return m_live != nullptr ? m_live() : 0;
}

}  // namespace seam
