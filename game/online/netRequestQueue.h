#pragma once
// A lock-free queue for one producer and one consumer.
//
// The network client keeps its HTTP requests in two of these: the requests
// waiting to start and the requests waiting for their completion to run.
// The producer never blocks the consumer and the other way round: the list
// is a chain of nodes {value, next} with three pointers,
//   first    owned by the producer: the oldest node still allocated
//   divider  owned by the consumer: the node in front of the next value
//   last     published by the producer: the newest node
// `Push` appends a node behind last and publishes it, then frees the nodes
// the consumer has passed (first up to the divider). `Pop` takes the value
// behind the divider when there is one and moves the divider on. The chain
// starts with one empty node. Both ends run on the main thread in this
// program; the atomics keep the queue sound for two threads.

#include <atomic>
#include <utility>

template <class T>
class CSpscQueue {
public:
    CSpscQueue() {
        Node* empty = new Node();
        first_ = empty;
        divider_.store(empty, std::memory_order_relaxed);
        last_.store(empty, std::memory_order_relaxed);
    }
    ~CSpscQueue() {
        while (first_ != nullptr) {
            Node* next = first_->next;
            delete first_;
            first_ = next;
        }
    }
    CSpscQueue(const CSpscQueue&) = delete;
    CSpscQueue& operator=(const CSpscQueue&) = delete;

    // Producer.
    void Push(T value) {
        Node* node = new Node();
        node->value = std::move(value);
        last_.load(std::memory_order_relaxed)->next = node;
        last_.exchange(node, std::memory_order_acq_rel);
        Node* passed = divider_.load(std::memory_order_acquire);
        while (first_ != passed) {
            Node* next = first_->next;
            delete first_;
            first_ = next;
        }
    }

    // Consumer: false when empty.
    bool Pop(T& value) {
        Node* divider = divider_.load(std::memory_order_relaxed);
        if (divider == last_.load(std::memory_order_acquire))
            return false;
        Node* next = divider->next;
        value = std::move(next->value);
        divider_.exchange(next, std::memory_order_acq_rel);
        return true;
    }

    bool Empty() const {
        return divider_.load(std::memory_order_acquire) == last_.load(std::memory_order_acquire);
    }

private:
    struct Node {
        T     value{};
        Node* next = nullptr;
    };
    Node*              first_;
    std::atomic<Node*> divider_;
    std::atomic<Node*> last_;
};
