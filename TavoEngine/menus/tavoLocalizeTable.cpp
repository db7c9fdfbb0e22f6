// The localisation table file, as the stand-in table reads it.

#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/menus/tavoLocalize.h"

namespace {

constexpr size_t kMaxLineUnits = 32767;

std::string narrowKey(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out.push_back(c < 128 ? static_cast<char>(c) : '?');
    return out;
}

void replaceAll(std::u16string& text, const std::u16string& from, const std::u16string& to) {
    if (from.empty())
        return;
    for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The text of one column of a table row: after the (column + 1)-th "]["
// and one blank, up to the blank before the next "][".
std::u16string columnText(const std::u16string& line, int column) {
    size_t at = 0;
    for (int i = 0; i <= column; ++i) {
        at = line.find(u"][", at);
        if (at == std::u16string::npos)
            return u"";
        at += 2;
    }
    if (at < line.size() && line[at] == u' ')
        ++at;
    const size_t next = line.find(u"][", at);
    if (next == std::u16string::npos)
        return u"";
    size_t end = next;
    if (end > at && line[end - 1] == u' ')
        --end;
    return line.substr(at, end - at);
}

}  // namespace

bool loadLocalizationTable(const char* path, int column) {
    CMemReader reader;
    if (path == nullptr || !fileOpen(path, reader, 0))
        return false;
    const uint8_t* bytes = reader.Data();
    const size_t   size  = reader.Size();

    // UTF-16 big-endian after a two-byte mark; LF ends a line, CR is dropped,
    // a TAB is a blank, a line longer than the limit goes on as the next one.
    std::vector<std::u16string> lines(1);
    for (size_t i = 2; i + 1 < size; i += 2) {
        const char16_t c = static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1]);
        if (c == u'\n') {
            lines.emplace_back();
            continue;
        }
        if (c == u'\r')
            continue;
        if (lines.back().size() >= kMaxLineUnits)
            lines.emplace_back();
        lines.back().push_back(c == u'\t' ? u' ' : c);
    }

    std::vector<std::pair<std::u16string, std::u16string>> macros;
    for (std::u16string& line : lines) {
        while (!line.empty() && line.back() == u' ') line.pop_back();
        if (line.compare(0, 2, u"//") == 0)
            continue;
        std::u16string key, text;
        const size_t row = line.find(u"][");
        if (row != std::u16string::npos) {
            key  = line.substr(0, row > 0 && line[row - 1] == u' ' ? row - 1 : row);
            text = columnText(line, column);
        } else if (const size_t macro = line.find(u"=="); macro != std::u16string::npos) {
            macros.emplace_back(line.substr(0, macro), line.substr(macro + 2));
            continue;
        } else if (const size_t eq = line.find(u'='); eq != std::u16string::npos) {
            key  = line.substr(0, eq);
            text = line.substr(eq + 1);
        } else {
            continue;
        }
        if (key.empty())
            continue;
        for (const auto& m : macros) replaceAll(text, m.first, m.second);
        localizeSetString(narrowKey(key).c_str(), text);
    }
    return true;
}
