#pragma once
// CObjectPool<T>: a named free list of records of one type.
//
// Records are carved from blocks of a fixed number of records; a block, once
// taken from the heap, stays for the whole run. `Create` constructs a record
// in a free slot (a new block when none is free), `Destroy` runs its
// destructor and puts the slot back on the free list. The pools of model
// instances' mesh copies ("freelist.MeshInstance"), attachments
// ("freelist.CSIAttachment") and queued animation commands ("CASQueueCmd")
// are CObjectPools, so effects attached at a high rate do not touch the heap
// after the first block. Main thread only.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

template <class T>
class CObjectPool {
public:
                 CObjectPool(const char* poolName, size_t recordsPerBlock)
                     : name_(poolName), perBlock_(recordsPerBlock > 0 ? recordsPerBlock : 1) {}
                 CObjectPool(const CObjectPool&) = delete;
    CObjectPool& operator=(const CObjectPool&) = delete;

    template <class... Args>
    T*           Create(Args&&... args) {
        if (free_.empty()) Grow();
        void* slot = free_.back();
        free_.pop_back();
        ++live_;
        return new (slot) T(std::forward<Args>(args)...);
    }
    void         Destroy(T* record) {
        if (record == nullptr) return;
        record->~T();
        free_.push_back(record);
        --live_;
    }

    const char*  Name() const          { return name_; }
    size_t       Live() const          { return live_; }
    size_t       Blocks() const        { return blocks_.size(); }
    size_t       RecordsPerBlock() const { return perBlock_; }

private:
    struct alignas(T) Slot { unsigned char bytes[sizeof(T)]; };

    void         Grow() {
        blocks_.push_back(std::make_unique<Slot[]>(perBlock_));
        Slot* block = blocks_.back().get();
        for (size_t i = perBlock_; i > 0; --i) free_.push_back(&block[i - 1]);
    }

    const char*                          name_;
    size_t                               perBlock_;
    size_t                               live_ = 0;
    std::vector<std::unique_ptr<Slot[]>> blocks_;
    std::vector<void*>                   free_;
};
