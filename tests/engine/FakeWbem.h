// WMI objects and an enumeration made in memory, shaped like what ROOT\WMI's ProcessorBiosInfo returns,
// so that the reader's conversion runs against records of any shape.
#ifndef TARNWICK_TESTS_ENGINE_FAKEWBEM_H
#define TARNWICK_TESTS_ENGINE_FAKEWBEM_H

#include <windows.h>
#include <oleauto.h>
#include <wbemidl.h>

#include <map>
#include <string>
#include <vector>

// Plays WMI objects in memory with working reference counts, so a test can check both the values
// read and the references given back. A test creates an object with new, fills it through the
// chained setters and passes it to the enumerator, which takes over the creating reference. The
// enumerator hands objects out with an added reference; the receiver calls Get for copies of
// properties, then releases. Once the enumerator is destroyed too, Alive is back at its earlier
// value if no reference leaked.
class FakeWbemObject final : public IWbemClassObject {
public:
    FakeWbemObject() = default;

    // Each setter copies the value; the object keeps its own.
    FakeWbemObject* Set(const wchar_t* name, const VARIANT& value)
    {
        // A new name gets a zeroed VARIANT, which is VT_EMPTY, so clearing it is harmless; a name
        // set before has its old string, array or reference freed.
        VARIANT& v = m_properties[name];
        VariantClear(&v);
        VariantCopy(&v, const_cast<VARIANT*>(&value));
        return this;
    }
    FakeWbemObject* SetI4(const wchar_t* name, LONG n)
    {
        VARIANT v;
        VariantInit(&v);
        V_VT(&v) = VT_I4;
        V_I4(&v) = n;
        return Set(name, v);
    }
    FakeWbemObject* SetUI1(const wchar_t* name, BYTE n)
    {
        VARIANT v;
        VariantInit(&v);
        V_VT(&v) = VT_UI1;
        V_UI1(&v) = n;
        return Set(name, v);
    }
    FakeWbemObject* SetBool(const wchar_t* name, bool b)
    {
        VARIANT v;
        VariantInit(&v);
        V_VT(&v) = VT_BOOL;
        V_BOOL(&v) = b ? VARIANT_TRUE : VARIANT_FALSE;
        return Set(name, v);
    }
    FakeWbemObject* SetString(const wchar_t* name, const wchar_t* s)
    {
        VARIANT v;
        VariantInit(&v);
        V_VT(&v) = VT_BSTR;
        V_BSTR(&v) = SysAllocString(s);
        Set(name, v);
        // Set stored its own copy of the string, so the BSTR allocated here must be freed or it
        // leaks.
        VariantClear(&v);
        return this;
    }
    FakeWbemObject* SetObject(const wchar_t* name, IUnknown* object)
    {
        VARIANT v;
        VariantInit(&v);
        V_VT(&v) = VT_UNKNOWN;
        // Borrowed without AddRef, so v must not be cleared after the copy: that would drop a
        // reference this method never took. The caller still releases its own.
        V_UNKNOWN(&v) = object;
        return Set(name, v);   // the copy holds its own reference
    }
    // An array of embedded objects; null entries stay empty elements.
    FakeWbemObject* SetObjects(const wchar_t* name, const std::vector<IUnknown*>& objects)
    {
        // The lower bound is 0, so array and vector indexes agree. An empty vector gives an array
        // without elements, not VT_EMPTY.
        SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, static_cast<ULONG>(objects.size()));
        for (LONG i = 0; i < static_cast<LONG>(objects.size()); ++i)
            SafeArrayPutElement(array, &i, objects[i]);
        VARIANT v;
        VariantInit(&v);
        V_VT(&v) = VT_ARRAY | VT_UNKNOWN;
        V_ARRAY(&v) = array;
        Set(name, v);
        // Putting an element adds a reference and copying the array adds another; clearing v
        // destroys the first array and drops its share. The property is left holding one reference
        // per entry.
        VariantClear(&v);
        return this;
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IWbemClassObject)) {
            *out = static_cast<IWbemClassObject*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // Kept in a local because m_refs no longer exists once the object has deleted itself.
        const ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }

    // IWbemClassObject: only Get is served.
    HRESULT STDMETHODCALLTYPE Get(LPCWSTR name, LONG, VARIANT* value, CIMTYPE* type, LONG* flavor) override
    {
        // The map compares names by exact case, whereas real WMI ignores case in property names.
        const auto it = m_properties.find(name);
        if (it == m_properties.end())
            return WBEM_E_NOT_FOUND;
        if (value != nullptr) {
            // VariantCopy clears its destination first, so an uninitialised VARIANT from the
            // caller could have garbage freed. The caller must clear the copy it receives.
            VariantInit(value);
            VariantCopy(value, &it->second);
        }
        if (type != nullptr)
            *type = 0;
        if (flavor != nullptr)
            *flavor = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetQualifierSet(IWbemQualifierSet**) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE Put(LPCWSTR, LONG, VARIANT*, CIMTYPE) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE Delete(LPCWSTR) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE GetNames(LPCWSTR, LONG, VARIANT*, SAFEARRAY**) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE BeginEnumeration(LONG) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE Next(LONG, BSTR*, VARIANT*, CIMTYPE*, LONG*) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE EndEnumeration() override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE GetPropertyQualifierSet(LPCWSTR, IWbemQualifierSet**) override
    {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE Clone(IWbemClassObject**) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE GetObjectText(LONG, BSTR*) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE SpawnDerivedClass(LONG, IWbemClassObject**) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE SpawnInstance(LONG, IWbemClassObject**) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE CompareTo(LONG, IWbemClassObject*) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE GetPropertyOrigin(LPCWSTR, BSTR*) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE InheritsFrom(LPCWSTR) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE GetMethod(LPCWSTR, LONG, IWbemClassObject**, IWbemClassObject**) override
    {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE PutMethod(LPCWSTR, LONG, IWbemClassObject*, IWbemClassObject*) override
    {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DeleteMethod(LPCWSTR) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE BeginMethodEnumeration(LONG) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE NextMethod(LONG, BSTR*, IWbemClassObject**, IWbemClassObject**) override
    {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE EndMethodEnumeration() override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE GetMethodQualifierSet(LPCWSTR, IWbemQualifierSet**) override
    {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE GetMethodOrigin(LPCWSTR, BSTR*) override { return WBEM_E_NOT_SUPPORTED; }

    static LONG Alive() { return s_alive; }

private:
    // Private, so an object cannot live on the stack or be deleted from outside; it ends through
    // Release. Clearing the values also releases embedded objects, which may end in turn.
    ~FakeWbemObject()
    {
        for (auto& p : m_properties)
            VariantClear(&p.second);
        --s_alive;
    }
    struct Counter {
        Counter() { ++s_alive; }
    } m_counter;

    ULONG m_refs = 1;
    std::map<std::wstring, VARIANT> m_properties;
    static inline LONG s_alive = 0;
};

// Hands out its objects one at a time, then answers WBEM_S_FALSE with none.
class FakeWbemEnum final : public IEnumWbemClassObject {
public:
    // Takes over one reference to each object, so the caller must not release it again. Entries
    // must not be null, since the destructor calls Release through them.
    explicit FakeWbemEnum(std::vector<FakeWbemObject*> objects) : m_objects(std::move(objects)) {}
    ~FakeWbemEnum()
    {
        for (FakeWbemObject* o : m_objects)
            o->Release();
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumWbemClassObject)) {
            *out = static_cast<IEnumWbemClassObject*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The enumerator is not reference counted: these results are constants and Release deletes
    // nothing. Its creator owns it and must keep it alive while it is in use.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        m_next = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Next(LONG, ULONG count, IWbemClassObject** objects, ULONG* returned) override
    {
        // Calls that find nothing count too: reading two objects to the end makes 3.
        ++calls;
        *returned = 0;
        if (count == 0 || m_next >= m_objects.size())
            return WBEM_S_FALSE;
        objects[0] = m_objects[m_next++];
        // This reference is the receiver's to release; the enumerator keeps its own, so Reset can
        // hand the same objects out again.
        objects[0]->AddRef();
        *returned = 1;
        return WBEM_S_NO_ERROR;
    }
    HRESULT STDMETHODCALLTYPE NextAsync(ULONG, IWbemObjectSink*) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE Clone(IEnumWbemClassObject**) override { return WBEM_E_NOT_SUPPORTED; }
    HRESULT STDMETHODCALLTYPE Skip(LONG, ULONG) override { return WBEM_E_NOT_SUPPORTED; }

    int calls = 0;

private:
    std::vector<FakeWbemObject*> m_objects;
    size_t m_next = 0;
};

#endif
