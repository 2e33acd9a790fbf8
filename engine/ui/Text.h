#pragma once

// A text label: UTF-8 text in a TrueType font, aligned to one of nine anchors of its
// rectangle, wrapped at word boundaries, optionally shrunk to fit (best fit). Sizes are in
// canvas units; glyphs are rasterised at the on-screen pixel size so text stays sharp.
//
// A label with a key shows that key's text from the language table, and follows the language
// when it changes; SetText replaces it with a text of its own (a number). The player's text
// size scales the label up as far as its box allows: best fit first shrinks the text on one
// line, down to 70 % of its largest size (never below the minimum), and only then wraps it.

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/TextAnchor.h"

namespace engine {

class Font;

class Text : public Graphic, public ILayoutElement {
public:
    struct Line {
        std::vector<std::uint32_t> chars;
        float width = 0;
        bool brokenWord = false;  // ends inside a word of letters that was longer than the line
    };
    // The size and wrapping a label is drawn with in its current rectangle.
    struct Fit {
        int size = 0;
        bool wrap = true;
    };

    // The text shown: the key's text in the current language, else the text of its own.
    const std::string& GetText() const;
    void SetText(std::string value) { text = std::move(value), key.clear(); }
    void SetKey(std::string value) { key = std::move(value); }
    Font* GetFont() const;
    // The font size used after best fit (and text size), and the lines at that size, for the
    // current rectangle.
    int EffectiveFontSize() const { return EffectiveFit().size; }
    Fit EffectiveFit() const;
    std::vector<Line> Layout(int size, float maxWidth) const {
        return Layout(size, maxWidth, wrap);
    }
    std::vector<Line> Layout(int size, float maxWidth, bool wrapLines) const;
    // The lines as drawn now, and their height.
    std::vector<Line> EffectiveLines() const;
    float HeightOf(int size, size_t lines) const;

    void Populate(UIDrawContext& ctx) override;
    float PreferredWidth() const override;
    float PreferredHeight() const override;
    void Reflect(FieldVisitor& v) override;

    std::string text;
    std::string key;             // a key of the language table; when set it gives the text
    std::shared_ptr<Font> font;  // DejaVu Sans when not set
    int fontSize = 40;
    float lineSpacing = 1;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;  // false: lines run past the rectangle's sides
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;

    Text() { color = {0.196f, 0.196f, 0.196f, 1}; }

private:
    bool Fits(int size, const Rect& r, bool wrapLines) const;

    mutable std::string shown_, shownKey_;
    mutable unsigned shownVersion_ = 0;
};

}  // namespace engine
