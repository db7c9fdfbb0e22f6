/*
 * Tests subscriptions that are known to both sides: a CDestroyNotifier holds pairs of subscriber
 * and callback, and a CLinkSet remembers the lists it is on. Whichever goes first is forgotten by
 * the other, so neither is left with a dangling pointer. A list may hold several pairs for one
 * subscriber, while the subscriber records that list once. Fire walks the pairs in the order they
 * were added, and the last test follows the three lists of a CBaseObject through its destruction.
 */
#include "TavoEngine/core/tavoLinkSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/world/tavoBaseObject.h"

namespace {

// A subscriber that logs the callbacks it gets.
struct Listener : CLinkSet {
    std::string        name;
    // Not owned; listeners share one log so that the order of calls between them can be seen.
    std::vector<std::string>* log;
    CDestroyNotifier*  unsubscribeOnFire = nullptr;   // list to leave from inside the callback
    CLinkSet*          other             = nullptr;   // ... taking this subscriber off it too

    Listener(const char* n, std::vector<std::string>* l) : name(n), log(l) {}

    // Static, as the list stores a plain function. The cast down is valid because this callback is
    // only ever subscribed together with a Listener, and the argument must be a C string.
    static void OnFire(CLinkSet* self, void* argument) {
        Listener* me = static_cast<Listener*>(self);
        me->log->push_back(me->name + ":" + static_cast<const char*>(argument));
        // This runs while Fire is still walking the list that it changes.
        if (me->unsubscribeOnFire != nullptr && me->other != nullptr)
            me->unsubscribeOnFire->Unsubscribe(me->other);
    }
};

TEST(LinkSet, FireCallsSubscribersInOrder) {
    std::vector<std::string> log;
    Listener a("a", &log), b("b", &log);
    CDestroyNotifier list;
    // b goes in before a, so the expected order can only come from subscribing.
    list.Subscribe(&b, Listener::OnFire);
    list.Subscribe(&a, Listener::OnFire);
    char arg[] = "x";
    list.Fire(arg);
    EXPECT_EQ(log, (std::vector<std::string>{"b:x", "a:x"}));
    EXPECT_EQ(a.NotifierCount(), 1);
}

TEST(LinkSet, EitherSideGoingAwayIsForgotten) {
    std::vector<std::string> log;
    CDestroyNotifier list1;
    {
        Listener a("a", &log);
        // On the heap so that it can be destroyed while its subscriber still lives.
        auto     list2 = std::make_unique<CDestroyNotifier>();
        list1.Subscribe(&a, Listener::OnFire);
        list2->Subscribe(&a, Listener::OnFire);
        EXPECT_EQ(a.NotifierCount(), 2);
        list2.reset();                       // the list goes first
        EXPECT_EQ(a.NotifierCount(), 1);
    }                                        // then the subscriber
    EXPECT_EQ(list1.Count(), 0);
    char arg[] = "x";
    list1.Fire(arg);                         // nobody left to call
    EXPECT_TRUE(log.empty());
}

TEST(LinkSet, UnsubscribeAndRemoveLink) {
    std::vector<std::string> log;
    Listener a("a", &log);
    CDestroyNotifier list;
    list.Subscribe(&a, Listener::OnFire);
    list.Subscribe(&a, Listener::OnFire);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(a.NotifierCount(), 1);         // each list recorded once
    list.RemoveLink(&a);                     // every pair; the subscriber's array untouched
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(a.NotifierCount(), 1);
    // The subscriber's array still names the list after RemoveLink, so this adds a pair but no
    // second entry, and the Unsubscribe below clears both sides.
    list.Subscribe(&a, Listener::OnFire);
    list.Unsubscribe(&a);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(a.NotifierCount(), 0);
}

TEST(LinkSet, ANotifierAddedTwiceIsKeptOnceAndRemovedInOrder) {
    std::vector<std::string> log;
    Listener watcher("w", &log);
    CDestroyNotifier first, second, third;
    // AddNotifier fills only the watcher's side; the lists hold no pair for it.
    watcher.AddNotifier(&first);
    watcher.AddNotifier(&first);
    EXPECT_EQ(watcher.NotifierCount(), 1);
    watcher.AddNotifier(&second);
    watcher.AddNotifier(&third);
    watcher.RemoveNotifier(&second);          // the others keep their order
    EXPECT_EQ(watcher.NotifierCount(), 2);
    watcher.RemoveNotifier(&second);          // not there: nothing
    EXPECT_EQ(watcher.NotifierCount(), 2);
    // Unsubscribing a watcher that has no entry changes nothing.
    first.Unsubscribe(&watcher);
    EXPECT_EQ(watcher.NotifierCount(), 2);
    // The lists are destroyed before the watcher, in reverse order of declaration, and know
    // nothing of it. Its entries must go now, or its destructor would find pointers to dead lists.
    watcher.UnlinkAll();
}

TEST(LinkSet, UnsubscribingOneOfTwoPairsKeepsTheListKnown) {
    std::vector<std::string> log;
    CDestroyNotifier list;
    {
        Listener a("a", &log);
        list.Subscribe(&a, Listener::OnFire);
        list.Subscribe(&a, Listener::OnFire);
        // One of the two pairs goes. The entry in a must stay, or its destructor would leave the
        // last pair behind and Fire would call a dead object.
        list.Unsubscribe(&a);
        EXPECT_EQ(list.Count(), 1);
        EXPECT_EQ(a.NotifierCount(), 1) << "the second pair still needs removing";
    }                                        // a goes: its last pair with it
    EXPECT_EQ(list.Count(), 0);
    char arg[] = "x";
    list.Fire(arg);
    EXPECT_TRUE(log.empty());
}

TEST(LinkSet, CallbackMayTakeALaterSubscriberOff) {
    std::vector<std::string> log;
    Listener a("a", &log), b("b", &log);
    CDestroyNotifier list;
    list.Subscribe(&a, Listener::OnFire);
    list.Subscribe(&b, Listener::OnFire);
    // a is called first and takes b off, so the same Fire must not reach b any more.
    a.unsubscribeOnFire = &list;
    a.other             = &b;
    char arg[] = "x";
    list.Fire(arg);
    EXPECT_EQ(log, std::vector<std::string>{"a:x"});
    EXPECT_EQ(b.NotifierCount(), 0);
}

TEST(BaseObject, ReleaseFiresReleaseOwnerLinkInOrder) {
    std::vector<std::string> log;
    Listener r("release", &log), o("owner", &log), l("link", &log);
    auto object = std::make_unique<CBaseObject>();
    // Subscribed in the order link, owner, release, the reverse of what is expected, so the order
    // comes from the object itself. A lambda without captures converts to the plain function the
    // list needs.
    object->linkNotifier.Subscribe(&l, [](CLinkSet* s, void*) {
        static_cast<Listener*>(s)->log->push_back("link");
    });
    object->ownerNotifier.Subscribe(&o, [](CLinkSet* s, void*) {
        static_cast<Listener*>(s)->log->push_back("owner");
    });
    object->releaseNotifier.Subscribe(&r, [](CLinkSet* s, void* arg) {
        Listener* me = static_cast<Listener*>(s);
        // The argument is the object being destroyed; its aliveMarker is already 0 when the
        // release callbacks run, which the log records as "release(dead)".
        me->log->push_back(static_cast<CBaseObject*>(arg)->aliveMarker == 0 ? "release(dead)" : "release");
    });
    object.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"release(dead)", "owner", "link"}));
    // The object's lists are gone, so no subscriber may still hold an entry for them.
    EXPECT_EQ(r.NotifierCount() + o.NotifierCount() + l.NotifierCount(), 0);
}

}  // namespace
