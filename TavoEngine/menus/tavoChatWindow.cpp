#include "TavoEngine/menus/tavoChatWindow.h"

namespace {

std::vector<CChatWindowLine>& lines() {
    static std::vector<CChatWindowLine> kept;
    return kept;
}

}  // namespace

void formatChatLine(const char* text, int lineType, uint32_t tick) {
    lines().push_back({text != nullptr ? text : "", lineType, tick});
}

const std::vector<CChatWindowLine>& chatWindowLines() {
    return lines();
}

void chatWindowResetForTest() {
    lines().clear();
}
