// Temporary wrapper objects: FromHandle of a handle that no object owns returns a wrapper that lives
// in a per-thread pool until the thread's outermost modal loop next goes idle (AfxDeleteTempObjects).
// The wrappers never own their handles. Internal to the framework.
#ifndef TARNWICK_AFX_TEMPOBJECTS_H
#define TARNWICK_AFX_TEMPOBJECTS_H

#include <memory>
#include <unordered_map>

template <class Object, class Handle>
class TempObjects {
public:
    // The wrapper of this handle in the calling thread's pool; created on first use.
    static Object* Get(Handle handle)
    {
        auto& pool = Pool();
        auto found = pool.find(handle);
        if (found != pool.end())
            return found->second.get();
        auto object = std::make_unique<Object>();
        object->AttachTemporary(handle);
        Object* raw = object.get();
        pool.emplace(handle, std::move(object));
        return raw;
    }
    static void Clear()
    {
        auto& pool = Pool();
        for (auto& entry : pool)
            entry.second->DetachTemporary();
        pool.clear();
    }
    static size_t Count() { return Pool().size(); }

private:
    static std::unordered_map<Handle, std::unique_ptr<Object>>& Pool()
    {
        thread_local std::unordered_map<Handle, std::unique_ptr<Object>> pool;
        return pool;
    }
};

#endif
