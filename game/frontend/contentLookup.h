#pragma once
// Rich-text references of item, unit and bundle names.
//
// The text panes show a name from the catalogues as a tagged reference:
// tag + title + "<.>". The title is the record's common name when it has
// one, else its name. Lookup order for a name (cut to 63 characters):
//
//   1. an unlock record of that exact name, tagged by its kind:
//        pilot "<.p>"   colour "<.c>"  craft "<.a>"  item "<.i>"
//        flair and pet "<.f>"          primary part "<.w>"
//        engine part "<.e>"            structural part "<.s>"
//        special part "<.S>"           core part "<.C>"   misc "<.m>"
//      a kind without a tag gives the bare title, without "<.>";
//   2. a unit type of that name or common name (`unitTypeByName`):
//      "<.u>" + title + "<.>";
//   3. the bundle names, no case, a '?' in the name matching any one
//      character: "BetaBundle" "<.b>Beta Bundle<.>", "PrimeBundle"
//      "<.b>Quorvel Prime<.>", "StarterPack" "<.b>Starter Pack<.>",
//      "BoosterPack" "<.b>Booster Pack<.>";
//   4. otherwise "NA", the text for a name that names nothing.
//
// The reference is built from the catalogues' own texts only: a name that
// names nothing never comes back, so a store or peer name looked up here
// cannot reach a console line or a pane through the result.
//
// `contentLookupEx` hands the reference to callers of other subsystems
// through the symbol "__LookupEx__" (stored there, then read back), the
// same way menu scripts see it; the customisation screens' "contentLookup"
// and "contentLookupEx" sub-commands (statSheets.h) give it to menu
// scripts.
//
// Main thread only.

#include <string>

constexpr size_t      kContentNameLimit   = 63;
constexpr const char* kLookupExSymbol     = "__LookupEx__";
constexpr const char* kContentNotFound    = "NA";

// The reference of a name (null reads as ""); "NA" when it names nothing.
std::string richTextReference(const char* name);
// The same through "__LookupEx__".
void        contentLookupEx(const char* itemText, std::string& result);
