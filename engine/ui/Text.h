#pragma once

// A text label: UTF-8 text in a TrueType font, aligned to one of nine anchors of its
// rectangle, wrapped at word boundaries, optionally shrunk to fit (best fit). Sizes are in
// canvas units; glyphs are rasterised at the on-screen pixel size so text stays sharp.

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
    };

    const std::string& GetText() const { return text; }
    void SetText(std::string value) { text = std::move(value); }
    Font* GetFont() const;
    // The font size used after best fit, and the lines at that size, for the current rectangle.
    int EffectiveFontSize() const;
    std::vector<Line> Layout(int size, float maxWidth) const;

    void Populate(UIDrawContext& ctx) override;
    float PreferredWidth() const override;
    float PreferredHeight() const override;
    void Reflect(FieldVisitor& v) override;

    std::string text;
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
    bool Fits(int size, const Rect& r) const;
};

}  // namespace engine
