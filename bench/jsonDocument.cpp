// JSON documents of a store answer: our reader building its document
// against nlohmann-json parsing the same text, in one run.
//
// The answer is generated once: a catalogue of 2,000 items with every
// member the store reads (names, flags, prices in five currencies, sale,
// popularity, dates), in the backend's compact form, with diamond packages,
// boosts and bundles beside them (about 600 KB).
//   BM_JsonDocumentOurs      jsonParseDocument of the whole answer, released
//   BM_JsonDocumentNlohmann  nlohmann::json::parse of the same text, destroyed
//   BM_JsonReadItemsOurs     built, then every item's name and USD price read
//   BM_JsonReadItemsNlohmann the same through nlohmann-json
// Bytes per second count the answer's bytes; the reader's standing is the
// first figure against the second. nlohmann-json copies and unescapes every
// string and keeps objects in std::map; our document keeps slices of the
// text and sorted member arrays.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "TavoEngine/net/tavoJson.h"

namespace {

constexpr int kItems = 2000;

// A small fixed generator: the answer is the same in every run.
struct CRandom {
    uint32_t state = 20261216u;
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

void addPrices(std::string& out, CRandom& r) {
    const int usd = 99 + r.Below(40) * 50;
    char buffer[192];
    std::snprintf(buffer, sizeof buffer,
                  "\"priceCash\":%d,\"priceCashGBP\":%d,\"priceCashEUR\":%d,\"priceCashRUB\":%d,\"priceCashBRL\":%d",
                  usd, usd * 8 / 10, usd * 9 / 10, usd * 75, usd * 5);
    out += buffer;
}

std::string storeAnswer() {
    const char* kinds[] = {"Pet", "Flair", "Part", "Skin", "Pilot", "Unit", "Emote", "Trail"};
    const char* specials[] = {"", "use", "noTrade", "use,noTrade", "open_Key3", "use,open_Key12"};
    CRandom r;
    std::string out = "{\"Items\":[";
    for (int i = 0; i < kItems; ++i) {
        char buffer[512];
        const char* kind = kinds[r.Below(8)];
        std::snprintf(buffer, sizeof buffer,
                      "%s{\"name\":\"%s_%s%04d\",\"tradable\":%d,\"special\":\"%s\",\"popular\":\"d%d.k%d\","
                      "\"added\":\"2026-%02d-%02d\",\"uscr\":%d,\"pricekudos\":%d,\"priceDiamonds\":%d,",
                      i ? "," : "", kind, i % 3 ? "Variant" : "Classic", i, r.Below(2), specials[r.Below(6)],
                      r.Below(20), r.Below(20), 1 + r.Below(12), 1 + r.Below(28), r.Below(5), 100 * r.Below(200),
                      10 * r.Below(100));
        out += buffer;
        addPrices(out, r);
        std::snprintf(buffer, sizeof buffer, ",\"trial\":%s,\"enabled\":%s,\"sale\":%d,\"count\":%d,\"state\":%d}",
                      r.Below(10) == 0 ? "true" : "false", r.Below(20) == 0 ? "false" : "true",
                      r.Below(4) == 0 ? 2500 : 0, r.Below(3), r.Below(4));
        out += buffer;
    }
    out += "],\"Diamonds\":[";
    const int packages[] = {100, 500, 1200, 2500, 6500, 14000};
    for (int i = 0; i < 6; ++i) {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "%s{\"quantity\":%d,\"price\":\"%d.99\",", i ? "," : "", packages[i],
                      packages[i] / 100);
        out += buffer;
        addPrices(out, r);
        out += "}";
    }
    out += "],\"Boosts\":[{\"boosttype\":\"kudos\",\"pricediamonds\":50,\"expirationmatches\":10,\"expirationdays\":0},"
           "{\"boosttype\":\"xp\",\"pricediamonds\":80,\"expirationmatches\":0,\"expirationdays\":3}],\"Bundles\":[";
    for (int i = 0; i < 24; ++i) {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer,
                      "%s{\"name\":\"Bundle%02d\",\"enabled\":true,\"rebuyable\":%s,\"prereq\":\"%s\","
                      "\"rewards\":\"Pet_Variant%04d,Flair_Classic%04d\",\"sale\":%d,",
                      i ? "," : "", i, i % 2 ? "true" : "false", i % 4 ? "" : "StarterPack", i * 7, i * 11,
                      i % 3 ? 0 : 1500);
        out += buffer;
        addPrices(out, r);
        out += "}";
    }
    return out + "]}";
}

const std::string& answer() {
    static const std::string text = storeAnswer();
    return text;
}

void BM_JsonDocumentOurs(benchmark::State& state) {
    jsonInitTables();
    const std::string& text = answer();
    for (auto _ : state) {
        CJsonRef doc;
        if (!jsonParseDocument(text.data(), text.size(), doc)) {
            state.SkipWithError(jsonLastError().c_str());
            break;
        }
        benchmark::DoNotOptimize(doc.Value());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_JsonDocumentNlohmann(benchmark::State& state) {
    const std::string& text = answer();
    for (auto _ : state) {
        nlohmann::json doc = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(doc.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_JsonReadItemsOurs(benchmark::State& state) {
    jsonInitTables();
    const std::string& text = answer();
    for (auto _ : state) {
        CJsonRef doc;
        jsonParseDocument(text.data(), text.size(), doc);
        const CJsonRef items = doc.Member("Items");
        int64_t sum = 0;
        size_t names = 0;
        for (int i = 0; i < items.Count(); ++i) {
            const CJsonRef item = items.Element(i);
            names += item.Member("name").AsString().size();
            sum += item.Member("priceCash").AsInt();
        }
        if (names == 0 || items.Count() != kItems) {
            state.SkipWithError("the items did not read back");
            break;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(answer().size()));
}

void BM_JsonReadItemsNlohmann(benchmark::State& state) {
    const std::string& text = answer();
    for (auto _ : state) {
        const nlohmann::json doc = nlohmann::json::parse(text);
        const nlohmann::json& items = doc.at("Items");
        int64_t sum = 0;
        size_t names = 0;
        for (const nlohmann::json& item : items) {
            names += item.at("name").get_ref<const std::string&>().size();
            sum += item.at("priceCash").get<int32_t>();
        }
        if (names == 0 || items.size() != kItems) {
            state.SkipWithError("the items did not read back");
            break;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

}  // namespace

BENCHMARK(BM_JsonDocumentOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonDocumentNlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonReadItemsOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonReadItemsNlohmann)->Unit(benchmark::kMillisecond);
