#pragma once
// CHandlePool: a growable array of object pointers in which every member
// keeps its own position in a 16-bit handle field.
//
// The pool does not know the members' type: an accessor answers the address
// of a member's handle field. A handle of 0xFFFF (kHandleNone) means "not in
// the pool"; members start with it. `Add` appends and stores the position;
// it refuses a member whose handle is already set, so an object is in the
// pool at most once. `Remove` moves the last member into the freed position
// and rewrites that member's handle, so removals change the order of the
// pool: callers that need an order that is the same on every client must not
// take it from a pool that holds client-local members.
//
// The update registry of model instances and the projectile pools are
// CHandlePools. Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint16_t kHandleNone = 0xFFFF;

class CHandlePool {
public:
    using Accessor = uint16_t* (*)(void* member);   // the member's handle field

                 CHandlePool(int capacity, int growth, Accessor accessor);

    bool         Add(uint16_t& handle, void* member);      // false when handle is set or the pool is full (65535)
    bool         Remove(uint16_t& handle, void* member);   // false when handle is kHandleNone
    int          Count() const                 { return count_; }
    int          Capacity() const              { return capacity_; }
    void*        At(int index) const           { return items_[static_cast<std::size_t>(index)]; }

private:
    std::vector<void*> items_;
    int          capacity_ = 0;
    int          count_    = 0;
    int          growth_   = 0;
    Accessor     accessor_ = nullptr;
};
