#pragma once
// Chat services of the game: masking, reference tags, reference clicks and
// the player's own slash commands.
//
// The chat and message windows ask the game object for three services
// (gameApp.h delegates them here):
//
// Decoration of every received chat line (slot 102), in this order:
//   1. strip: every reference opener ("<." + one character + ">") and
//      closer ("<.>") in the line is removed, including tags that only
//      form once an inner one is gone ("<.<.u>u>"). A line comes from
//      another player, and only the game may say what is a reference;
//   2. mask (only while the bad-language filter toggle is on): every
//      case-insensitive occurrence of each word of the word-mask list, in
//      list order, is overwritten with masking characters (`maskWord`; the
//      whole line, however long);
//   3. tag: from the start position (0; with skip sender just after the
//      first ':' among the first 32 characters, or 32 / the end of the text
//      when there is none, so a sender's name is never tagged), every row of
//      the reference table in table order looks for its title (exact case
//      for exact-case rows, otherwise case-insensitive with '?' matching any
//      character). An occurrence is wrapped in an opener of the row's kind
//      and a closer only when it stands alone: before it the start of the
//      text, a word separator, or a '>' that does not end an opener; after
//      it the end of the text, a word separator, or a '<' not followed by
//      '.'. At most 32 occurrences of one title are looked at, and a tag
//      that would make the line longer than 1023 characters is left out.
//
// The reference table: about 190 rows of (title, kind letter, exact-case
// flag) built into the program, in a fixed order: 'a' crafts, 'b' store
// bundles, 'f' flair and pets, 'i' items, 'm' other store goods, 'p'
// pilots, 'u' units, 'x' pages. No title stands as a whole word inside
// another title, so tags never nest.
//
// Reference clicks (slot 101), by link kind (`ChatLinkKind`): the catalogue
// kinds 10-21 look the text up (units by unit-type name, the others in the
// unlock catalogue) and queue the entry's own click command, or set
// "RefClickItem" to the entry's name and queue "menucmd
// InspectOrUnlockFromRefClick <catalogue> RefClickItem"; a missing entry
// does nothing. Link texts come from other players, so:
//   22  opens the address with the browser layer (never a console line),
//       and only an http or https address of one of the game's own sites
//       (`isAllowedChatLinkAddress`);
//   23  the text (63 characters, blanks made '_') names a menucmd script
//       "NamedLink_<text>" only when it is a plain name (letters, digits,
//       '_');
//   24, 25  post the invitation key to the backend ("partylink",
//       "gamelink"), percent-encoded so it stays one form value; the key is
//       a secret and is never logged or shown;
//   26  "menuCmd UI_Nav_<text>" for a plain name of at least 3 characters;
//   28, 54  store promotions chosen by fixed texts; 29, 30 the friend
//       dialog for the last word of the text (a direct call).
//
// Typed lines (slot 109), in order: a line holding a word of the word-mask
// list is refused whatever the filter toggle says ("gamemsg log Profanity
// will get you nowhere."); then "/replay <name>", "/timedemo <name>",
// "/gospectate", "/popular" and "/help"; anything else is echoed as "Inner
// Dialog". A replay starts only with no game-server connection, no match
// running, not queued for match making and no match-making connection
// being set up, and only for a plain replay name (`replayIsSafeName`,
// replayStream.h: letters, digits and "_-.", no ".."; so no folders and one
// token of the "loadmap" line); "last" plays the memory copy of the last
// game when it holds one. "/popular" looks each store name up with one
// quoted token on a line that is not expanded, so names from the store
// never become console syntax; a name that cannot be one such token is
// skipped, and a looked-up text holding '$', '#' or '"' is not shown.
//
// The lobby chat (the game object's `SendLobbyChat`): the text, cut to 140
// characters, goes to the backend's chat channel of the match-making group
// ("mm", menus/tavoChatLine.h) by direct call, never as a console line; a
// text holding a word of the word-mask list is refused whatever the filter
// toggle says ("gamemsg log Profanity will get you nowhere.") and nothing
// is sent. A null or empty text sends nothing.
//
// Queued lines are cut to 255 characters (a "loadmap" line that would not
// fit is refused instead, so a name is never cut into another name).
//
// Main thread only.

#include <cstddef>
#include <string>
#include <vector>

struct CRichTextLink;

constexpr size_t kChatDecorateLimit   = 1023;   // a decorated line never grows past this
constexpr size_t kChatSenderScan      = 32;     // where skip sender looks for the ':'
constexpr int    kChatTagsPerTitle    = 32;     // occurrences of one title looked at
constexpr size_t kChatCommandLimit    = 255;    // queued lines are cut to this
constexpr size_t kNamedLinkLength     = 63;     // kind 23 reads this much of the text
constexpr size_t kNavLinkMinLength    = 3;      // kind 26 needs at least this much
constexpr const char* kRefClickSymbol = "RefClickItem";
constexpr const char* kPopularSymbol  = "_Pop_";
constexpr const char* kLastReplayMap  = "replay999_last__";

// Queued answers of the typed-line commands.
constexpr const char* kProfanityLine      = "gamemsg log Profanity will get you nowhere.";
constexpr const char* kNoReplayLine       = "gamemsg log Can't start a replay now.";
constexpr const char* kNoTimedemoLine     = "gamemsg log Can't start a timedemo now.";
constexpr const char* kBadReplayNameLine  = "gamemsg log That is not a replay name.";
constexpr const char* kSpectateLine       = "menucmd OnSpectatorModeGo";
constexpr const char* kPopularDiamondLine = "gamemsg log <W>Most Popular Diamond Unlocks:</>";
constexpr const char* kPopularKudosLine   = "gamemsg log <W>Most Popular Kudos Unlocks:</>";

enum ChatLinkKind : int {
    kLinkUnit           = 10,
    kLinkCraft          = 11,
    kLinkPilot          = 12,
    kLinkItem           = 13,
    kLinkFlair          = 14,   // a pet when there is no flair of that name
    kLinkColor          = 15,
    kLinkMisc           = 16,
    kLinkPartPrimary    = 17,
    kLinkPartStructural = 18,
    kLinkPartEngine     = 19,
    kLinkPartSpecial    = 20,
    kLinkPartCore       = 21,
    kLinkWeb            = 22,
    kLinkNamed          = 23,
    kLinkParty          = 24,
    kLinkGame           = 25,
    kLinkNav            = 26,
    kLinkPromo          = 28,
    kLinkFriend         = 29,
    kLinkFriendToo      = 30,
    kLinkBadge          = 54,
};

// One row of the reference table.
struct SChatReference {
    const char* title;
    char        kind;        // 'a', 'b', 'f', 'i', 'm', 'p', 'u' or 'x'
    bool        exactCase;   // matches only with the same letter case
};

const SChatReference* chatReferenceTable();
size_t                chatReferenceCount();

// Decoration, step by step, and whole.
void   stripChatReferenceTags(std::string& text);
void   maskChatWords(std::string& text, const std::vector<std::string>& words);
size_t chatDecorationStart(const std::string& text, bool skipSender);
void   tagChatReferences(std::string& text, size_t start);
void   decorateChatText(std::string& text, bool skipSender, bool filterOn,
                        const std::vector<std::string>& maskWords);

// A word of the list occurs in the line (case-insensitive, '?' any character).
bool   chatHasMaskWord(const char* line, const std::vector<std::string>& maskWords);

// Reference clicks.
bool        isAllowedChatLinkAddress(const char* address);   // http(s) on the game's own sites
bool        isPlainLinkName(const std::string& name);        // letters, digits, '_'; not empty
void        openChatReference(const CRichTextLink& link);

// Typed lines.
bool   replayStartAllowed();                  // no connection, match or match making under way
void   handleChatCommand(const char* line, const std::vector<std::string>& maskWords);
void   sendLobbyChat(const char* text, const std::vector<std::string>& maskWords);
