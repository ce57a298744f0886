// Owns a kernel handle (a thread, an event, a file mapping) and closes it when its scope or its owner ends,
// so that no early return leaks it and no path closes it twice. Null and INVALID_HANDLE_VALUE own nothing.
// The one scoped handle of the program.
#ifndef TARNWICK_ENGINE_CORE_SCOPEDHANDLE_H
#define TARNWICK_ENGINE_CORE_SCOPEDHANDLE_H

#include <windows.h>

class ScopedHandle {
public:
    ScopedHandle() = default;
    explicit ScopedHandle(HANDLE handle) : m_handle(handle) {}
    ~ScopedHandle() { Reset(); }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    // Handed over: the source owns nothing afterwards.
    ScopedHandle(ScopedHandle&& other) noexcept : m_handle(other.Release()) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }

    HANDLE Get() const { return m_handle; }
    bool Valid() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }

    // Closes the handle owned so far and owns this one instead.
    void Reset(HANDLE handle = nullptr)
    {
        if (Valid())
            ::CloseHandle(m_handle);
        m_handle = handle;
    }

    // Hands the handle over without closing it.
    HANDLE Release()
    {
        const HANDLE handle = m_handle;
        m_handle = nullptr;
        return handle;
    }

private:
    HANDLE m_handle = nullptr;
};

#endif
