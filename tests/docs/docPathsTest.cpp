// The pages a contributor reads name real files.
//
// README.md and the pages under docs/ point into the tree by path
// ("TavoEngine/gfx/tavoFrameRenderer.h", "scripts/check-layers",
// "game/{match,ai}"). Every such path must exist, so a file that moves or
// goes takes its mentions along in the same change. A path is a word that
// begins with one of the repository's top-level folders and a '/', written
// anywhere in the page (prose, backticks, links, text diagrams); a leading
// "./" is dropped, trailing punctuation is not part of it, one brace group
// "{a,b}" stands for each of its words, and words holding a placeholder
// ('<', '*', "...") are not paths. Build outputs (`build/...`) are not
// under these folders and so are never checked.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

const char* const kRoots[] = {"TavoEngine", "game", "tools", "data", "tests", "bench", "docs", "scripts", "cmake"};

bool isPathChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '_' || c == '-' || c == '{' ||
           c == '}' || c == ',' || c == '<' || c == '>' || c == '*';
}

// "a/{b,c}/d" -> "a/b/d", "a/c/d" (one group; more are expanded in turn).
std::vector<std::string> expandBraces(const std::string& path) {
    const size_t open = path.find('{');
    const size_t close = open == std::string::npos ? std::string::npos : path.find('}', open);
    if (close == std::string::npos) return {path};
    std::vector<std::string> out;
    const std::string head = path.substr(0, open);
    const std::string tail = path.substr(close + 1);
    const std::string inside = path.substr(open + 1, close - open - 1);
    size_t at = 0;
    while (true) {
        const size_t comma = inside.find(',', at);
        for (const std::string& e : expandBraces(head + inside.substr(at, comma - at) + tail)) out.push_back(e);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return out;
}

// Every repository path the text names, in order, expanded.
std::vector<std::string> namedPaths(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i > 0 && isPathChar(text[i - 1])) continue;   // inside a word
        size_t start = i;
        if (text.compare(i, 2, "./") == 0) start += 2;
        bool rooted = false;
        for (const char* root : kRoots) {
            const std::string prefix = std::string(root) + "/";
            if (text.compare(start, prefix.size(), prefix) == 0) rooted = true;
        }
        if (!rooted) continue;
        size_t end = start;
        int depth = 0;
        while (end < text.size() && (isPathChar(text[end]) && (text[end] != ',' || depth > 0))) {
            if (text[end] == '{') ++depth;
            if (text[end] == '}') --depth;
            ++end;
        }
        std::string word = text.substr(start, end - start);
        i = end;
        if (word.find_first_of("<>*") != std::string::npos || word.find("...") != std::string::npos) continue;
        while (!word.empty() && (word.back() == '.' || word.back() == ',')) word.pop_back();
        for (const std::string& p : expandBraces(word)) out.push_back(p);
    }
    return out;
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DocPaths, WordsThatArePaths) {
    struct Case {
        const char* text;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {"see `TavoEngine/gfx/tavoFrameRenderer.h`.", {"TavoEngine/gfx/tavoFrameRenderer.h"}},
        {"run ./scripts/play, then scripts/test.", {"scripts/play", "scripts/test"}},
        {"[page](docs/architecture.md)", {"docs/architecture.md"}},
        {"`game/{match,ai}` and TavoEngine/{core,util}/x.h",
         {"game/match", "game/ai", "TavoEngine/core/x.h", "TavoEngine/util/x.h"}},
        {"the folders tools/, data/ and tests/", {"tools/", "data/", "tests/"}},
        {"build/simBench, ../tests/fixtures, mygame/x, .debug/replay/", {}},
        {"TavoEngine/app/<same file>, bench/bench_*, game/...", {}},
        {"TavoEngine/world gfx sound", {"TavoEngine/world"}},
    };
    for (const Case& c : cases) EXPECT_EQ(namedPaths(c.text), c.paths) << c.text;
}

TEST(DocPaths, EveryNamedPathExists) {
    const std::filesystem::path root(QUORVEL_SOURCE_DIR);
    for (const char* page : {"README.md", "docs/architecture.md", "docs/contributing.md", "docs/headless.md",
                             "docs/online.md"}) {
        const std::string text = readText(root / page);
        ASSERT_FALSE(text.empty()) << page << " not found";
        const std::vector<std::string> paths = namedPaths(text);
        EXPECT_FALSE(paths.empty()) << page << " names no path";
        std::set<std::string> reported;
        for (const std::string& p : paths) {
            if (std::filesystem::exists(root / p) || !reported.insert(p).second) continue;
            ADD_FAILURE() << page << " names " << p << ", which is not in the tree";
        }
    }
}

}  // namespace
