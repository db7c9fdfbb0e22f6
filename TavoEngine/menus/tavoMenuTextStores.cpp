/*
 * Holds the downloaded text pages and the news messages in function-local statics, created on
 * first use and shared by the callers; changing a page raises its dirty flag, which only the test
 * reset lowers here.
 */
#include "TavoEngine/menus/tavoMenuTextStores.h"

#include <utility>

void CTextStore::SetLines(std::vector<std::string> lines) {
    lines_ = std::move(lines);
    dirty  = true;
}

void CTextStore::AddLine(const std::string& line) {
    lines_.push_back(line);
    dirty = true;
}

void CTextStore::Clear() {
    lines_.clear();
    dirty = true;
}

void CTextStore::BuildText(std::u16string& out) const {
    out.clear();
    for (const std::string& line : lines_) {
        // Going through unsigned char keeps bytes of 128 and above positive: 0xE9 becomes 0x00E9,
        // where a signed char would widen to 0xFFE9.
        for (char c : line)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
        out.push_back(u'\n');
    }
}

CTextStore& getFaqStore() {
    static CTextStore store;
    return store;
}

CTextStore& getPatchNotesStore() {
    static CTextStore store;
    return store;
}

std::vector<CNewsMessage>& newsMessages() {
    static std::vector<CNewsMessage> messages;
    return messages;
}

void menuTextStoresResetForTest() {
    getFaqStore()        = CTextStore();
    getPatchNotesStore() = CTextStore();
    newsMessages().clear();
}
