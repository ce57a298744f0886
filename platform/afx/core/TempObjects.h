// Temporary wrapper objects: FromHandle of a handle that no object owns returns a wrapper that lives
// in a per-thread pool. Each wrapper remembers the modal depth at which it was made (AfxModalDepth); a
// modal loop that goes idle frees the wrappers made at its own depth or deeper, never those that code
// outside its run (an OnInitDialog further up the stack) may still hold. The wrappers never own their
// handles. Internal to the framework.
#ifndef TARNWICK_AFX_TEMPOBJECTS_H
#define TARNWICK_AFX_TEMPOBJECTS_H

#include <memory>
#include <unordered_map>

// The calling thread's modal depth (CWnd.cpp).
int AfxModalDepth();

template <class Object, class Handle>
class TempObjects {
public:
    // The wrapper of this handle in the calling thread's pool; created on first use.
    // A wrapper asked for again keeps the depth it was first made at: the outer holder still has it.
    static Object* Get(Handle handle)
    {
        auto& pool = Pool();
        auto found = pool.find(handle);
        if (found != pool.end())
            return found->second.object.get();
        Entry entry{std::make_unique<Object>(), AfxModalDepth()};
        entry.object->AttachTemporary(handle);
        Object* raw = entry.object.get();
        pool.emplace(handle, std::move(entry));
        return raw;
    }
    // Frees the wrappers made at this depth or deeper (0: all of them).
    static void Clear(int depth)
    {
        auto& pool = Pool();
        for (auto it = pool.begin(); it != pool.end();) {
            if (it->second.depth >= depth) {
                it->second.object->DetachTemporary();
                it = pool.erase(it);
            } else {
                ++it;
            }
        }
    }
    static size_t Count() { return Pool().size(); }

private:
    struct Entry {
        std::unique_ptr<Object> object;
        int depth;
    };
    static std::unordered_map<Handle, Entry>& Pool()
    {
        thread_local std::unordered_map<Handle, Entry> pool;
        return pool;
    }
};

#endif
