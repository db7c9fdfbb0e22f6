/*
 * Keeps the used entries packed in [0, count_), with each member's stored handle equal to its
 * index there, so neither adding nor removing needs a search.
 */
#include "TavoEngine/core/tavoHandlePool.h"

CHandlePool::CHandlePool(int capacity, int growth, Accessor accessor)
    : capacity_(capacity > 0 ? capacity : 1), growth_(growth > 0 ? growth : 1), accessor_(accessor) {
    items_.resize(static_cast<std::size_t>(capacity_), nullptr);
}

bool CHandlePool::Add(uint16_t& handle, void* member) {
    if (handle != kHandleNone || member == nullptr) return false;
    if (count_ >= kHandleNone) return false;            // the handle field cannot name more
    if (count_ >= capacity_) {
        // With capacity 4 and growth 2, the fifth Add raises the capacity to 6.
        capacity_ += growth_;
        items_.resize(static_cast<std::size_t>(capacity_), nullptr);
    }
    items_[static_cast<std::size_t>(count_)] = member;
    handle = static_cast<uint16_t>(count_);
    ++count_;
    return true;
}

bool CHandlePool::Remove(uint16_t& handle, void* member) {
    if (handle == kHandleNone) return false;
    const int index = handle;
    // A handle within range must also lead back to this very member, otherwise a stale one would
    // evict another object.
    if (index >= count_ || items_[static_cast<std::size_t>(index)] != member) return false;
    const int last = count_ - 1;
    if (index != last) {
        void* moved = items_[static_cast<std::size_t>(last)];
        // A forward loop that removes at index must visit index again, because the former last
        // member now sits there.
        items_[static_cast<std::size_t>(index)] = moved;
        *accessor_(moved) = static_cast<uint16_t>(index);
    }
    items_[static_cast<std::size_t>(last)] = nullptr;
    handle = kHandleNone;
    --count_;
    return true;
}
