// The keys and typed characters of the focused menu item.
//
// The input layer hands a key press to the focused item's `OnKey` once the
// chat line has declined it, and a typed character to its `OnChar` once
// the chat line has. A key the item takes goes no further (no key
// binding sees it). While the menus ignore input (`uiIgnoreInputTime`)
// no key is taken. In this order:
//   Tab            cycles the focus (Shift: backwards) when the item has tab
//                  lines or `DefaultKeyboardControl`
//   Return,        queues the enter-key lines, else with
//   NumEnter       `DefaultKeyboardControl` the press lines; not taken while
//                  the chat line is open or with neither
//   paste          Control+V, Shift+Insert and the paste key: the clipboard's
//                  text (at most 256 bytes) is typed character by character,
//                  then the keyboard-edit line queued; Insert alone is no
//                  paste
//   slider keys    on a slider "-" and Left queue the focus-left lines, "="
//                  and Right the focus-right lines
//   editing keys   of a text field (`TextEditableMaxLen` above 0); every other
//                  key of a text field is taken without effect, so typing
//                  never reaches the key bindings. Escape drops the focus
//                  (focus id -3).
//
// A key held down repeats under the desktop's auto-repeat (`OnKeyRepeat`).
// A repeat is no new press: Tab, Return, paste, the slider keys and Escape
// do nothing again; only a text field's editing keys (Backspace, Delete,
// Left, Right, Home, End) act once more per repeat, as a user holding
// Backspace in a text box expects. A text field takes every repeat, so none
// reaches the key bindings; other items take none. Held letters repeat as
// typed characters (`OnChar`), which the desktop repeats by itself.
//
// Text fields. `RenderCB_Text` names the symbol that holds the text; editing
// reads it, changes it and writes it back, so scripts and draws see the
// text through the symbol (a missing symbol reads as empty and the first
// character creates it). The cursor (`textCursor`) counts the characters
// after it, so 0 is the end and typing appends. Backspace removes the
// character before the cursor, Delete the one after it, Left and Right move
// it, Home goes to the start and End to the end.
//
// A typed character passes the field's character rules (`acceptEditChar`:
// code fields take upper-case letters, the digits 2-7 and "-", turning
// lower case to upper case). Pasted text is read as UTF-8 and gives the
// same characters typing would (Latin-1; control characters, characters
// beyond Latin-1 and broken sequences are dropped), so a paste cannot put
// line breaks or stray bytes into a one-line field. At `TextEditableMaxLen`
// a character is taken but not added.
//
// After a character is added (and after Delete) the text filters run:
//   code formatting  (`TextEditableCode`) the "-" are taken out and one put
//                    in front of every fourth character, and after the
//                    text when it holds 4, 8 or 12 characters: "ABCD-EFGH-"
//   word masking     (`TextEditableProfanityFiltered`) every occurrence of
//                    one of the game's mask words, in any letter case, is
//                    overwritten: with "X" in an alphanumeric field, else
//                    with masking characters (`maskWord`)
//
// Lines are queued with no delay, target or flags. Main thread only.

#include <string>

#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/menus/tavoChatLine.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/menus/tavoGameUi.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/menus/tavoMenusPending.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

void queueLine(const std::string& line) {
    if (!line.empty())
        consoleQueue(line.c_str());
}

std::string fieldText(const CMenuItem* item) {
    std::string text;
    symGet(item->RenderCB_Text.c_str(), text);
    return text;
}

void storeFieldText(const CMenuItem* item, const std::string& text) {
    if (!item->RenderCB_Text.empty())
        symSetStr(item->RenderCB_Text.c_str(), text);
}

void formatCode(std::string& text) {
    std::string plain;
    for (char c : text)
        if (c != '-') plain.push_back(c);
    std::string out;
    for (size_t i = 0; i < plain.size(); ++i) {
        if (i > 0 && i % 4 == 0) out.push_back('-');
        out.push_back(plain[i]);
    }
    if (plain.size() == 4 || plain.size() == 8 || plain.size() == 12)
        out.push_back('-');
    text = std::move(out);
}

void maskWords(const CMenuItem* item, std::string& text) {
    const CGameAppBase* app = getGameApp();
    if (app == nullptr || text.empty())
        return;
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    const char mask = item->TextEditableAlphaNumeric ? 'X' : '\0';
    for (const std::string& word : app->GetChatMaskWords())
        maskWord(buffer.data(), word.c_str(), mask);
    text.assign(buffer.data(), text.size());
}

void applyTextFilters(const CMenuItem* item, std::string& text) {
    if (item->TextEditableCode)
        formatCode(text);
    if (item->TextEditableProfanityFiltered)
        maskWords(item, text);
}

int clampCursor(int k, size_t length) {
    const int n = static_cast<int>(length);
    return k < 0 ? 0 : (k > n ? n : k);
}

bool isEditingKey(int code) {
    switch (code) {
    case kKeyBackspace:
    case kKeyDelete:
    case kKeyLeft:
    case kKeyRight:
    case kKeyHome:
    case kKeyEnd:
        return true;
    default:
        return false;
    }
}

bool isPasteKey(int code, uint32_t modifiers) {
    return (code == kKeyA + ('V' - 'A') && (modifiers & kModifierControl) != 0) ||
           code == kKeyPaste ||
           (code == kKeyInsert && (modifiers & kModifierShift) != 0);
}

}  // namespace

bool CMenuItem::TypeChar(uint8_t character) {
    if (!isTypableCharacter(character))
        return false;
    std::string text = fieldText(this);
    char c = static_cast<char>(character);
    if (!acceptEditChar(this, c, text))
        return false;
    const int length = static_cast<int>(text.size());
    if (length >= TextEditableMaxLen)
        return true;
    if (textCursor > 0) {
        textCursor = clampCursor(textCursor, text.size());
        text.insert(text.begin() + (length - textCursor), c);
    } else {
        text.push_back(c);
    }
    applyTextFilters(this, text);
    // A code field's regrouping may drop a stray "-": the cursor stays
    // within the text.
    textCursor = clampCursor(textCursor, text.size());
    storeFieldText(this, text);
    return true;
}

bool CMenuItem::OnChar(uint8_t character) {
    if (TextEditableMaxLen <= 0 || !TypeChar(character))
        return false;
    queueLine(CommandOnKeyboardEdit);
    return true;
}

bool CMenuItem::OnKey(int code, uint32_t modifiers) {
    if (uiIgnoreInputTime() > 0.0f)
        return false;

    if (code == kKeyTab) {
        if (CommandTabCycle.empty() && CommandTabCycleRev.empty() && !DefaultKeyboardControl)
            return false;
        tabCycle(this, (modifiers & kModifierShift) != 0);
        return true;
    }

    if (code == kKeyReturn || code == kKeyNumEnter) {
        if (chatLineIsOpen())
            return false;
        if (!CommandEnterKey.empty()) {
            queueCommandList(CommandEnterKey);
            return true;
        }
        if (DefaultKeyboardControl && !CommandPress.empty()) {
            queueCommandList(CommandPress);
            return true;
        }
        return false;
    }

    if (isPasteKey(code, modifiers)) {
        std::string pasted;
        if (clipboardGetText(pasted)) {
            if (pasted.size() > kClipboardReadMax)
                pasted.resize(kClipboardReadMax);
            for (char c : typableLatin1FromUtf8(pasted.data(), pasted.size()))
                TypeChar(static_cast<uint8_t>(c));
        }
        queueLine(CommandOnKeyboardEdit);
        return true;
    }

    if (IsSliderControl) {
        const bool left = code == kKeyMinus || code == kKeyLeft;
        const bool right = code == kKeyEquals || code == kKeyRight;
        if (left || right) {
            if (chatLineIsOpen())
                return false;
            queueCommandList(left ? CommandFocusLeft : CommandFocusRight);
            return true;
        }
    }

    if (TextEditableMaxLen <= 0)
        return false;
    if (code == kKeyEscape) {
        setFocusId(-3);
        return true;
    }
    EditKey(code);
    return true;
}

bool CMenuItem::OnKeyRepeat(int code) {
    if (uiIgnoreInputTime() > 0.0f || TextEditableMaxLen <= 0)
        return false;
    if (isEditingKey(code))
        EditKey(code);
    return true;
}

void CMenuItem::EditKey(int code) {
    std::string text = fieldText(this);
    const size_t length = text.size();
    int& k = textCursor;
    switch (code) {
    case kKeyBackspace:
        if (text.empty() || RenderCB_Text.empty())
            break;
        if (k > 0) {
            k = clampCursor(k, length);
            if (static_cast<size_t>(k) < length) {
                text.erase(length - 1 - k, 1);
                k = clampCursor(k, text.size());
            }
        } else {
            text.pop_back();
        }
        storeFieldText(this, text);
        queueLine(CommandOnKeyboardEdit);
        break;
    case kKeyLeft:
        k = clampCursor(k + 1, length);
        break;
    case kKeyRight:
        k = clampCursor(clampCursor(k, length) - 1, length);
        break;
    case kKeyDelete:
        if (text.empty() || k <= 0)
            break;
        k = clampCursor(k, length);
        text.erase(length - k, 1);
        applyTextFilters(this, text);
        k = clampCursor(k - 1, text.size());
        storeFieldText(this, text);
        queueLine(CommandOnKeyboardEdit);
        break;
    case kKeyHome:
        k = static_cast<int>(length);
        break;
    case kKeyEnd:
        k = 0;
        break;
    default:
        break;
    }
}
