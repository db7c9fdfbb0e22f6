#pragma once
// Display texts of item names.
//
// `contentLookupEx` turns the name of an item, unit or bundle into the text
// the text panes show for it (a tagged rich-text reference); the
// customisation screens' "contentLookupEx" sub-command gives the same text
// to menu scripts.
//
// This is the customisation screens' stand-in until they are built: a name
// resolves to itself (cut to 63 characters, as the screens cut it), and a
// null or empty name to "NA", the screens' text for a name that names
// nothing.
//
// Main thread only.

#include <string>

constexpr size_t kContentNameLimit = 63;

void contentLookupEx(const char* itemText, std::string& result);
