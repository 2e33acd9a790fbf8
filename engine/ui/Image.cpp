/*
 * Draws a sprite, or plain colour, as a whole rectangle, a cut-off strip or a radial sweep.
 * Populate picks the texture and final colour, fits the rectangle to the sprite's aspect if asked,
 * and then cuts positions and texture coordinates by the same fraction, so a partial fill reveals
 * the picture rather than squeezing it. Radial fills build a fan; the others add one quad.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Reflection.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"

namespace engine {

Vector2 Image::SpriteSize() const {
    if (!sprite) return {0, 0};
    return {sprite->Width(), sprite->Height()};
}

// Sprites count rows from the top of the image; our rectangles count up from the bottom.
Rect Image::SpriteUV() const {
    // The negative height flips v: the bottom edge samples v = 1 and the top edge v = 0.
    if (!sprite || !sprite->texture) return {0, 1, 1, -1};
    glm::vec4 u = sprite->UvRect();
    return {u.x, u.w, u.z - u.x, u.y - u.w};
}

void Image::SetNativeSize() {
    if (RectTransform* rt = GetRectTransform(); rt && sprite) rt->SetSizeDelta(SpriteSize());
}

Rect Image::DrawnRect() const {
    RectTransform* rt = GetRectTransform();
    if (!rt) return {};
    Rect r = rt->GetRect();
    Vector2 s = SpriteSize();
    if (!preserveAspect || s.x <= 0 || s.y <= 0 || r.width <= 0 || r.height <= 0) return r;
    float aspect = s.x / s.y;
    Rect out = r;
    // The rectangle is wider than the sprite, so height decides. A square sprite in 300 x 100
    // becomes 100 x 100, and the pivot shares out the spare 200: pivot 0.5 moves it right by 100,
    // pivot 0 keeps it at the left.
    if (r.width / r.height > aspect) {
        out.width = r.height * aspect;
        out.x += (r.width - out.width) * rt->pivot.x;
    } else {
        out.height = r.width / aspect;
        out.y += (r.height - out.height) * rt->pivot.y;
    }
    return out;
}

void Image::Populate(UIDrawContext& ctx) {
    if (!GetRectTransform()) return;
    ctx.texture = sprite ? sprite->texture.get() : nullptr;
    Color c = DrawColor();
    c.a *= ctx.alpha;
    Rect r = DrawnRect();
    Rect uv = SpriteUV();
    if (type == Type::Simple) {
        AddRect(ctx, r, uv, c);
        return;
    }
    float f = math::Clamp01(fillAmount);
    // Nothing is added for an empty fill, which also keeps the radial sweep away from zero, where
    // it is used as a divisor.
    if (f <= 0) return;
    if (fillMethod == FillMethod::Radial360) {
        PopulateRadial(ctx, r, uv, c);
        return;
    }
    Rect part = r, partUV = uv;
    if (fillMethod == FillMethod::Horizontal) {
        part.width = r.width * f;
        partUV.width = uv.width * f;
        // Filling from the right anchors both cuts at the far edge: width 200 at 0.25 draws from
        // 150 to 200 and samples the last quarter of the sprite.
        if (fillOrigin == 1) {
            part.x = r.xMax() - part.width;
            partUV.x = uv.xMax() - partUV.width;
        }
    } else {
        part.height = r.height * f;
        // The UV height is negative, and scaling it keeps the flip. For v from 1 to 0, a quarter
        // filled from the bottom samples 1 to 0.75.
        partUV.height = uv.height * f;
        if (fillOrigin == 1) {
            part.y = r.yMax() - part.height;
            partUV.y = uv.yMax() - partUV.height;
        }
    }
    AddRect(ctx, part, partUV, c);
}

// A fan from the centre over the part of the rectangle's outline that the fill sweeps; the
// corners inside the sweep are kept as vertices so the edges stay straight.
void Image::PopulateRadial(UIDrawContext& ctx, const Rect& r, const Rect& uv,
                           const Color& c) const {
    // Degrees counted anticlockwise from the right, indexed by fillOrigin; a clockwise fill
    // therefore has a negative sweep.
    const float kOriginAngle[4] = {-90, 0, 90, 180};
    float start = kOriginAngle[std::clamp(fillOrigin, 0, 3)];
    float sweep = 360 * math::Clamp01(fillAmount) * (fillClockwise ? -1 : 1);
    Vector2 centre = r.Center();
    Vector2 half = r.Size() * 0.5f;
    if (half.x <= 0 || half.y <= 0) return;
    auto boundary = [&](float degrees) {
        float a = degrees * math::kDeg2Rad;
        Vector2 d{std::cos(a), std::sin(a)};
        // The ray ends at whichever side it meets first. The huge value stands in for a side the
        // ray runs almost parallel to, so the minimum picks the other one. In a 100 x 100 square,
        // 45 degrees gives k = 70.7, the corner itself.
        float k = std::min(std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : 1e30f,
                           std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : 1e30f);
        return centre + d * k;
    };
    std::vector<float> angles{start};
    const float corners[4] = {std::atan2(half.y, half.x) * math::kRad2Deg,
                              180 - std::atan2(half.y, half.x) * math::kRad2Deg,
                              180 + std::atan2(half.y, half.x) * math::kRad2Deg,
                              360 - std::atan2(half.y, half.x) * math::kRad2Deg};
    std::vector<float> inside;
    for (float corner : corners) {
        for (float k = -720; k <= 720; k += 360) {
            float a = corner + k;
            // Fraction of the sweep at which the corner is met, positive in either direction. For
            // a clockwise half from the bottom, start is -90 and sweep -180: the corner at -135
            // gives 0.25 and the one at -225 gives 0.75. Strict bounds drop corners that coincide
            // with the ends, and the whole turns tried cover every reachable angle.
            float t = (a - start) / sweep;
            if (t > 0 && t < 1) inside.push_back(a);
        }
    }
    // Sorting by fraction, not by angle, keeps the rim in drawing order for negative sweeps too.
    std::sort(inside.begin(), inside.end(),
              [&](float a, float b) { return (a - start) / sweep < (b - start) / sweep; });
    angles.insert(angles.end(), inside.begin(), inside.end());
    angles.push_back(start + sweep);

    auto vertex = [&](const Vector2& p) {
        // The early return on an empty half size keeps this division from meeting zero.
        Vector2 t = (p - r.Min()) / r.Size();
        return UIVertex{ToScreen(p), {uv.x + t.x * uv.width, uv.y + t.y * uv.height}, c};
    };
    auto first = static_cast<std::uint32_t>(ctx.mesh->vertices.size());
    ctx.mesh->vertices.push_back(vertex(centre));
    for (float a : angles) ctx.mesh->vertices.push_back(vertex(boundary(a)));
    ctx.mesh->AddFan(first, static_cast<std::uint32_t>(angles.size()));
}

void Image::Reflect(FieldVisitor& v) {
    Graphic::Reflect(v);
    v("sprite", sprite);
    v("imageType", type);  // "type" names the component class in templates
    v("fillMethod", fillMethod);
    v("fillOrigin", fillOrigin);
    v("fillClockwise", fillClockwise);
    v("fillAmount", fillAmount);
    v("preserveAspect", preserveAspect);
}

TIPTOE_COMPONENT(Image);

}  // namespace engine
