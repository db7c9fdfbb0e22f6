/*
 * Fills a keyword table in list order, so a match's index is its position there.
 */
#include "TavoEngine/core/tavoKeywordTable.h"

CKeywordTable::CKeywordTable(std::initializer_list<std::pair<const char*, int32_t>> names,
                             int32_t defaultValue)
    : defaultValue_(defaultValue) {
    pairs_.reserve(names.size());
    for (const auto& n : names) AddName(n.first, n.second);
}

CKeywordTable::Result CKeywordTable::Find(uint32_t hash) const {
    for (size_t i = 0; i < pairs_.size(); ++i)
        if (pairs_[i].hash == hash) return {pairs_[i].value, static_cast<int32_t>(i)};
    // Count() is no valid position, so an absent hash differs from an entry holding the default
    // value.
    return {defaultValue_, Count()};
}
