// The game's side of the menus' downloads, installed statically at
// start-up:
//
//   text pages   "faq update" and "patchnotes update" send the page's
//                digest as "hash" to the backend's "faq" and "patchNotes"
//                endpoints; each answer goes back to its page
//                (TavoEngine/menus/tavoTextPages.h)
//   news pages   "news request" downloads through the HTTP client's news
//                request, whose body goes to `newsDownloadDone`
//                (TavoEngine/menus/tavoNews.h, netHttp.h)

#include "TavoEngine/menus/tavoNews.h"
#include "TavoEngine/menus/tavoTextPages.h"
#include "game/online/backendEndpoints.h"
#include "game/online/netHttp.h"

namespace {

void faqAnswered(const char* body, int length, void*) {
    textPageUpdateDone(faqPage(), body, length);
}

void patchNotesAnswered(const char* body, int length, void*) {
    textPageUpdateDone(patchNotesPage(), body, length);
}

class CBackendTextPages : public ITextPageSource {
public:
    void RequestFaq(const char* hash) override        { backendRequestFaq(hash, faqAnswered); }
    void RequestPatchNotes(const char* hash) override { backendRequestPatchNotes(hash, patchNotesAnswered); }
};

class CHttpNewsDownloader : public INewsDownloader {
public:
    bool Download(const char* address) override { return httpGetNews(address); }
};

CBackendTextPages   g_textPages;
CHttpNewsDownloader g_news;

const bool g_installed = [] {
    installTextPageSource(&g_textPages);
    installNewsDownloader(&g_news);
    return true;
}();

}  // namespace
