// The counted IUnknown part shared by the layer's objects: a count that starts at one,
// AddRef, Release that deletes the object at zero, and a QueryInterface answer over a list
// of interface ids.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>

#include "platform/com/com.h"

namespace comimpl {

// Derive as `class X final : public Counted<X, IFoo, IBar>`; X may keep its destructor
// private by naming Counted<X, ...> a friend.
template <class Self, class... Interfaces>
class Counted : public Interfaces... {
public:
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override
    {
        const uint32_t n = --refs_;
        if (n == 0)
            delete static_cast<Self*>(this);
        return n;
    }

protected:
    Counted() = default;
    ~Counted() = default;

private:
    std::atomic<uint32_t> refs_{1};
};

// QueryInterface for an object seen as `self` under every id in `ids`: counted on success,
// null and E_NOINTERFACE otherwise.
template <class I>
HRESULT Answer(I* self, const IID& iid, void** out, std::initializer_list<IID> ids)
{
    if (!out)
        return E_POINTER;
    for (const IID& id : ids) {
        if (iid == id) {
            *out = self;
            self->AddRef();
            return S_OK;
        }
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

}  // namespace comimpl
