/*
 * Keeps five lists of short-lived world texts. The two add functions either fold a new entry into
 * the first one close enough or append it, and draw nothing themselves. updateFloatingTexts then
 * raises, ages, draws and compacts each list in one pass, so an entry first appears with one step
 * of age already on it.
 */
#include "TavoEngine/gfx/tavoFloatingText.h"

#include <cstdio>
#include <cstdlib>

#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/world/tavoSession.h"

namespace {

constexpr float kPopSeconds  = 0.3f;    // the pop at the start
constexpr float kFadeSeconds = 0.3f;    // the fade at the end

std::vector<CFloatingText> g_lists[kFloatingTextLists];

struct Channel {
    Vec4  colour;
    float lifetime;
    float rise;
};

const Channel kChannels[kFloatingTextLists] = {
    {{1.0f, 1.0f, 1.0f, 1.0f}, 1.5f, 3.0f},
    {{0.9f, 0.2f, 0.2f, 1.0f}, 1.75f, 3.0618622f},
    {{1.0f, 0.8f, 0.0f, 1.0f}, 1.9f, 2.8f},
    {{0.2f, 0.9f, 0.2f, 1.0f}, 1.5f, 3.0f},
    {{1.0f, 1.0f, 1.0f, 1.0f}, 1.5f, 3.0f},
};

bool suspended() {
    return sessionDrawsNothing();
}

bool sameColour(const Vec4& a, const Vec4& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// The leading integer of a text (optional sign, digits); anything else
// reads as 0. Kept within 32 bits so that sums never overflow.
long long leadingInteger(const char* text) {
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > 2147483647LL) return 2147483647LL;
    if (value < -2147483648LL) return -2147483648LL;
    return value;
}

std::string signedSum(long long sum) {
    char buffer[32];
    // Zero reads "0" here, without a sign, whereas numberText gives "+0"; a negative sum brings
    // its own minus.
    std::snprintf(buffer, sizeof buffer, sum > 0 ? "+%lld" : "%lld", sum);
    return buffer;
}

// Rounded in float and printed without a fraction, so no value is out of
// range of a conversion.
std::string numberText(float value) {
    char buffer[64];
    // Rounds away from zero: 2.1 reads "+3" and -2.1 reads "-3".
    if (value >= 0.0f)
        // + 0.0 so that a value of -0 reads "+0".
        std::snprintf(buffer, sizeof buffer, "+%.0f", static_cast<double>(mCeil(value)) + 0.0);
    else
        std::snprintf(buffer, sizeof buffer, "%.0f", static_cast<double>(mFloor(value)));
    return buffer;
}

}  // namespace

void addFloatingText(int font, const Vec3& position, float scale, const Vec4& colour, float lifetime, float rise,
                     const char* text) {
    if (suspended() || text == nullptr) return;
    for (CFloatingText& old : g_lists[0]) {
        // Draw overwrites the stored alpha, so a text that has started to fade no longer matches a
        // colour passed with alpha 1 and is passed over.
        if (!sameColour(old.colour, colour)) continue;
        const Vec3 d = position - old.position;
        // Height counts for less than ground distance: texts directly above one another merge up
        // to about 3.7 apart, side by side only up to about 1.3.
        const float dz = 0.35f * d.z;
        if (d.x * d.x + d.y * d.y + dz * dz >= 1.7f) continue;
        const long long sum = leadingInteger(old.text.c_str()) + leadingInteger(text);
        old.text = signedSum(sum);
        return;
    }
    CFloatingText added;
    added.font     = font;
    added.text     = text;
    added.position = position;
    added.scale    = scale;
    added.colour   = colour;
    added.lifetime = lifetime;
    added.rise     = rise;
    g_lists[0].push_back(added);
}

void addFloatingNumber(int font, int channel, const Vec3& position, float value) {
    if (channel < 0 || channel >= kFloatingTextLists || suspended()) return;
    // Raised before the search because stored positions already include the 3.
    const Vec3 raised = {position.x, position.y, position.z + 3.0f};
    for (CFloatingText& old : g_lists[channel]) {
        if (!(old.age < 1.0f)) continue;
        const Vec3 d = raised - old.position;
        // A number rising at 3 per second is 1.5 higher after half a second; (0.4 x 1.5) squared
        // is 0.36, so a repeat on the same spot still merges.
        const float dz = 0.4f * d.z;
        if (d.x * d.x + d.y * d.y + dz * dz >= 1.5f) continue;
        // The unrounded sum is kept and rounded only for display, so 0.4 and 0.4 read "+1", not
        // "+2".
        old.value += value;
        old.text = numberText(old.value);
        return;
    }
    const Channel& c = kChannels[channel];
    CFloatingText added;
    added.font     = font;
    added.position = raised;
    added.scale    = 4.0f;
    added.colour   = c.colour;
    added.lifetime = c.lifetime;
    added.rise     = c.rise;
    added.value    = value;
    added.text     = numberText(value);
    g_lists[channel].push_back(added);
}

float CFloatingText::DrawnScale() const {
    if (!(age < kPopSeconds)) return scale;
    return scale + scale * mAbs(mSin(age / kPopSeconds * kPi));
}

void CFloatingText::Draw() {
    float alpha = 1.0f;
    // With a lifetime of 1.5, age 1.35 gives 0.15 / 0.3 = 0.5. A lifetime under 0.3 starts already
    // partly faded.
    if (age + kFadeSeconds >= lifetime) alpha = (lifetime - age) / kFadeSeconds;
    if (alpha < 0.0f) alpha = 0.0f;
    if (alpha > 1.0f) alpha = 1.0f;
    colour.w = alpha;
    queueWorldText(font, position, DrawnScale(), colour, text.c_str());
}

void updateFloatingTexts(float dt) {
    for (std::vector<CFloatingText>& list : g_lists) {
        size_t kept = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            CFloatingText& t = list[i];
            t.position.z += t.rise * dt;
            t.age += dt;
            if (!(t.age < t.lifetime)) continue;
            // Drawn before the move below, which may leave t's text emptied.
            t.Draw();
            if (kept != i) list[kept] = std::move(t);
            ++kept;
        }
        list.resize(kept);
    }
}

void clearFloatingTexts() {
    for (std::vector<CFloatingText>& list : g_lists) list.clear();
}

const std::vector<CFloatingText>& floatingTexts(int list) {
    // A lasting empty vector, so the reference returned for a bad index stays valid.
    static const std::vector<CFloatingText> none;
    return list >= 0 && list < kFloatingTextLists ? g_lists[list] : none;
}
