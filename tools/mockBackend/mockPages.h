#pragma once
// The mock backend's text pages: a news page and the FAQ and patch-notes
// endpoints.
//
//   "/news.txt"     GET: the news page's text, as it stands
//   "/faq"          form "hash=<digest>": the FAQ's text, or an empty
//   "/patchNotes"   answer when the digest is the MD5 (32 lower-case
//                   hexadecimal digits) of the text the mock holds, so a
//                   client whose page is current gets nothing new
//
// The texts may be changed from any thread while the mock serves; each
// endpoint counts its requests and keeps the last "hash" it was sent.

#include <mutex>
#include <string>

#include "tools/mockBackend/mockBackend.h"

class CMockPages {
public:
    void SetNews(const std::string& text);
    void SetFaq(const std::string& text);
    void SetPatchNotes(const std::string& text);
    // Routes the three paths above (call after `Start`).
    void Install(CMockBackend& backend);

    int         Requests(const std::string& path) const;
    std::string LastHash(const std::string& path) const;   // "" when none came

    SMockAnswer Answer(const SMockRequest& request);   // the handlers' work

private:
    struct SPage {
        std::string text;
        std::string lastHash;
        int         requests = 0;
    };
    SPage*       PageOf(const std::string& path);
    const SPage* PageOf(const std::string& path) const;

    mutable std::mutex lock_;
    SPage              news_;
    SPage              faq_;
    SPage              patchNotes_;
};
