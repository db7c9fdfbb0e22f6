#pragma once
// The link layer under every engine object.
//
// An object that others may point at offers notification lists
// (`CDestroyNotifier`); an object that points at it subscribes to one of
// them with a callback and is told when the object goes away. Every
// subscription is recorded on both sides: the (subscriber, callback) pair in
// the list, and the list in the subscriber's own array (`CLinkSet`), so
// whichever side goes first, the other forgets it:
//
//   the list is cleared or destroyed   each subscriber drops the list
//   the subscriber unlinks or dies     each of its lists drops its pairs
//
// A list keeps its pairs in subscription order; a subscriber records each
// list once however often it subscribes to it. `BeginEdit`/`EndEdit` bracket
// every edit of an array; they are empty here and exist for derived classes.
//
// Firing calls each pair's callback with (subscriber, argument) in order. A
// callback may unsubscribe itself or others, or clear the list: a pair that
// is no longer in the list when its turn comes is skipped.
//
// Main thread only.

#include <vector>

class CLinkSet;

using LinkCallback = void (*)(CLinkSet* subscriber, void* argument);

class CDestroyNotifier {
public:
                 CDestroyNotifier() = default;
                 CDestroyNotifier(const CDestroyNotifier&) = delete;
    CDestroyNotifier& operator=(const CDestroyNotifier&) = delete;
    virtual      ~CDestroyNotifier();                    // clears
    virtual void BeginEdit()                             {}
    virtual void EndEdit()                               {}

    // The in-place subscribing sequence: append the pair and record this
    // list in the subscriber.
    void         Subscribe(CLinkSet* subscriber, LinkCallback callback);
    // Removes the first pair of the subscriber, and this list from it once
    // no pair of it is left; nothing when it has none.
    void         Unsubscribe(CLinkSet* subscriber);
    // Removes every pair of the subscriber; its own array is not touched.
    void         RemoveLink(CLinkSet* subscriber);
    // Calls every pair's callback with (subscriber, argument), in order.
    void         Fire(void* argument);
    // Every subscriber drops this list; then the list is emptied.
    void         Clear();

    int          Count() const                           { return static_cast<int>(links_.size()); }
    bool         HasSubscriber(const CLinkSet* subscriber) const;

private:
    struct Link {
        CLinkSet*    subscriber;
        LinkCallback callback;
    };
    std::vector<Link> links_;
};

class CLinkSet {
public:
                 CLinkSet() = default;
                 CLinkSet(const CLinkSet&) = delete;
    CLinkSet&    operator=(const CLinkSet&) = delete;
    virtual      ~CLinkSet();                            // unlinks all
    virtual void BeginEdit()                             {}
    virtual void EndEdit()                               {}

    void         AddNotifier(CDestroyNotifier* list);     // unless already present
    void         RemoveNotifier(CDestroyNotifier* list);  // first occurrence
    // Takes this subscriber off every list it is on and empties its array.
    void         UnlinkAll();

    int          NotifierCount() const                   { return static_cast<int>(notifiers_.size()); }

private:
    std::vector<CDestroyNotifier*> notifiers_;
};
