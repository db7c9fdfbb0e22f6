/*
 * Records each subscription on both sides, so whichever object goes first can take itself out of
 * the other. The side that starts a removal empties its own array first and then calls the other
 * side's one-sided function, which does not call back; this is what stops the two from recursing.
 */
#include "TavoEngine/core/tavoLinkSet.h"

#include <algorithm>

// Inside a destructor virtual calls stay at this class, so a derived BeginEdit or EndEdit is not
// reached from here.
CDestroyNotifier::~CDestroyNotifier() {
    Clear();
}

void CDestroyNotifier::Subscribe(CLinkSet* subscriber, LinkCallback callback) {
    if (subscriber == nullptr) return;
    BeginEdit();
    links_.push_back({subscriber, callback});
    subscriber->AddNotifier(this);
    EndEdit();
}

void CDestroyNotifier::Unsubscribe(CLinkSet* subscriber) {
    BeginEdit();
    auto it = std::find_if(links_.begin(), links_.end(),
                           [subscriber](const Link& l) { return l.subscriber == subscriber; });
    const bool found = it != links_.end();
    if (found) links_.erase(it);
    EndEdit();
    // The subscriber forgets this list only when it has no pair left in it:
    // a second pair must still be removed when the subscriber goes.
    if (found && subscriber != nullptr && !HasSubscriber(subscriber)) subscriber->RemoveNotifier(this);
}

// Leaves the subscriber alone because UnlinkAll, which calls this, has already emptied that array.
void CDestroyNotifier::RemoveLink(CLinkSet* subscriber) {
    BeginEdit();
    links_.erase(std::remove_if(links_.begin(), links_.end(),
                                [subscriber](const Link& l) { return l.subscriber == subscriber; }),
                 links_.end());
    EndEdit();
}

bool CDestroyNotifier::HasSubscriber(const CLinkSet* subscriber) const {
    return std::any_of(links_.begin(), links_.end(),
                       [subscriber](const Link& l) { return l.subscriber == subscriber; });
}

// Pairs added by a callback wait for the next firing. The list itself must outlive the call, since
// links_ is read again for each pair.
void CDestroyNotifier::Fire(void* argument) {
    // A callback may edit this list (or destroy subscribers): work from a
    // copy and call a pair only while it is still in the list.
    const std::vector<Link> snapshot = links_;
    for (const Link& link : snapshot) {
        // Equal pairs are not told apart: if a pair is in the list twice and its first call
        // unsubscribes once, the second call still happens.
        const bool present = std::any_of(links_.begin(), links_.end(), [&link](const Link& l) {
            return l.subscriber == link.subscriber && l.callback == link.callback;
        });
        if (present && link.callback != nullptr) link.callback(link.subscriber, argument);
    }
}

void CDestroyNotifier::Clear() {
    BeginEdit();
    std::vector<Link> links;
    links.swap(links_);
    // A subscriber with two pairs is told twice; the second call finds nothing to remove.
    for (const Link& link : links) link.subscriber->RemoveNotifier(this);
    EndEdit();
}

CLinkSet::~CLinkSet() {
    UnlinkAll();
}

void CLinkSet::AddNotifier(CDestroyNotifier* list) {
    BeginEdit();
    if (std::find(notifiers_.begin(), notifiers_.end(), list) == notifiers_.end())
        notifiers_.push_back(list);
    EndEdit();
}

void CLinkSet::RemoveNotifier(CDestroyNotifier* list) {
    BeginEdit();
    auto it = std::find(notifiers_.begin(), notifiers_.end(), list);
    if (it != notifiers_.end()) notifiers_.erase(it);
    EndEdit();
}

void CLinkSet::UnlinkAll() {
    BeginEdit();
    std::vector<CDestroyNotifier*> lists;
    lists.swap(notifiers_);
    for (CDestroyNotifier* list : lists) list->RemoveLink(this);
    EndEdit();
}
