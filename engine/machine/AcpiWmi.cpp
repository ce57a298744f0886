/*
 * Turns WMI's answer to one query into plain heap records that no longer depend on COM. Control
 * runs from connection to query to enumeration, then per instance into its embedded object and the
 * array of states inside that. Every property passes through one variant-to-integer conversion,
 * and a property that cannot be read leaves its field as the new record had it. A failed
 * connection step is printed and ends in a null table, whereas a damaged record only loses the
 * parts that could not be read. The resulting table owns its records and their state arrays, and
 * one function here frees all three levels.
 */
#include "engine/machine/AcpiWmi.h"

#include <windows.h>
#include <oleauto.h>
#include <wbemidl.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>

#include "engine/machine/ComObjects.h"

namespace {

// WMI hands integers over in whichever automation type fits the property (uint32 as VT_I4, uint64 as a
// string); any of them is accepted.
bool VariantToInt64(const VARIANT& v, int64_t* out)
{
    switch (V_VT(&v)) {
    case VT_I1: *out = V_I1(&v); return true;
    case VT_UI1: *out = V_UI1(&v); return true;
    case VT_I2: *out = V_I2(&v); return true;
    case VT_UI2: *out = V_UI2(&v); return true;
    case VT_I4: *out = V_I4(&v); return true;
    case VT_UI4: *out = V_UI4(&v); return true;
    case VT_INT: *out = V_INT(&v); return true;
    case VT_UINT: *out = V_UINT(&v); return true;
    case VT_I8: *out = V_I8(&v); return true;
    case VT_UI8: *out = static_cast<int64_t>(V_UI8(&v)); return true;
    case VT_BOOL: *out = V_BOOL(&v) != VARIANT_FALSE ? 1 : 0; return true;
    case VT_BSTR: {
        // A null BSTR is a valid empty string in automation, so it has to be caught before the
        // parse reads through it.
        if (V_BSTR(&v) == nullptr)
            return false;
        wchar_t* end = nullptr;
        const long long n = std::wcstoll(V_BSTR(&v), &end, 10);
        // The whole string must be a number: "2400" gives 2400, while "2400 MHz" stops at the
        // space and is refused.
        if (end == V_BSTR(&v) || *end != L'\0')
            return false;
        *out = n;
        return true;
    }
    default:
        // An unset property arrives as VT_NULL or VT_EMPTY and ends here, with *out untouched.
        return false;
    }
}

bool GetInt(IWbemClassObject* object, const wchar_t* name, int64_t* out)
{
    Variant value;
    if (FAILED(object->Get(name, 0, &value.v, nullptr, nullptr)))
        return false;
    return VariantToInt64(value.v, out);
}

// Keeps the low 32 bits, which restores a uint32 that came as a negative VT_I4: -1 becomes
// 0xFFFFFFFF. On failure the field keeps its value.
void GetWord(IWbemClassObject* object, const wchar_t* name, uint32_t* field)
{
    int64_t n;
    if (GetInt(object, name, &n))
        *field = static_cast<uint32_t>(n);
}

// The embedded object a property holds, or null.
IWbemClassObject* GetObject(IWbemClassObject* object, const wchar_t* name)
{
    Variant value;
    if (FAILED(object->Get(name, 0, &value.v, nullptr, nullptr)) || V_VT(&value.v) != VT_UNKNOWN ||
        V_UNKNOWN(&value.v) == nullptr)
        return nullptr;
    IWbemClassObject* embedded = nullptr;
    // QueryInterface adds a reference of its own, so the result outlives the variant cleared on
    // return; the caller must release it.
    if (FAILED(V_UNKNOWN(&value.v)->QueryInterface(IID_IWbemClassObject, reinterpret_cast<void**>(&embedded))))
        return nullptr;
    return embedded;
}

void ReadState(IUnknown* element, AcpiPssState* state)
{
    ComRef<IWbemClassObject> object;
    if (element == nullptr ||
        FAILED(element->QueryInterface(IID_IWbemClassObject, reinterpret_cast<void**>(object.Out()))))
        return;
    GetWord(object.Get(), L"Frequency", &state->Frequency);
    GetWord(object.Get(), L"Control", &state->Control);
    GetWord(object.Get(), L"Power", &state->Power);
    GetWord(object.Get(), L"BmLatency", &state->BmLatency);
    GetWord(object.Get(), L"Latency", &state->Latency);
    GetWord(object.Get(), L"Status", &state->Status);
}

void ReadStates(IWbemClassObject* pss, ProcessorPssInfo* info)
{
    int64_t count;
    if (!GetInt(pss, L"Count", &count))
        return;
    // Clamped rather than cut to 32 bits: a count of 4294967301 would otherwise be stored as 5, a
    // plausible number with no array behind it.
    info->Count = static_cast<int>(count < INT32_MIN ? INT32_MIN : count > INT32_MAX ? INT32_MAX : count);
    // A count outside 1..255 is kept as the firmware gave it, with no state array: no states.
    if (count < 1 || count > kMaxAcpiStates)
        return;
    Variant states;
    LONG lower = 0, upper = -1;
    // The order matters: the type is tested before V_ARRAY is read, and the array must have one
    // dimension because a single index addresses it below.
    if (FAILED(pss->Get(L"State", 0, &states.v, nullptr, nullptr)) ||
        V_VT(&states.v) != (VT_ARRAY | VT_UNKNOWN) || V_ARRAY(&states.v) == nullptr ||
        SafeArrayGetDim(V_ARRAY(&states.v)) != 1 || FAILED(SafeArrayGetLBound(V_ARRAY(&states.v), 1, &lower)) ||
        FAILED(SafeArrayGetUBound(V_ARRAY(&states.v), 1, &upper))) {
        info->Count = 0;
        return;
    }
    // The firmware's count and the array may disagree: keep only states that really exist, and let the
    // count say how many that is.
    const int64_t length = static_cast<int64_t>(upper) - lower + 1;
    // The smaller of the two, never negative: a count of 8 with bounds 0 to 5 gives 6 states, a
    // count of 4 with the same bounds gives 4.
    const int n = static_cast<int>(length < count ? (length > 0 ? length : 0) : count);
    info->Count = n;
    if (n == 0)
        return;
    // Value-initialised, so an element that cannot be read keeps its place with initial values and
    // later states do not shift.
    info->State = new AcpiPssState[n]();
    for (int j = 0; j < n; ++j) {
        // Array bounds need not start at 0: with a lower bound of 1, state 0 is element 1.
        LONG index = lower + j;
        IUnknown* element = nullptr;
        // SafeArrayGetElement adds a reference to the interface it hands out, hence the Release
        // below.
        if (SUCCEEDED(SafeArrayGetElement(V_ARRAY(&states.v), &index, &element))) {
            ReadState(element, &info->State[j]);
            if (element != nullptr)
                element->Release();
        }
    }
}

void PrintFailure(const char* what, HRESULT hr)
{
    std::printf("%s%lx\n", what, static_cast<unsigned long>(hr));
}

}  // namespace

ProcessorPssInfo* ReadProcessorRecord(IWbemClassObject* object)
{
    ProcessorPssInfo* info = new ProcessorPssInfo();
    int64_t n;
    if (GetInt(object, L"Active", &n))
        info->Active = n != 0 ? 1 : 0;
    if (GetInt(object, L"ApicId", &n))
        info->ApicId = static_cast<int>(n);
    if (GetInt(object, L"NtNumber", &n))
        info->NtNumber = static_cast<int>(n);
    // Takes over the reference GetObject returns without adding another.
    ComRef<IWbemClassObject> pss;
    *pss.Out() = GetObject(object, L"Pss");
    if (pss.Get() != nullptr)
        ReadStates(pss.Get(), info);
    return info;
}

AcpiPssTable* ReadProcessorRecords(IEnumWbemClassObject* objects)
{
    AcpiPssTable* table = new AcpiPssTable();
    for (;;) {
        IWbemClassObject* object = nullptr;
        ULONG returned = 0;
        const HRESULT hr = objects->Next(static_cast<LONG>(WBEM_INFINITE), 1, &object, &returned);
        // The end of the enumeration is WBEM_S_FALSE, a success code, so the returned count has to
        // be tested as well. An error midway keeps the records already read.
        if (returned == 0 || object == nullptr || FAILED(hr))
            break;
        table->processors.push_back(ReadProcessorRecord(object));
        object->Release();
    }
    if (table->processors.empty()) {
        FreeAcpiPssTable(table);
        return nullptr;
    }
    return table;
}

AcpiPssTable* ReadAcpiPStatesFromWmi()
{
    // A thread already in a single-threaded apartment answers RPC_E_CHANGED_MODE: COM is usable all the
    // same, but that initialisation is not this call's to undo.
    const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // S_FALSE, meaning COM was already initialised on this thread, counts as success too and needs
    // its matching CoUninitialize.
    const bool uninitialize = SUCCEEDED(init);
    if (FAILED(init) && init != RPC_E_CHANGED_MODE)
        return nullptr;

    AcpiPssTable* table = nullptr;
    ComRef<IWbemLocator> locator;
    ComRef<IWbemServices> services;
    ComRef<IEnumWbemClassObject> objects;
    // Security can be set once per process; a later call (a retry at start-up, or another component's
    // earlier setting) answers RPC_E_TOO_LATE, and the settings in force serve.
    HRESULT hr = CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                      RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
    if (FAILED(hr) && hr != RPC_E_TOO_LATE) {
        PrintFailure("Failed to initialize security. Error code = 0x", hr);
    } else if (FAILED(hr = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                            reinterpret_cast<void**>(locator.Out())))) {
        PrintFailure("Failed to create IWbemLocator object. Err code = 0x", hr);
    } else {
        Bstr ns(L"ROOT\\WMI");
        hr = locator->ConnectServer(ns.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, services.Out());
        if (FAILED(hr)) {
            PrintFailure("Could not connect. Error code = 0x", hr);
        } else {
            std::printf("Connected to ROOT\\WMI namespace\n");
            // Calls through the services proxy carry the caller's identity, which WMI may
            // impersonate while it serves them.
            hr = CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                   RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
            if (FAILED(hr)) {
                PrintFailure("Could not set proxy blanket. Error code = 0x", hr);
            } else {
                Bstr language(L"WQL");
                Bstr query(L"SELECT * FROM ProcessorBiosInfo");
                // The call returns before the query has run, so some query errors appear only at
                // the first Next and then yield a null table without a message.
                hr = services->ExecQuery(language.Get(), query.Get(),
                                         WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
                                         objects.Out());
                if (FAILED(hr))
                    PrintFailure("Query failed. Error code = 0x", hr);
                else
                    table = ReadProcessorRecords(objects.Get());
            }
        }
    }
    // Released by hand because the destructors run only at the return, after CoUninitialize, when
    // these pointers may no longer be used.
    objects.Reset();
    services.Reset();
    locator.Reset();
    if (uninitialize)
        CoUninitialize();
    return table;
}

void FreeAcpiPssTable(AcpiPssTable* table)
{
    if (table == nullptr)
        return;
    for (ProcessorPssInfo* info : table->processors) {
        if (info != nullptr)
            delete[] info->State;
        delete info;
    }
    delete table;
}
