#include "app/SingleInstance.h"

#include <aclapi.h>
#include <sddl.h>

#include <cwchar>
#include <string>

#include "app/AppTexts.h"
#include "app/CVelthorncascadeDlg.h"
#include "platform/system/SystemLibrary.h"

namespace {

// How long a second copy waits for the first one to handle the hand-over.
constexpr UINT kHandOverTimeoutMs = 10000;

// The lock's security: only SYSTEM and administrators may open it, and administrators own it (which no
// program without administrator rights can make an object's owner).
constexpr wchar_t kLockSecurity[] = L"O:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)";
// The private namespace of the lock and the boundary it is bound to (Windows Vista and later).
constexpr wchar_t kNamespaceName[] = L"Tarnwick";
constexpr wchar_t kGlobalPrefix[] = L"Global\\";

using CreateBoundaryFn = HANDLE(WINAPI*)(LPCWSTR, ULONG);
using AddSidFn = BOOL(WINAPI*)(HANDLE*, PSID);
using DeleteBoundaryFn = VOID(WINAPI*)(HANDLE);
using CreateNamespaceFn = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LPVOID, LPCWSTR);
using OpenNamespaceFn = HANDLE(WINAPI*)(LPVOID, LPCWSTR);
using CloseNamespaceFn = BOOLEAN(WINAPI*)(HANDLE, ULONG);

class LockSecurity {
public:
    LockSecurity()
    {
        if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(kLockSecurity, SDDL_REVISION_1, &m_descriptor,
                                                                    nullptr))
            m_attributes.lpSecurityDescriptor = m_descriptor;
    }
    ~LockSecurity()
    {
        if (m_descriptor != nullptr)
            ::LocalFree(m_descriptor);
    }
    LockSecurity(const LockSecurity&) = delete;
    LockSecurity& operator=(const LockSecurity&) = delete;

    bool Made() const { return m_descriptor != nullptr; }
    SECURITY_ATTRIBUTES* Attributes() { return &m_attributes; }

private:
    PSECURITY_DESCRIPTOR m_descriptor = nullptr;
    SECURITY_ATTRIBUTES m_attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
};

bool IsSid(PSID sid, WELL_KNOWN_SID_TYPE type)
{
    BYTE known[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof known;
    return sid != nullptr && ::CreateWellKnownSid(type, nullptr, known, &size) && ::EqualSid(sid, known);
}

// A lock that a copy of the program made: owned by administrators or SYSTEM.
bool IsCopysLock(HANDLE lock)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(lock, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                          &descriptor) != ERROR_SUCCESS)
        return false;
    const bool copys = IsSid(owner, WinBuiltinAdministratorsSid) || IsSid(owner, WinLocalSystemSid);
    ::LocalFree(descriptor);
    return copys;
}

// The private namespace bound to the Administrators group, made or opened: no program without
// administrator rights can make one with that boundary, so no one else can take a name in it. Null where
// Windows has none (before Windows Vista; Wine's functions are stubs).
HANDLE OpenLockNamespace(SECURITY_ATTRIBUTES* security)
{
    static const auto createBoundary = KernelFunction<CreateBoundaryFn>("CreateBoundaryDescriptorW");
    static const auto addSid = KernelFunction<AddSidFn>("AddSIDToBoundaryDescriptor");
    static const auto deleteBoundary = KernelFunction<DeleteBoundaryFn>("DeleteBoundaryDescriptor");
    static const auto createNamespace = KernelFunction<CreateNamespaceFn>("CreatePrivateNamespaceW");
    static const auto openNamespace = KernelFunction<OpenNamespaceFn>("OpenPrivateNamespaceW");
    if (!createBoundary || !addSid || !deleteBoundary || !createNamespace || !openNamespace)
        return nullptr;
    HANDLE boundary = createBoundary(kNamespaceName, 0);
    if (boundary == nullptr)
        return nullptr;
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    HANDLE space = nullptr;
    if (::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size) &&
        addSid(&boundary, administrators)) {
        space = createNamespace(security, boundary, kNamespaceName);
        if (space == nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS)
            space = openNamespace(boundary, kNamespaceName);
    }
    deleteBoundary(boundary);
    return space;
}

}  // namespace

CSingleInstanceMutex::CSingleInstanceMutex(const wchar_t* name)
{
    std::wstring global = name != nullptr ? name : L"";
    LockSecurity security;
    m_createError = ERROR_INVALID_SECURITY_DESCR;
    if (!security.Made())
        return;
    m_namespace = OpenLockNamespace(security.Attributes());
    if (m_namespace != nullptr) {
        const std::wstring leaf =
            global.compare(0, wcslen(kGlobalPrefix), kGlobalPrefix) == 0 ? global.substr(wcslen(kGlobalPrefix)) : global;
        m_handle = ::CreateMutexW(security.Attributes(), FALSE, (std::wstring(kNamespaceName) + L"\\" + leaf).c_str());
        m_createError = ::GetLastError();
        return;
    }
    // Without a private namespace anyone may make a name first: a lock that is no copy's own (another
    // owner, or one that shuts administrators out) is passed over for the next name, which every copy
    // tries in the same order.
    for (int i = 0; i <= kFallbackNames; ++i) {
        const std::wstring tried = i == 0 ? global : global + L"-" + std::to_wstring(i);
        HANDLE lock = ::CreateMutexW(security.Attributes(), FALSE, tried.c_str());
        const DWORD error = ::GetLastError();
        if (lock != nullptr && (error != ERROR_ALREADY_EXISTS || IsCopysLock(lock))) {
            m_handle = lock;
            m_createError = error;
            return;
        }
        if (lock != nullptr)
            ::CloseHandle(lock);
    }
    // Every name taken by others: this copy runs without the lock rather than not at all.
    m_createError = ERROR_ACCESS_DENIED;
}

CSingleInstanceMutex::~CSingleInstanceMutex()
{
    if (m_handle != nullptr)
        ::CloseHandle(m_handle);
    static const auto closeNamespace = KernelFunction<CloseNamespaceFn>("ClosePrivateNamespace");
    if (m_namespace != nullptr && closeNamespace != nullptr)
        closeNamespace(m_namespace, 0);
}

bool HandOverToRunningInstance()
{
    HWND running = ::FindWindowW(kDialogClassName, kMainWindowTitle);
    if (running == nullptr)
        return false;
    // This copy was just started by the user and may pass the foreground on to the first one, which
    // brings its window to the front.
    DWORD processId = 0;
    ::GetWindowThreadProcessId(running, &processId);
    ::AllowSetForegroundWindow(processId);
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(running, WM_TRAYICON, IDC_TRAYICON, WM_LBUTTONDBLCLK, SMTO_ABORTIFHUNG, kHandOverTimeoutMs,
                          &result);
    return true;
}
