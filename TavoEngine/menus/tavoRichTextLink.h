#pragma once
// A clicked reference of the rich-text layer.
//
// Rich text marks a clickable reference with an opener ("<." and one kind
// letter and ">"), the shown title, and the closer "<.>". When the player
// clicks one, the text layer hands the game object (its `OpenNamedLink`
// operation) what it knows of the reference: a numeric link kind, the
// reference's text and, for the invitation kinds, a key text.
//
// The text and the key come from whoever wrote the line, often another
// player: whoever handles a click treats both as untrusted input.
//
// Plain data; main thread only.

#include <string>

struct CRichTextLink {
    int         kind = 0;     // what the reference stands for (the game defines the numbers)
    std::string text;         // the reference's text
    std::string key;          // an invitation key, for the kinds that carry one
};
