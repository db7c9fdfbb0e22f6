#pragma once
// A pointer to an engine object that forgets the object when it goes away.
//
// `CObjectRef<T>` (T a `CBaseObject`) subscribes to the object's release
// list; when anyone releases the object (deferred deletion, a map clear,
// its destructor) the reference becomes null, so no holder ever reads a
// freed object. It reads and assigns like a plain pointer. A reference
// cannot be copied: each one is its own subscription.
//
// Main thread only.

#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/core/tavoLinkSet.h"

template <class T>
class CObjectRef : public CLinkSet {
public:
    CObjectRef() = default;
    explicit CObjectRef(T* object) { Set(object); }
    CObjectRef(const CObjectRef&) = delete;
    CObjectRef& operator=(const CObjectRef&) = delete;
    ~CObjectRef() override { Set(nullptr); }

    CObjectRef& operator=(T* object) {
        Set(object);
        return *this;
    }
    void Set(T* object) {
        if (object == object_) return;
        if (object_ != nullptr) static_cast<CBaseObject*>(object_)->releaseNotifier.Unsubscribe(this);
        object_ = object;
        if (object_ != nullptr) static_cast<CBaseObject*>(object_)->releaseNotifier.Subscribe(this, &Forget);
    }

    T*       Get() const        { return object_; }
    operator T*() const         { return object_; }
    T*       operator->() const { return object_; }
    T&       operator*() const  { return *object_; }

private:
    static void Forget(CLinkSet* subscriber, void*) { static_cast<CObjectRef*>(subscriber)->object_ = nullptr; }

    T* object_ = nullptr;
};
