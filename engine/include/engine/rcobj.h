// Reference-counted objects shared across the library boundary.
#pragma once

#include <atomic>
#include <cstdint>

// Base of every counted object. A new object has count 0; the holder that brings the
// count back to 0 deletes it through the virtual destructor. The count is atomic: the
// worker takes references to datasets while the user-interface thread drops them.
class RCObj {
public:
    RCObj() : count(0) {}
    RCObj(const RCObj&) : count(0) {}
    RCObj& operator=(const RCObj&) { return *this; }
    virtual ~RCObj();

    void add_ref() { count.fetch_add(1, std::memory_order_relaxed); }
    void release()
    {
        if (count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int32_t ref_count() const { return count.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> count;
};

// Counted pointer: the counted object and the interface, which may differ when T is a second base.
template <class T>
class RCPtr {
public:
    RCPtr() : obj(nullptr), ptr(nullptr) {}
    RCPtr(T* p) : obj(p), ptr(p) { if (obj) obj->add_ref(); }
    RCPtr(RCObj* o, T* p) : obj(o), ptr(p) { if (obj) obj->add_ref(); }
    RCPtr(const RCPtr& o) : obj(o.obj), ptr(o.ptr) { if (obj) obj->add_ref(); }
    template <class U>
    RCPtr(const RCPtr<U>& o) : obj(o.object()), ptr(o.get()) { if (obj) obj->add_ref(); }
    ~RCPtr() { if (obj) obj->release(); }

    RCPtr& operator=(const RCPtr& o)
    {
        if (o.obj)
            o.obj->add_ref();
        RCObj* old = obj;
        obj = o.obj;
        ptr = o.ptr;
        if (old)
            old->release();
        return *this;
    }

    T* get() const { return ptr; }
    RCObj* object() const { return obj; }
    T* operator->() const { return ptr; }
    T& operator*() const { return *ptr; }
    explicit operator bool() const { return ptr != nullptr; }
    void reset() { *this = RCPtr(); }

private:
    RCObj* obj;
    T* ptr;
};
