/*
 * Breaks a label's text into lines, searches for the font size its rectangle can hold, and emits a
 * textured quad for each visible glyph. Populate drives the work: GetText resolves the key,
 * EffectiveFit picks size and wrapping by trying Layout at several sizes through Fits, and a last
 * Layout gives the lines to draw. Measuring and drawing must add up the same advances and kerning,
 * or aligned lines drift. Only the looked-up text is cached; size and lines are worked out again
 * on each call.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Reflection.h"
#include "engine/render/Texture.h"
#include "engine/ui/Font.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextTable.h"

namespace engine {

namespace {

// Scripts written without spaces, where a line may break between any two characters.
bool BreaksAnywhere(std::uint32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFF00 && cp <= 0xFFEF);
}

// The largest size in [lo, hi] that passes, or none (lo - 1); fits is monotonic in the size.
template <class Pred>
int LargestPassing(int lo, int hi, Pred fits) {
    // A failing lo ends the search at once, so callers recognise failure by a result below lo.
    if (lo > hi || !fits(lo)) return lo - 1;
    if (fits(hi)) return hi;
    // From here lo passes and hi fails, and each halving keeps that. With 28 to 40 and 33 the
    // largest that fits, 34 fails, 31, 32 and 33 pass, and 33 is returned.
    while (hi - lo > 1) {
        int mid = (lo + hi) / 2;
        (fits(mid) ? lo : hi) = mid;
    }
    return lo;
}

// Best fit tries one line down to this share of the largest size before it wraps.
constexpr float kShrinkBeforeWrap = 0.7f;

}  // namespace

Font* Text::GetFont() const {
    return font ? font.get() : Font::Default().get();
}

const std::string& Text::GetText() const {
    if (key.empty()) return text;
    TextTable* table = TextTable::Current();
    const unsigned version = table ? table->Version() : 0;
    // The table is asked again only when its version or the key has changed since the last lookup.
    // Without a table the key itself is shown.
    if (version != shownVersion_ || shownKey_ != key) {
        shown_ = table ? table->Get(key) : key;
        shownKey_ = key;
        shownVersion_ = version;
    }
    return shown_;
}

std::vector<Text::Line> Text::Layout(int size, float maxWidth, bool wrapLines) const {
    std::vector<Line> lines;
    Font* f = GetFont();
    if (!f) return lines;
    const bool wrap = wrapLines;
    auto cps = DecodeUtf8(GetText());
    float fs = static_cast<float>(size);
    Line line;
    size_t lastSpace = std::string::npos;  // index in line.chars of the last space
    auto widthOf = [&](const std::vector<std::uint32_t>& chars, size_t n) {
        float w = 0;
        for (size_t i = 0; i < n; ++i) {
            w += f->Advance(chars[i], fs);
            if (i + 1 < n) w += f->Kerning(chars[i], chars[i + 1], fs);
        }
        return w;
    };
    // Trailing spaces go before the width is taken, so they don't shift centred or right-aligned
    // lines. The line and lastSpace are reset together, since the index belongs to the finished
    // line.
    auto finish = [&](Line& l) {
        while (!l.chars.empty() && l.chars.back() == ' ') l.chars.pop_back();
        l.width = widthOf(l.chars, l.chars.size());
        lines.push_back(std::move(l));
        l = Line{};
        lastSpace = std::string::npos;
    };
    for (std::uint32_t cp : cps) {
        if (cp == '\r') continue;
        if (cp == '\n') {
            finish(line);
            continue;
        }
        // The first line keeps its leading spaces; a line after an explicit newline loses them too
        // when wrapping.
        if (cp == ' ' && line.chars.empty() && !lines.empty() && wrap)
            continue;  // no leading space after a wrap
        line.chars.push_back(cp);
        if (cp == ' ') lastSpace = line.chars.size() - 1;
        // A lone character stays even when wider than the line. That way each line holds something
        // and the split below always leaves a character behind.
        if (!wrap || line.chars.size() < 2 ||
            widthOf(line.chars, line.chars.size()) <= maxWidth + 0.01f)
            continue;
        // Too long: break after the last space, or inside a word longer than the line.
        Line rest;
        // If the "d" of "ab cd" overflows, lastSpace is 2: "ab" is finished, the space is dropped
        // and "cd" starts the next line.
        if (lastSpace != std::string::npos) {
            rest.chars.assign(line.chars.begin() + static_cast<long>(lastSpace) + 1,
                              line.chars.end());
            line.chars.resize(lastSpace);
        } else {
            rest.chars.push_back(line.chars.back());
            line.chars.pop_back();
            line.brokenWord =
                !BreaksAnywhere(rest.chars.front()) && !BreaksAnywhere(line.chars.back());
        }
        finish(line);
        line = std::move(rest);
        for (size_t i = 0; i < line.chars.size(); ++i)
            if (line.chars[i] == ' ') lastSpace = i;
    }
    // Even an empty text gives one line, and a trailing newline adds an empty last one, which
    // counts towards the height.
    finish(line);
    return lines;
}

float Text::HeightOf(int size, size_t lines) const {
    Font* f = GetFont();
    return f ? f->LineHeight(static_cast<float>(size)) * lineSpacing * static_cast<float>(lines)
             : 0;
}

bool Text::Fits(int size, const Rect& r, bool wrapLines) const {
    auto lines = Layout(size, r.width, wrapLines);
    // The 0.01 absorbs float rounding. A broken word fails the size even though its pieces are
    // narrow enough, which makes the search prefer smaller type to a split word.
    if (HeightOf(size, lines.size()) > r.height + 0.01f) return false;
    for (const Line& l : lines)
        if (l.width > r.width + 0.01f || l.brokenWord) return false;
    return true;
}

Text::Fit Text::EffectiveFit() const {
    TextTable* table = TextTable::Current();
    const float scale = table ? table->TextScale() : 1.f;
    RectTransform* rt = GetRectTransform();
    const bool measurable = rt && GetFont();
    if (!resizeTextForBestFit) {
        // A fixed size grows with the player's text size only as far as its box allows.
        const int grown = static_cast<int>(std::lround(static_cast<float>(fontSize) * scale));
        // Without a rectangle or a font nothing can be measured, so the authored size stands.
        if (grown <= fontSize || !measurable) return {fontSize, wrap};
        const Rect r = rt->GetRect();
        const int size = LargestPassing(fontSize, grown, [&](int s) { return Fits(s, r, wrap); });
        // When even fontSize doesn't fit, the search gives fontSize - 1; max restores the authored
        // size, so a fixed label never shrinks.
        return {std::max(fontSize, size), wrap};
    }
    const int lo = std::max(1, resizeTextMinSize);
    // The minimum wins over a smaller maximum, so the range is never empty. Only the upper end
    // grows with the text scale.
    const int hi =
        std::max(lo, static_cast<int>(std::lround(static_cast<float>(resizeTextMaxSize) * scale)));
    if (!measurable) return {hi, wrap};
    const Rect r = rt->GetRect();
    // For sizes 10 to 40 the one-line search runs from 28 to 40; a minimum of 30 would raise its
    // start to 30.
    const int floor = std::max(lo, static_cast<int>(std::ceil(hi * kShrinkBeforeWrap)));
    const int oneLine = LargestPassing(floor, hi, [&](int s) { return Fits(s, r, false); });
    if (oneLine >= floor) return {oneLine, false};
    if (!wrap) return {lo, false};
    const int wrapped = LargestPassing(lo, hi, [&](int s) { return Fits(s, r, true); });
    // A character of a language written without spaces left alone on the last line ("購 / 入")
    // reads worse than smaller type on one line, when one line fits at all.
    const auto lines = Layout(std::max(lo, wrapped), r.width, true);
    if (lines.size() > 1 && lines.back().chars.size() == 1 &&
        BreaksAnywhere(lines.back().chars.front())) {
        // The sizes below the one-line floor are tried only now. If none passes, the wrapped
        // result stands, lone character included.
        const int small = LargestPassing(lo, floor, [&](int s) { return Fits(s, r, false); });
        if (small >= lo) return {small, false};
    }
    // When no wrapped size fits either, the minimum is used and the text may run past the box.
    return {std::max(lo, wrapped), true};
}

std::vector<Text::Line> Text::EffectiveLines() const {
    RectTransform* rt = GetRectTransform();
    if (!rt) return {};
    const Fit fit = EffectiveFit();
    return Layout(fit.size, rt->GetRect().width, fit.wrap);
}

void Text::Populate(UIDrawContext& ctx) {
    RectTransform* rt = GetRectTransform();
    Font* f = GetFont();
    if (!rt || !f || GetText().empty()) return;
    Rect r = rt->GetRect();
    const Fit fit = EffectiveFit();
    const int size = fit.size;
    float fs = static_cast<float>(size);
    auto lines = Layout(size, r.width, fit.wrap);
    float lineHeight = f->LineHeight(fs) * lineSpacing;
    float textHeight = lineHeight * static_cast<float>(lines.size());
    // A text 40 high in a box 100 high starts 30 below the top when aligned to the middle. A text
    // higher than its box makes the difference negative and spills equally above and below.
    float top = r.yMax() - (r.height - textHeight) * AnchorFractionFromTop(alignment);
    // Glyphs come from the atlas of the on-screen pixel size; ratio turns atlas pixels back
    // into canvas units.
    int pixelSize = std::max(1, static_cast<int>(std::lround(fs * ctx.canvasScale)));
    float ratio = fs / static_cast<float>(pixelSize);
    FontAtlas& atlas = f->Atlas(pixelSize);
    // All glyphs are requested before the atlas size is read, so the texture coordinates below are
    // scaled by the size the atlas has once it holds the whole text.
    for (const Line& line : lines)
        for (std::uint32_t cp : line.chars) atlas.Glyph(f->HasGlyph(cp) ? cp : 0xFFFD);
    Color c = DrawColor();
    c.a *= ctx.alpha;
    const float inv = 1.f / static_cast<float>(atlas.Size());
    // Line spacing beyond the font's own height is split evenly above and below each line, which
    // keeps a single line centred in its band.
    float baseline = top - f->Ascent(fs) - (lineHeight - f->LineHeight(fs)) * 0.5f;
    for (const Line& line : lines) {
        float pen = r.xMin() + (r.width - line.width) * AnchorFractionX(alignment);
        for (size_t i = 0; i < line.chars.size(); ++i) {
            std::uint32_t cp = line.chars[i];
            const GlyphInfo& g = atlas.Glyph(f->HasGlyph(cp) ? cp : 0xFFFD);
            if (g.valid && g.width > 0) {
                Rect quad{pen + g.offsetX * ratio, baseline - (g.offsetY + g.height) * ratio,
                          g.width * ratio, g.height * ratio};
                // The negative height flips the glyph: its bottom row in the atlas, at y + height,
                // goes with the lower edge of the quad.
                Rect uv{g.x * inv, (g.y + g.height) * inv, g.width * inv, -g.height * inv};
                AddRect(ctx, quad, uv, c);
            }
            // The advance is that of the original character even when the replacement glyph is
            // drawn, because Layout measured the line that way. Spaces move the pen without a
            // quad.
            pen += f->Advance(cp, fs);
            if (i + 1 < line.chars.size()) pen += f->Kerning(cp, line.chars[i + 1], fs);
        }
        baseline -= lineHeight;
    }
    ctx.texture = atlas.GetTexture().get();
}

// With wrapping off, only explicit newlines split the text, and the widest line counts. Rounding
// up keeps the box from being a fraction too narrow.
float Text::PreferredWidth() const {
    float w = 0;
    Font* f = GetFont();
    if (!f) return 0;
    for (const Line& l : Layout(fontSize, 1e9f, false)) w = std::max(w, l.width);
    return std::ceil(w);
}

// Depends on the rectangle's current width when the label wraps, so the width has to be settled
// before this is asked.
float Text::PreferredHeight() const {
    Font* f = GetFont();
    RectTransform* rt = GetRectTransform();
    if (!f || !rt) return 0;
    auto lines = Layout(fontSize, rt->GetRect().width);
    return std::ceil(f->LineHeight(static_cast<float>(fontSize)) * lineSpacing *
                     static_cast<float>(lines.size()));
}

void Text::Reflect(FieldVisitor& v) {
    Graphic::Reflect(v);
    v("text", text);
    v("key", key);
    v("font", font);
    v("fontSize", fontSize);
    v("lineSpacing", lineSpacing);
    v("alignment", alignment);
    v("wrap", wrap);
    v("resizeTextForBestFit", resizeTextForBestFit);
    v("resizeTextMinSize", resizeTextMinSize);
    v("resizeTextMaxSize", resizeTextMaxSize);
}

TIPTOE_COMPONENT(Text);

}  // namespace engine
