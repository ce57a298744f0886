#include "app/autorun/AutorunTask.h"

#include <windows.h>
#include <taskschd.h>

#include "app/autorun/Autorun.h"
#include "app/autorun/AutorunRules.h"
#include "engine/machine/ComObjects.h"

namespace {

// The log-on trigger's own interface, which the mingw-w64 taskschd.h lacks: ITrigger's members, then
// these four, in the order the Task Scheduler defines them.
struct LogonTriggerInterface : public ITrigger {
    virtual HRESULT STDMETHODCALLTYPE get_Delay(BSTR* delay) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Delay(BSTR delay) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_UserId(BSTR* user) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_UserId(BSTR user) = 0;
};
constexpr IID kLogonTriggerIid = {0x72dade38, 0xfae4, 0x4b3e, {0xba, 0xf4, 0x5d, 0x00, 0x9a, 0xf0, 0x2b, 0x1c}};

// COM for this thread and the process, and the Task Scheduler's root folder, for one operation.
class TaskSchedulerSession {
public:
    TaskSchedulerSession()
    {
        // A thread already in a single-threaded apartment answers RPC_E_CHANGED_MODE: COM serves all the
        // same, but that initialisation is not this session's to undo.
        const HRESULT init = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        m_uninitialize = SUCCEEDED(init);
        if (FAILED(init) && init != RPC_E_CHANGED_MODE)
            return;
        const HRESULT security =
            ::CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY,
                                   RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
        if (!ComSecurityUsable(security))
            return;
        if (FAILED(::CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService,
                                      reinterpret_cast<void**>(m_service.Out()))))
            return;
        Variant none;
        if (FAILED(m_service->Connect(none.v, none.v, none.v, none.v)))
            return;
        Bstr root(kTaskFolder);
        m_service->GetFolder(root.Get(), m_root.Out());
    }
    ~TaskSchedulerSession()
    {
        m_root.Reset();
        m_service.Reset();
        if (m_uninitialize)
            ::CoUninitialize();
    }
    TaskSchedulerSession(const TaskSchedulerSession&) = delete;
    TaskSchedulerSession& operator=(const TaskSchedulerSession&) = delete;

    ITaskService* Service() const { return m_service.Get(); }
    // Null when the Task Scheduler could not be reached.
    ITaskFolder* Root() const { return m_root.Get(); }

private:
    bool m_uninitialize = false;
    ComRef<ITaskService> m_service;
    ComRef<ITaskFolder> m_root;
};

bool SetSettings(ITaskDefinition* definition)
{
    ComRef<ITaskSettings> settings;
    if (FAILED(definition->get_Settings(settings.Out())))
        return false;
    if (FAILED(settings->put_StopIfGoingOnBatteries(VARIANT_FALSE)) ||
        FAILED(settings->put_DisallowStartIfOnBatteries(VARIANT_FALSE)))
        return false;
    Bstr noLimit(kTaskNoTimeLimit);
    settings->put_ExecutionTimeLimit(noLimit.Get());  // the task's default limit is only a fallback
    return SUCCEEDED(settings->put_StartWhenAvailable(VARIANT_TRUE));
}

bool AddLogonTrigger(ITaskDefinition* definition, int startupDelaySec)
{
    ComRef<ITriggerCollection> triggers;
    ComRef<ITrigger> trigger;
    ComRef<LogonTriggerInterface> logon;
    if (FAILED(definition->get_Triggers(triggers.Out())) || FAILED(triggers->Create(TASK_TRIGGER_LOGON, trigger.Out())) ||
        FAILED(trigger->QueryInterface(kLogonTriggerIid, reinterpret_cast<void**>(logon.Out()))))
        return false;
    Bstr id(kTaskTriggerId);
    Bstr start(kTaskStartBoundary);
    Bstr end(kTaskEndBoundary);
    logon->put_Id(id.Get());
    logon->put_StartBoundary(start.Get());
    logon->put_EndBoundary(end.Get());
    Bstr delay(FormatTaskDelay(startupDelaySec).c_str());
    return SUCCEEDED(logon->put_Delay(delay.Get()));
}

bool AddProgramAction(ITaskDefinition* definition, const std::wstring& programPath)
{
    ComRef<IActionCollection> actions;
    ComRef<IAction> action;
    ComRef<IExecAction> exec;
    if (FAILED(definition->get_Actions(actions.Out())) || FAILED(actions->Create(TASK_ACTION_EXEC, action.Out())) ||
        FAILED(action->QueryInterface(IID_IExecAction, reinterpret_cast<void**>(exec.Out()))))
        return false;
    Bstr path(programPath.c_str());
    Bstr arguments(kLogonStartArgument);
    return SUCCEEDED(exec->put_Path(path.Get())) && SUCCEEDED(exec->put_Arguments(arguments.Get()));
}

// The whole definition; false as soon as a part of it is refused. Without the highest run level the
// program could not load its driver at log-on, so that part is required as well.
bool BuildDefinition(ITaskDefinition* definition, const std::wstring& programPath, int startupDelaySec)
{
    ComRef<IPrincipal> principal;
    ComRef<IRegistrationInfo> registration;
    if (FAILED(definition->get_Principal(principal.Out())) || FAILED(principal->put_RunLevel(TASK_RUNLEVEL_HIGHEST)))
        return false;
    Bstr author(kTaskAuthor);
    if (FAILED(definition->get_RegistrationInfo(registration.Out())) || FAILED(registration->put_Author(author.Get())))
        return false;
    return SetSettings(definition) && AddLogonTrigger(definition, startupDelaySec) &&
           AddProgramAction(definition, programPath);
}

}  // namespace

int RegisterLogonTask(const std::wstring& programPath, int startupDelaySec)
{
    TaskSchedulerSession session;
    if (session.Root() == nullptr)
        return 1;
    Bstr name(kTaskName);
    session.Root()->DeleteTask(name.Get(), 0);  // the new definition replaces an older one

    // Nothing is registered until the definition is complete, so a refused part leaves no task behind.
    ComRef<ITaskDefinition> definition;
    if (FAILED(session.Service()->NewTask(0, definition.Out())) ||
        !BuildDefinition(definition.Get(), programPath, startupDelaySec))
        return 1;

    Variant users;
    V_VT(&users.v) = VT_BSTR;
    V_BSTR(&users.v) = ::SysAllocString(kTaskUsersGroupSid);
    Variant noPassword;
    Variant noSecurity;
    V_VT(&noSecurity.v) = VT_BSTR;
    V_BSTR(&noSecurity.v) = ::SysAllocString(L"");
    ComRef<IRegisteredTask> registered;
    const HRESULT hr = session.Root()->RegisterTaskDefinition(name.Get(), definition.Get(), TASK_CREATE_OR_UPDATE,
                                                              users.v, noPassword.v, TASK_LOGON_GROUP, noSecurity.v,
                                                              registered.Out());
    return SUCCEEDED(hr) ? 0 : 1;
}

int IsAutorunTaskRegistered()
{
    TaskSchedulerSession session;
    if (session.Root() == nullptr)
        return 0;
    Bstr name(kTaskName);
    ComRef<IRegisteredTask> task;
    return SUCCEEDED(session.Root()->GetTask(name.Get(), task.Out())) ? 1 : 0;
}

int DeleteAutorunTask()
{
    TaskSchedulerSession session;
    if (session.Root() == nullptr)
        return 1;
    Bstr name(kTaskName);
    session.Root()->DeleteTask(name.Get(), 0);  // a missing task is as good as a deleted one
    return 0;
}
