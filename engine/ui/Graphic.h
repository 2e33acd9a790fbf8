#pragma once

// Base of everything the UI draws (images, text). A graphic has a colour, may take taps
// (raycastTarget), and carries a tint that buttons cross-fade; what reaches the screen is
// colour x tint x the alpha of every CanvasGroup above it.

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/ui/Rect.h"
#include "engine/ui/UIMesh.h"

namespace engine {

class RectTransform;
class Texture;

// What one graphic adds to the frame: triangles and the texture they sample.
struct UIDrawContext {
    UIMesh* mesh = nullptr;
    float alpha = 1;        // product of the CanvasGroup alphas above
    float canvasScale = 1;  // screen pixels per canvas unit
    // Texture of the triangles added: none (white), a texture asset or a font atlas's.
    const Texture* texture = nullptr;
};

class Graphic : public Behaviour {
public:
    RectTransform* GetRectTransform() const;
    // The colour the graphic is drawn with before group alpha.
    Color DrawColor() const { return color * tint_; }
    Color CurrentTint() const { return tint_; }
    // Fades the tint to `target` over `duration` seconds (unscaled when ignoreTimeScale);
    // 0 jumps at once. Without useAlpha the tint keeps its alpha.
    void CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale, bool useAlpha);
    // Advances a running fade; the UI system calls it once per frame.
    void TickFade(float dt, float unscaledDt);
    bool IsFading() const { return fadeDuration_ > 0 && fadeTime_ < fadeDuration_; }

    // Adds the graphic's triangles (screen pixels) to the draw context.
    virtual void Populate(UIDrawContext& ctx);
    // Whether a tap at this point of the rectangle (own space) hits; the rectangle test has
    // passed already.
    virtual bool IsRaycastLocationValid(const Vector2& /*local*/) const { return true; }

    void Reflect(FieldVisitor& v) override;
    void OnDisable() override;

    Color color = Color::White();
    bool raycastTarget = true;

protected:
    // Corners of a rectangle of the own space in screen pixels.
    void AddRect(UIDrawContext& ctx, const Rect& local, const Rect& uv, const Color& c) const;
    Vector2 ToScreen(const Vector2& local) const;

private:
    Color tint_ = Color::White();
    Color fadeFrom_, fadeTo_;
    float fadeDuration_ = 0, fadeTime_ = 0;
    bool fadeUnscaled_ = true;
};

}  // namespace engine
