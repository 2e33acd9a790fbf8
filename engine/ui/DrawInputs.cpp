/*
 * Flattens what decides the look of a branch of the interface into one sequence of values. Read
 * restarts the sequence and puts the shared values first; ReadObject then goes down the tree,
 * adding each active object, its components and its children in order. DrawKindOf selects which
 * fields of a component go in. known_ ends up false when the walk meets a graphic class whose
 * settings this code cannot list.
 */
#include "engine/ui/DrawInputs.h"

#include <typeinfo>

#include "engine/core/ComponentCast.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {
constexpr std::uint32_t kEndOfObject = 0xfffffffdu;

// What a component's class is to drawing, worked out once per class.
enum class DrawKind : std::uint8_t {
    Unknown,
    Other,
    Rect,
    Image,
    Text,
    Graphic,
    Group,
    Mask,
    Canvas,
    Strange
};

// The order matters: a plain Graphic must be matched exactly before the cast to Graphic, which
// would make it Strange. Rectangles, groups, masks and canvases are found by cast alone, after the
// graphics are ruled out.
DrawKind ClassifyForDrawing(Component* c) {
    // Exact classes only: a class derived from a graphic may draw from settings of its own.
    if (typeid(*c) == typeid(Image)) return DrawKind::Image;
    if (typeid(*c) == typeid(Text)) return DrawKind::Text;
    if (typeid(*c) == typeid(Graphic)) return DrawKind::Graphic;
    if (ComponentCast<Graphic>(c)) return DrawKind::Strange;
    if (ComponentCast<RectTransform>(c)) return DrawKind::Rect;
    if (ComponentCast<CanvasGroup>(c)) return DrawKind::Group;
    if (ComponentCast<RectMask>(c)) return DrawKind::Mask;
    if (ComponentCast<Canvas>(c)) return DrawKind::Canvas;
    return DrawKind::Other;
}

DrawKind DrawKindOf(Component* c) {
    return KindBySlot(c, ClassifyForDrawing);
}
}  // namespace

void DrawInputs::Read(const SceneObject* root, const Shared& shared) {
    Restart();
    // Holds until ReadObject meets a Strange component. The root must not be null, as ReadObject
    // dereferences it at once.
    known_ = true;
    Add(shared.width), Add(shared.height), Add(shared.textScale);
    Add(shared.glyphGrowths), Add(shared.atlasMoves), Add(shared.packed);
    ReadObject(root);
}

void DrawInputs::ReadObject(const SceneObject* o) {
    // An inactive object adds nothing, not even its end marker, so switching it on or off changes
    // the sequence.
    if (!o->ActiveInHierarchy()) return;
    Add(static_cast<const void*>(o));
    for (const auto& c : o->Components()) {
        Component* comp = c.get();
        Add(static_cast<const void*>(comp));
        Add(comp->IsEnabled());
        switch (DrawKindOf(comp)) {
            case DrawKind::Rect: {
                // Where the rectangle lands on screen: its own rectangle and the part of its
                // Transform that moves a point of the canvas's plane.
                auto* rt = static_cast<RectTransform*>(comp);
                const Rect r = rt->GetRect();
                Add(r.x), Add(r.y), Add(r.width), Add(r.height), Add(rt->pivot);
                const glm::mat4 m = rt->GetTransform()->LocalToWorldMatrix();
                // glm indexes by column, so these are the x and y parts of the x axis, the y axis
                // and the translation. A point (x, y, 0) lands at x * m[0] + y * m[1] + m[3], so
                // m[2] plays no part.
                Add(m[0][0]), Add(m[0][1]), Add(m[1][0]), Add(m[1][1]), Add(m[3][0]), Add(m[3][1]);
                break;
            }
            case DrawKind::Graphic: {
                auto* g = static_cast<Graphic*>(comp);
                const Color dc = g->DrawColor();
                Add(dc.r), Add(dc.g), Add(dc.b), Add(dc.a);
                break;
            }
            case DrawKind::Image: {
                auto* image = static_cast<Image*>(comp);
                const Color dc = image->DrawColor();
                Add(dc.r), Add(dc.g), Add(dc.b), Add(dc.a);
                const Sprite* sprite = image->sprite.get();
                Add(static_cast<const void*>(sprite));
                if (sprite) {
                    const Texture* t = sprite->texture.get();
                    Add(static_cast<const void*>(t));
                    const std::uint64_t version = t ? t->Version() : 0;
                    // The 64-bit version goes in as two halves, so that a change in either one
                    // shows: 0x100000002 adds 2, then 1. A sprite without a texture adds 0 twice.
                    Add(static_cast<std::uint32_t>(version));
                    Add(static_cast<std::uint32_t>(version >> 32));
                    Add(sprite->rect.x), Add(sprite->rect.y), Add(sprite->rect.z);
                    Add(sprite->rect.w);
                }
                Add(static_cast<int>(image->type)), Add(static_cast<int>(image->fillMethod));
                Add(image->fillOrigin), Add(image->fillClockwise), Add(image->fillAmount);
                Add(image->preserveAspect);
                break;
            }
            case DrawKind::Text: {
                auto* text = static_cast<Text*>(comp);
                const Color dc = text->DrawColor();
                Add(dc.r), Add(dc.g), Add(dc.b), Add(dc.a);
                AddBytes(text->GetText());
                Add(static_cast<const void*>(text->GetFont()));
                Add(text->fontSize), Add(text->lineSpacing), Add(static_cast<int>(text->alignment));
                Add(text->wrap), Add(text->resizeTextForBestFit);
                Add(text->resizeTextMinSize), Add(text->resizeTextMaxSize);
                break;
            }
            case DrawKind::Group: {
                auto* group = static_cast<CanvasGroup*>(comp);
                // interactable and blocksRaycasts are left out because they steer clicks and taps,
                // not the group's alpha.
                Add(group->alpha), Add(group->ignoreParentGroups);
                break;
            }
            case DrawKind::Canvas:
                Add(static_cast<Canvas*>(comp)->ScaleFactor());
                break;
            case DrawKind::Strange:
                // The walk goes on, but it never sets the flag back; only the next Read does.
                known_ = false;
                break;
            case DrawKind::Mask:  // clips by its rectangle, read with it
            case DrawKind::Unknown:
            case DrawKind::Other:
                break;
        }
    }
    for (const auto& child : o->Children()) ReadObject(child.get());
    // Closes the object after its children, so that nesting shows: B as a child of A gives A, B,
    // end, end, while B as a sibling after A gives A, end, B, end.
    Add(kEndOfObject);
}

}  // namespace engine
