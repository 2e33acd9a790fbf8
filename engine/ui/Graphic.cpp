/*
 * Supplies the drawing and tint fading that UI graphics share, together with the mesh helpers that
 * index their triangles. A fade is registered with the UI system and advanced by ticks, and the
 * tint it leaves multiplies the colour at drawing time. Geometry goes from local rectangles
 * through the world matrix into the frame's mesh.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace engine {

RectTransform* Graphic::GetRectTransform() const {
    return GetComponent<RectTransform>();
}

void Graphic::CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale,
                             bool useAlpha) {
    Color to = target;
    if (!useAlpha) to.a = tint_.a;
    if (duration <= 0) {
        tint_ = to;
        fadeDuration_ = 0;
        return;
    }
    // Starting from the current tint lets a new fade interrupt a running one without a jump.
    fadeFrom_ = tint_;
    fadeTo_ = to;
    fadeDuration_ = duration;
    fadeTime_ = 0;
    fadeUnscaled_ = ignoreTimeScale;
    if (Runtime* rt = Runtime::Current()) rt->Get<UISystem>().AddFading(this);
}

void Graphic::TickFade(float dt, float unscaledDt) {
    if (!IsFading()) return;
    fadeTime_ += fadeUnscaled_ ? unscaledDt : dt;
    tint_ = Color::Lerp(fadeFrom_, fadeTo_, fadeTime_ / fadeDuration_);
    // A zero duration is what marks the fade as finished; IsFading also tests it first, which
    // keeps the division above from running with zero.
    if (fadeTime_ >= fadeDuration_) fadeDuration_ = 0;
}

void Graphic::OnDisable() {
    // A fade cut short lands on its target, so a graphic shown again looks settled.
    if (IsFading()) tint_ = fadeTo_, fadeDuration_ = 0;
}

Vector2 Graphic::ToScreen(const Vector2& local) const {
    glm::vec4 w = GetTransform()->LocalToWorldMatrix() * glm::vec4(local.x, local.y, 0, 1);
    return {w.x, w.y};
}

void Graphic::AddRect(UIDrawContext& ctx, const Rect& r, const Rect& uv, const Color& c) const {
    // Corners run bottom-left, top-left, top-right, bottom-right, the outline order AddQuad splits
    // along its diagonal. Each is transformed separately, so rotated rectangles come out right.
    const UIVertex q[4] = {
        {ToScreen({r.xMin(), r.yMin()}), {uv.xMin(), uv.yMin()}, c},
        {ToScreen({r.xMin(), r.yMax()}), {uv.xMin(), uv.yMax()}, c},
        {ToScreen({r.xMax(), r.yMax()}), {uv.xMax(), uv.yMax()}, c},
        {ToScreen({r.xMax(), r.yMin()}), {uv.xMax(), uv.yMin()}, c},
    };
    ctx.mesh->AddQuad(q);
}

void Graphic::Populate(UIDrawContext& ctx) {
    RectTransform* rt = GetRectTransform();
    if (!rt) return;
    Color c = DrawColor();
    c.a *= ctx.alpha;
    AddRect(ctx, rt->GetRect(), {0, 0, 1, 1}, c);
}

void Graphic::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("color", color);
    v("raycastTarget", raycastTarget);
}

void UIMesh::AddQuad(const UIVertex (&c)[4]) {
    // Taken before the insertion: with 8 vertices present, the triangles are 8, 9, 10 and 8, 10,
    // 11.
    auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.insert(vertices.end(), c, c + 4);
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// The centre is at first and count rim vertices must follow it. A count of 4 makes three
// triangles, the last using first + 4.
void UIMesh::AddFan(std::uint32_t first, std::uint32_t count) {
    for (std::uint32_t i = 1; i < count; ++i)
        indices.insert(indices.end(), {first, first + i, first + i + 1});
}

}  // namespace engine
