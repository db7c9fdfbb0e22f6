// The backend's side of the FAQ and patch-notes pages
// (TavoEngine/menus/tavoTextPages.h): "faq update" and "patchnotes update"
// send the page's digest as "hash" to the "faq" and "patchNotes" endpoints,
// and each answer goes back to its page. Installed statically at start-up.

#include "TavoEngine/menus/tavoTextPages.h"
#include "game/online/backendEndpoints.h"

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

CBackendTextPages g_textPages;

const bool g_installed = [] {
    installTextPageSource(&g_textPages);
    return true;
}();

}  // namespace
