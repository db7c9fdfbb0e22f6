/*
 * Serves three text pages from memory and spares a client the download of a page it already holds.
 * The setters and the request handlers meet in the same page records under one lock, so a text
 * changed while the mock serves goes out with the next request. `Answer` finds the record by path,
 * counts the request and chooses between the full text and an empty body.
 */
#include "tools/mockBackend/mockPages.h"

#include "TavoEngine/core/tavoDigest.h"
#include "tools/mockBackend/mockAccounts.h"

void CMockPages::SetNews(const std::string& text) {
    std::lock_guard<std::mutex> hold(lock_);
    news_.text = text;
}

void CMockPages::SetFaq(const std::string& text) {
    std::lock_guard<std::mutex> hold(lock_);
    faq_.text = text;
}

void CMockPages::SetPatchNotes(const std::string& text) {
    std::lock_guard<std::mutex> hold(lock_);
    patchNotes_.text = text;
}

void CMockPages::Install(CMockBackend& backend) {
    for (const char* path : {"/news.txt", "/faq", "/patchNotes"})
        backend.SetHandler(path, [this](const SMockRequest& request) { return Answer(request); });
}

// The caller holds `lock_`: the pointer leads into guarded members.
CMockPages::SPage* CMockPages::PageOf(const std::string& path) {
    if (path == "/news.txt") return &news_;
    if (path == "/faq") return &faq_;
    if (path == "/patchNotes") return &patchNotes_;
    return nullptr;
}

const CMockPages::SPage* CMockPages::PageOf(const std::string& path) const {
    return const_cast<CMockPages*>(this)->PageOf(path);
}

int CMockPages::Requests(const std::string& path) const {
    std::lock_guard<std::mutex> hold(lock_);
    const SPage* page = PageOf(path);
    return page != nullptr ? page->requests : 0;
}

std::string CMockPages::LastHash(const std::string& path) const {
    std::lock_guard<std::mutex> hold(lock_);
    const SPage* page = PageOf(path);
    return page != nullptr ? page->lastHash : std::string();
}

SMockAnswer CMockPages::Answer(const SMockRequest& request) {
    std::lock_guard<std::mutex> hold(lock_);
    SPage* page = PageOf(request.path);
    if (page == nullptr) return mockText("no such page\n", 404);
    ++page->requests;
    // News takes no hash, so its `lastHash` stays empty and its text is sent each time.
    if (page == &news_) return mockText(page->text);
    page->lastHash = mockFormValue(request.request.body, "hash");
    uint8_t digest[kMd5Size];
    md5Bytes(page->text.data(), page->text.size(), digest);
    if (page->lastHash == digestToHex(digest, kMd5Size)) return mockText("");
    return mockText(page->text);
}
