// Counted ownership of an RCObj without a typed pointer.
#pragma once

#include "engine/rcobj.h"

class RCHandle {
public:
    RCHandle() = default;
    explicit RCHandle(RCObj* o) : obj(o) { if (obj) obj->add_ref(); }
    RCHandle(const RCHandle& o) : obj(o.obj) { if (obj) obj->add_ref(); }
    ~RCHandle() { release(); }
    RCHandle& operator=(const RCHandle& o) { return assign(o.obj); }
    // Adds a reference to the new object, then drops the old one.
    RCHandle& assign(RCObj* o)
    {
        if (o)
            o->add_ref();
        RCObj* old = obj;
        obj = o;
        if (old)
            old->release();
        return *this;
    }
    void release()
    {
        RCObj* old = obj;
        obj = nullptr;
        if (old)
            old->release();
    }
    RCObj* get() const { return obj; }

private:
    RCObj* obj = nullptr;
};
