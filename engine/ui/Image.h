#pragma once

// A picture in the interface: a sprite (or plain colour without one), drawn whole or filled in
// part (a progress bar, a countdown ring).

#include <memory>
#include "engine/core/Reflection.h"

#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutElement.h"

namespace engine {

class Sprite;

class Image : public Graphic, public ILayoutElement {
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };

    // The rectangle actually covered (own space), after preserveAspect.
    Rect DrawnRect() const;
    // Native size of the sprite in pixels, (0, 0) without one.
    Vector2 SpriteSize() const;
    void SetNativeSize();

    void Populate(UIDrawContext& ctx) override;
    float PreferredWidth() const override { return SpriteSize().x; }
    float PreferredHeight() const override { return SpriteSize().y; }
    void Reflect(FieldVisitor& v) override;

    std::shared_ptr<Sprite> sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right,
    // 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;
    float fillAmount = 1;
    bool preserveAspect = false;

private:
    Rect SpriteUV() const;
    void PopulateRadial(UIDrawContext& ctx, const Rect& r, const Rect& uv, const Color& c) const;
};

}  // namespace engine

TIPTOE_ENUM(engine::Image::Type, {"Simple", 0}, {"Filled", 1})
TIPTOE_ENUM(engine::Image::FillMethod, {"Horizontal", 0}, {"Vertical", 1}, {"Radial360", 2})
