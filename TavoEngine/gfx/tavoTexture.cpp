/*
 * Turns texture names into cached records, reading DDS files when a name is new. A request goes
 * through the cache, then the name check, the file load and the definition file, which may send it
 * on to another name by recursion; a name that loads nothing ends at the fallback or null. Records
 * are owned by one shared cache, and callers get plain pointers that stay good until the cache is
 * cleared.
 */
#include "TavoEngine/gfx/tavoTexture.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/gfx/tavoDds.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoScriptFile.h"

namespace {

constexpr const char* kMissingTextureName = "effects/MissingTexture";

// The vector owns the records and the map borrows them. Each record is its own allocation, so
// growth of the vector leaves the handed-out pointers valid.
struct TextureCache {
    std::unordered_map<uint32_t, CTexture*> byHash;      // looked up only, never walked
    std::vector<std::unique_ptr<CTexture>>  records;     // in the order they entered
};

TextureCache& cache() {
    static TextureCache c;
    return c;
}

CTexture* cached(const char* name) {
    const auto it = cache().byHash.find(nameHashNoCase(name));
    return it == cache().byHash.end() ? nullptr : it->second;
}

// A name as the log shows it: control characters become '?' and long
// names are cut, so a hostile name cannot shape the report.
std::string printable(const char* name) {
    std::string out;
    for (const char* p = name; *p != '\0' && out.size() < 200; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        out += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
    }
    return out;
}

bool nameAllowed(const char* name) {
    if (isSafeMemberPath(name)) return true;
    consoleDebugLogf("texture name refused: \"%s\"", printable(name).c_str());
    return false;
}

// A slash of either kind picks the folder: "effects/a.dds" is looked for in data/obj/, "a.dds" in
// data/textures/.
const char* folderFor(const char* fileName) {
    return (std::strchr(fileName, '/') != nullptr || std::strchr(fileName, '\\') != nullptr) ? "data/obj/"
                                                                                             : "data/textures/";
}

renderer::TextureHandle makeTexture(const void* data, size_t size, uint32_t flags, int* width, int* height,
                                    const char* what) {
    // Cleared first, so a refusal leaves both at 0, which loadFile takes as its sign of failure.
    if (width != nullptr) *width = 0;
    if (height != nullptr) *height = 0;
    renderer::CTextureDesc desc;
    std::string error;
    if (data == nullptr || !readDds(static_cast<const uint8_t*>(data), size, desc, error)) {
        consoleDebugLogf("texture %s refused: %s", what, data == nullptr ? "no data" : error.c_str());
        return {};
    }
    // The layer reports its own refusals through its fatal callback.
    const renderer::TextureHandle handle = renderer::createTexture(desc, flags);
    if (width != nullptr) *width = static_cast<int>(desc.width);
    if (height != nullptr) *height = static_cast<int>(desc.height);
    return handle;
}

// A texture loaded from a file, or null when it could not be read or is not
// a DDS file.
CTexture* loadFile(const char* fileName, const char* cacheName, uint32_t flags) {
    const std::string path = std::string(folderFor(fileName)) + fileName;
    CMemReader file;
    if (!fileOpen(path.c_str(), file, kFileNoCache)) return nullptr;
    int width = 0, height = 0;
    const std::string what = printable(path.c_str());
    const renderer::TextureHandle handle = makeTexture(file.Data(), file.Size(), flags, &width, &height, what.c_str());
    // Tests the sizes, not the handle: a texture the layer refused still has sizes and gets a
    // record. It also keeps the divisions below from dividing by zero.
    if (width == 0 || height == 0) return nullptr;   // not a DDS file the reader takes

    auto record = std::make_unique<CTexture>();
    record->width     = width;
    record->height    = height;
    record->invWidth  = 1.0f / static_cast<float>(width);
    record->invHeight = 1.0f / static_cast<float>(height);
    record->handle    = handle;
    record->name      = fileName;
    CTexture* texture = record.get();
    cache().records.push_back(std::move(record));
    cache().byHash[nameHashNoCase(cacheName)] = texture;
    return texture;
}

// Looks in the cache and never loads, so a failed lookup cannot start another one here.
CTexture* fallbackTexture() {
    if (CTexture* missing = cached(kMissingTextureName)) return missing;
    return cache().records.empty() ? nullptr : cache().records.front().get();
}

// The one-token name a definition file redirects to, "" when there is none
// (no file, or a first line of some other length).
std::string redirection(const char* name) {
    // Both "fire.dds" and "fire" lead to "fire.txt"; the last dot decides, so "a.b.dds" gives
    // "a.b.txt".
    const char* dot = std::strrchr(name, '.');
    const std::string stem = dot != nullptr ? std::string(name, static_cast<size_t>(dot - name)) : std::string(name);
    const std::string path = std::string(folderFor(name)) + stem + ".txt";
    CScriptFile file;
    if (!file.Open(path.c_str(), kFileNoCache) || !file.NextLine() || !file.args.NumArgsIs(1)) return "";
    return file.args.Arg(0);
}

// chain: the folded hashes of the names this request has passed through
// that were not cached when it reached them.
CTexture* lookUp(const char* name, bool noFallback, uint32_t flags, std::vector<uint32_t>& chain) {
    const uint32_t hash = nameHashNoCase(name);
    // A cached name ends the chain here, before the name check or any file access.
    if (const auto it = cache().byHash.find(hash); it != cache().byHash.end()) return it->second;

    CTexture* loaded = nullptr;
    if (nameAllowed(name)) {
        if (std::strchr(name, '.') != nullptr)
            loaded = loadFile(name, name, flags);
        else
            loaded = loadFile((std::string(name) + ".dds").c_str(), name, flags);

        const std::string target = redirection(name);
        if (!target.empty()) {
            // Entered before the loop test, so an uncached name redirecting to itself is found:
            // with A in the chain, target A matches and the answer is null.
            chain.push_back(hash);
            if (cached(target.c_str()) == nullptr) {
                if (std::find(chain.begin(), chain.end(), nameHashNoCase(target.c_str())) != chain.end()) {
                    consoleDebugLogf("texture %s: redirection loop at %s", printable(name).c_str(),
                                     printable(target.c_str()).c_str());
                    return nullptr;
                }
                // The chain holds one hash per redirection, so the eighth still passes and the
                // ninth stops with null.
                if (static_cast<int>(chain.size()) > kTextureRedirectMax) {
                    consoleDebugLogf("texture %s: more than %d redirections", printable(name).c_str(),
                                     kTextureRedirectMax);
                    return nullptr;
                }
            }
            // Passes true for noFallback, so a broken redirection gives null even to a caller that
            // accepts the fallback.
            return lookUp(target.c_str(), true, flags, chain);
        }
    }
    if (loaded != nullptr) return loaded;
    return noFallback ? nullptr : fallbackTexture();
}

}  // namespace

CTexture* getTexture(const char* name, bool noFallback, uint32_t flags) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    std::vector<uint32_t> chain;
    return lookUp(name, noFallback, flags, chain);
}

CTexture* loadTexture(const char* fileName, const char* cacheName, uint32_t flags) {
    // The file name is checked before the cache, so a refused one gives null even when the cache
    // name is known.
    if (fileName == nullptr || cacheName == nullptr || !nameAllowed(fileName)) return nullptr;
    if (CTexture* texture = cached(cacheName)) return texture;
    return loadFile(fileName, cacheName, flags);
}

renderer::TextureHandle createTexture(const void* data, size_t size, uint32_t flags, int* width, int* height) {
    // No record is made, so the caller has to keep the handle.
    return makeTexture(data, size, flags, width, height, "from memory");
}

void clearTextureCache() {
    // The map goes first because it points at the records. Pointers still held by callers dangle
    // afterwards and must be reset.
    cache().byHash.clear();
    cache().records.clear();
}

void resetTextureRef(CTexture*& ref) {
    ref = nullptr;
}

int textureCacheCount() {
    return static_cast<int>(cache().records.size());
}
