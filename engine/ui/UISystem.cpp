#include "engine/ui/UISystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/FollowCamera.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextTable.h"
#include "engine/ui/UIAtlas.h"
#include "engine/ui/UIRenderer.h"
#include "engine/ui/ViewCover.h"

namespace engine {

namespace {

// A graphic in draw order, with what it inherits from above.
struct DrawItem {
    Graphic* graphic;
    float alpha;
    bool blocks;
    std::optional<Rect> clip;
};

// No clip yet means b alone. Rectangles that don't meet give an empty one rather than a negative
// size: spans 0..10 and 20..30 yield 20..20.
std::optional<Rect> Intersect(const std::optional<Rect>& a, const Rect& b) {
    if (!a) return b;
    Vector2 lo = glm::max(a->Min(), b.Min()), hi = glm::min(a->Max(), b.Max());
    return Rect::MinMax(lo, glm::max(lo, hi));
}

void Collect(SceneObject* o, float alpha, bool blocks, std::optional<Rect> clip,
             std::vector<DrawItem>& out) {
    if (!o->ActiveInHierarchy()) return;
    bool resetGroups = false;
    for (const auto& c : o->Components())
        if (auto* g = ComponentCast<CanvasGroup>(c.get()); g && g->IsEnabled())
            resetGroups = resetGroups || g->ignoreParentGroups;
    if (resetGroups) alpha = 1, blocks = true;
    for (const auto& c : o->Components()) {
        auto* g = ComponentCast<CanvasGroup>(c.get());
        if (!g || !g->IsEnabled()) continue;
        alpha *= g->alpha;
        blocks = blocks && g->blocksRaycasts;
    }
    if (auto* mask = o->GetComponent<RectMask>(); mask && mask->IsEnabled())
        if (auto* rt = o->GetComponent<RectTransform>()) clip = Intersect(clip, rt->ScreenRect());
    for (const auto& c : o->Components())
        if (auto* g = ComponentCast<Graphic>(c.get()); g && g->IsEnabled())
            out.push_back({g, alpha, blocks, clip});
    for (const auto& child : o->Children()) Collect(child.get(), alpha, blocks, clip, out);
}

// True when every vertex from `first` on is fully transparent: such triangles change no pixel
// (touch areas, panels faded out) but would still cost a blend of every pixel they cover.
bool Invisible(const UIMesh& mesh, size_t first) {
    // An empty range counts as invisible too, so a graphic that added no vertices is dropped.
    return std::all_of(mesh.vertices.begin() + static_cast<std::ptrdiff_t>(first),
                       mesh.vertices.end(), [](const UIVertex& v) { return v.color.a <= 0; });
}

// The pixels a batch may touch: the window, cut to the scissor box its clip gives (whole
// pixels, as the renderer sets it).
Rect DrawableArea(int width, int height, const std::optional<Rect>& clip) {
    Rect area{0, 0, static_cast<float>(width), static_cast<float>(height)};
    if (!clip) return area;
    const float x = std::trunc(clip->x), y = std::trunc(clip->y);
    const Rect scissor{x, y, std::trunc(clip->width + 0.5f), std::trunc(clip->height + 0.5f)};
    return *Intersect(area, scissor);
}

// The box around the vertices from `first` on.
Rect Bounds(const UIMesh& mesh, size_t first) {
    Vector2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (size_t i = first; i < mesh.vertices.size(); ++i) {
        lo = glm::min(lo, mesh.vertices[i].position);
        hi = glm::max(hi, mesh.vertices[i].position);
    }
    return Rect::MinMax(lo, glm::max(lo, hi));
}

// True when the triangles from `first` on lie wholly beyond one side of the area: they cover
// no pixel centre there (a sheet parked off screen, a row scrolled out of its view).
bool Outside(const UIMesh& mesh, size_t first, const Rect& area) {
    const Rect box = Bounds(mesh, first);
    return box.xMax() <= area.xMin() || box.xMin() >= area.xMax() || box.yMax() <= area.yMin() ||
           box.yMin() >= area.yMax();
}

// Moves the texture coordinates from `first` on into the picture's place in an atlas page;
// plain quads all take the middle of their white square.
void MapInto(UIMesh& mesh, size_t first, const UIAtlas::Placement& place, bool plain) {
    for (size_t i = first; i < mesh.vertices.size(); ++i)
        mesh.vertices[i].uv = place.Map(plain ? Vector2{0.5f, 0.5f} : mesh.vertices[i].uv);
}

// True when the triangles from `first` on fit in a box of at most a sixteenth of the window.
bool SmallArea(const UIMesh& mesh, size_t first, int width, int height) {
    const Rect box = Bounds(mesh, first);
    return box.width * box.height * 16 <= static_cast<float>(width) * static_cast<float>(height);
}

// Four white pixels: a plain quad drawn from them is its colour exactly.
const Texture* PlainWhite() {
    static const std::shared_ptr<Texture> white =
        Texture::FromPixels(4, 4, std::vector<std::uint8_t>(4 * 4 * 4, 255));
    return white.get();
}

template <class H>
SceneObject* FindHandler(SceneObject* from) {
    for (SceneObject* o = from; o; o = o->Parent())
        for (const auto& c : o->Components())
            if (ComponentCast<H>(c.get()) && c->IsActiveAndEnabled()) return o;
    return nullptr;
}

template <class H, class Fn>
void Execute(SceneObject* target, Fn&& fn) {
    if (!target) return;
    std::vector<Ref<Component>> handlers;
    for (const auto& c : target->Components())
        if (ComponentCast<H>(c.get()) && c->IsActiveAndEnabled()) handlers.emplace_back(c.get());
    for (auto& ref : handlers)
        if (Component* c = ref.Get(); c && c->IsActiveAndEnabled()) fn(*ComponentCast<H>(c));
}

// "left,top,right,bottom" in pixels.
std::optional<SafeAreaInsets> ParseInsets(const char* text) {
    std::stringstream in(text);
    SafeAreaInsets s;
    char c1 = 0, c2 = 0, c3 = 0;
    // All four numbers and three commas must be read, and negative insets are refused.
    if (!(in >> s.left >> c1 >> s.top >> c2 >> s.right >> c3 >> s.bottom) || c1 != ',' ||
        c2 != ',' || c3 != ',')
        return std::nullopt;
    if (s.left < 0 || s.top < 0 || s.right < 0 || s.bottom < 0) return std::nullopt;
    return s;
}

}  // namespace

UISystem::UISystem(Runtime& runtime) : Subsystem(runtime) {
    // Desktop builds have no platform inset API; phones and tests set the insets in code, and
    // a notch can be simulated with TIPTOE_SAFE_AREA="left,top,right,bottom".
    if (const char* env = std::getenv("TIPTOE_SAFE_AREA")) {
        if (auto s = ParseInsets(env))
            SetSafeAreaInsets(*s);
        else
            Log::Error(std::string("TIPTOE_SAFE_AREA: expected four pixel counts "
                                   "\"left,top,right,bottom\", got \"") +
                       env + "\"");
    }
}

// A zero size is ignored, so layout and hit tests keep the last usable one.
void UISystem::SetScreenSize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    width_ = width;
    height_ = height;
}

// Insets set in code win. Otherwise a window at least twice as tall as wide gets estimated ones:
// 1080 by 2400 gives 96 at the top and 48 at the bottom. Other shapes get none.
SafeAreaInsets UISystem::Insets() const {
    if (insetsSet_) return insets_;
    if (width_ <= 0 || static_cast<float>(height_) < 2.f * static_cast<float>(width_)) return {};
    const float h = static_cast<float>(height_);
    return {.left = 0, .right = 0, .top = std::round(h * 0.04f), .bottom = std::round(h * 0.02f)};
}

Rect UISystem::SafeRect() const {
    const SafeAreaInsets in = Insets();
    float w = std::max(0.f, width_ - in.left - in.right);
    float h = std::max(0.f, height_ - in.top - in.bottom);
    // The origin is at the bottom left, so y is the bottom inset. Insets larger than the window
    // give an empty size, not a negative one.
    return {in.left, in.bottom, w, h};
}

float UISystem::BannerBandTop() const {
    if (!bannerReserved_) return 0;
    // The banner's canvas scales a 1080 x 1920 portrait to fit the window.
    const float scale = std::min(width_ / 1080.f, height_ / 1920.f);
    return std::round(SafeRect().yMin() + bannerHeight * scale);
}

Rect UISystem::PlayRect() const {
    const Rect safe = SafeRect();
    const float bottom = std::max(safe.yMin(), BannerBandTop());
    return Rect::MinMax({safe.xMin(), bottom}, {safe.xMax(), std::max(bottom, safe.yMax())});
}

void UISystem::UpdateViewCovers() {
    const Scene& scene = GetRuntime().GetScene();
    const float h = static_cast<float>(height_);
    float top = 0, bottom = BannerBandTop();
    scene.ForEachObjectOfType<ViewCover>([&](ViewCover* c) {
        auto* rt = c->IsActiveAndEnabled() ? c->GetComponent<RectTransform>() : nullptr;
        if (!rt) return;
        const Rect r = rt->ScreenRect();
        if (r.Center().y > h * 0.5f)
            top = std::max(top, h - r.yMin());
        else
            bottom = std::max(bottom, r.yMax());
    });
    scene.ForEachObjectOfType<FollowCamera>([&](FollowCamera* camera) {
        camera->coverTop = std::clamp(top, 0.f, h);
        camera->coverBottom = std::clamp(bottom, 0.f, h);
    });
}

std::vector<Canvas*> UISystem::Canvases() const {
    std::vector<Canvas*> out;
    for (Canvas* c : GetRuntime().GetScene().FindObjectsOfType<Canvas>()) {
        if (!c->IsEnabled()) continue;
        SceneObject* parent = c->GetSceneObject()->Parent();
        // A nested canvas is reached by walking its root, so listing it here would draw and
        // hit-test its graphics twice.
        if (parent && parent->GetComponentInParent<Canvas>()) continue;  // nested: part of its root
        out.push_back(c);
    }
    // The stable sort keeps canvases of equal order in the order they were found.
    std::stable_sort(out.begin(), out.end(),
                     [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
    return out;
}

void UISystem::ForceUpdateCanvases() {
    const std::vector<Canvas*> canvases = Canvases();
    // Canvases gone or switched off lose what they read: switched on again, they lay out.
    std::erase_if(laidOut_, [&](const LaidOut& l) {
        return std::find(canvases.begin(), canvases.end(), l.canvas) == canvases.end();
    });
    for (Canvas* c : canvases) UpdateCanvas(c);
}

void UISystem::UpdateCanvas(Canvas* canvas) {
    canvas->Refresh(width_, height_);
    auto it = std::find_if(laidOut_.begin(), laidOut_.end(),
                           [&](const LaidOut& l) { return l.canvas == canvas; });
    if (it == laidOut_.end()) it = laidOut_.insert(laidOut_.end(), LaidOut{canvas, {}, false});
    reading_.Read(canvas->GetSceneObject());
    if (it->settled && reading_ == it->inputs) return;
    LayoutRebuilder::ForceRebuildLayoutImmediate(canvas->GetRectTransform());
    RectTransform::SyncHierarchy(canvas->GetSceneObject());
    // A layout that moved nothing would move nothing again on the same inputs; one that moved
    // something (a fitter that grew its group) runs once more next time, as it always did.
    std::swap(it->inputs, reading_);
    it->inputs.Read(canvas->GetSceneObject());
    it->settled = it->inputs == reading_;
}

std::vector<Graphic*> UISystem::RaycastAll(const Vector2& screen) const {
    std::vector<DrawItem> items;
    for (Canvas* c : Canvases()) Collect(c->GetSceneObject(), 1, true, std::nullopt, items);
    std::vector<Graphic*> hits;
    // The last drawn graphic is on top, so the hits come out topmost first.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        Graphic* g = it->graphic;
        if (!g->raycastTarget || !it->blocks) continue;
        // The clip is in screen pixels, while the rectangle is tested in the graphic's own space.
        // Alpha plays no part, so a fully transparent graphic can still be hit.
        if (it->clip && !it->clip->Contains(screen)) continue;
        RectTransform* rt = g->GetRectTransform();
        if (!rt) continue;
        Vector2 local = rt->ScreenToLocal(screen);
        if (rt->GetRect().Contains(local) && g->IsRaycastLocationValid(local)) hits.push_back(g);
    }
    return hits;
}

Graphic* UISystem::Raycast(const Vector2& screen) const {
    auto hits = RaycastAll(screen);
    return hits.empty() ? nullptr : hits.front();
}

UISystem::Pointer& UISystem::PointerFor(int id) {
    // The first use of an id creates its record.
    Pointer& p = pointers_[id];
    p.data.pointerId = id;
    return p;
}

void UISystem::UpdateHover(Pointer& p, SceneObject* hit) {
    SceneObject* old = p.hover.Get();
    if (old == hit) return;
    // Exit what the pointer left, enter what it reached: objects common to both chains
    // (a button's parent panel) see neither.
    auto chain = [](SceneObject* o) {
        std::vector<SceneObject*> v;
        for (; o; o = o->Parent()) v.push_back(o);
        return v;
    };
    // Moving from one button to its neighbour in the same panel exits the first and enters the
    // second, and the panel hears nothing. Chains run from the innermost object outwards, so
    // children are told before parents.
    auto oldChain = chain(old), newChain = chain(hit);
    auto contains = [](const std::vector<SceneObject*>& v, SceneObject* o) {
        return std::find(v.begin(), v.end(), o) != v.end();
    };
    // Exit handlers already see the new object here, or null when the pointer has left everything.
    p.data.pointerEnter = hit;
    for (SceneObject* o : oldChain)
        if (!contains(newChain, o))
            Execute<IPointerExitHandler>(o,
                                         [&](IPointerExitHandler& h) { h.OnPointerExit(p.data); });
    for (SceneObject* o : newChain)
        if (!contains(oldChain, o))
            Execute<IPointerEnterHandler>(
                o, [&](IPointerEnterHandler& h) { h.OnPointerEnter(p.data); });
    p.hover = hit;
}

void UISystem::Select(SceneObject* object) {
    if (selected_.Get() == object) return;
    SceneObject* old = selected_.Get();
    // Stored before the buttons are told, so a nested call sees the new selection. Null just
    // clears it.
    selected_ = object;
    if (old)
        for (Button* b : old->GetComponents<Button>()) b->SetSelected(false);
    if (object)
        for (Button* b : object->GetComponents<Button>()) b->SetSelected(true);
}

namespace {
bool IsControl(SceneObject* hit) {
    return FindHandler<IPointerClickHandler>(hit) || FindHandler<IBeginDragHandler>(hit);
}
// A press on any graphic that takes taps is the interface's, unless it lands in a touch area
// that leaves its presses to the world.
bool TakesPress(SceneObject* hit) {
    return hit && !FindHandler<IWorldTouchArea>(hit);
}
}  // namespace

void UISystem::PointerDown(int id, const Vector2& screen) {
    Pointer& p = PointerFor(id);
    if (p.down) PointerUp(id, p.data.position);
    Graphic* g = Raycast(screen);
    SceneObject* hit = g ? g->GetSceneObject() : nullptr;
    p.data.delta = screen - p.data.position;
    p.data.position = p.data.pressPosition = screen;
    p.data.dragging = false;
    p.data.useDragThreshold = true;
    p.down = true;
    p.pressedOnUI = TakesPress(hit);
    UpdateHover(p, hit);

    SceneObject* press = FindHandler<IPointerDownHandler>(hit);
    SceneObject* click = FindHandler<IPointerClickHandler>(hit);
    p.click = click;
    p.data.eligibleForClick = click != nullptr;
    p.data.pointerPress = press ? press : click;
    p.press = p.data.pointerPress;
    Select(FindHandler<Button>(hit));
    if (press)
        Execute<IPointerDownHandler>(press,
                                     [&](IPointerDownHandler& h) { h.OnPointerDown(p.data); });
    p.drag = FindHandler<IDragHandler>(hit);
    p.data.pointerDrag = p.drag.Get();
}

void UISystem::PointerMove(int id, const Vector2& screen) {
    Pointer& p = PointerFor(id);
    p.data.delta = screen - p.data.position;
    p.data.position = screen;
    if (!p.down) {
        if (id < 0) {  // only the mouse hovers; a lifted finger is nowhere
            Graphic* g = Raycast(screen);
            UpdateHover(p, g ? g->GetSceneObject() : nullptr);
        }
        return;
    }
    Graphic* g = Raycast(screen);
    UpdateHover(p, g ? g->GetSceneObject() : nullptr);
    SceneObject* drag = p.drag.Get();
    if (!drag) return;
    if (!p.data.dragging) {
        // Measured from the press, not from the last move, so several small moves add up: with a
        // threshold of 10, two moves of 6 in one direction start the drag.
        float moved = glm::length(screen - p.data.pressPosition);
        if (p.data.useDragThreshold && moved < dragThreshold) return;
        p.data.dragging = true;
        // A drag taken by another object (a scroll view around a button) ends the press.
        if (p.press && p.press.Get() != drag) {
            Execute<IPointerUpHandler>(p.press.Get(),
                                       [&](IPointerUpHandler& h) { h.OnPointerUp(p.data); });
            // The press has had its release event now; clearing it keeps PointerUp from sending
            // another, and the click is off even if the pointer returns.
            p.press = nullptr;
            p.data.pointerPress = nullptr;
            p.data.eligibleForClick = false;
        }
        Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(p.data); });
    }
    // The move that starts a drag also delivers its first OnDrag. The target is checked again
    // because OnBeginDrag may have destroyed it.
    if (p.drag) Execute<IDragHandler>(p.drag.Get(), [&](IDragHandler& h) { h.OnDrag(p.data); });
}

void UISystem::PointerUp(int id, const Vector2& screen) {
    Pointer& p = PointerFor(id);
    if (!p.down) return;
    if (screen != p.data.position) PointerMove(id, screen);
    p.down = false;
    Graphic* g = Raycast(screen);
    SceneObject* hit = g ? g->GetSceneObject() : nullptr;
    if (p.pressedOnUI || IsControl(hit)) releaseTakenByUI_ = true;
    p.pressedOnUI = false;
    if (SceneObject* press = p.press.Get())
        Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(p.data); });
    SceneObject* clickNow = FindHandler<IPointerClickHandler>(hit);
    if (p.data.eligibleForClick && p.click && p.click.Get() == clickNow) {
        p.data.clickCount++;
        Execute<IPointerClickHandler>(clickNow,
                                      [&](IPointerClickHandler& h) { h.OnPointerClick(p.data); });
    }
    if (p.data.dragging && p.drag)
        Execute<IEndDragHandler>(p.drag.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(p.data); });
    p.data.dragging = false;
    p.press = p.drag = p.click = nullptr;
    p.data.pointerPress = p.data.pointerDrag = nullptr;
    if (id >= 0) UpdateHover(p, nullptr);
}

void UISystem::PointerCancel(int id) {
    auto it = pointers_.find(id);
    if (it == pointers_.end() || !it->second.down) return;
    // Goes through the normal release, so release and drag-end events are still sent, but no
    // click.
    it->second.data.eligibleForClick = false;
    PointerUp(id, it->second.data.position);
}

// Unlike PointerUp this does no hit test, sends no last move and doesn't mark the release as
// taken. It also ends the hover of every pointer, pressed or not.
void UISystem::CancelPointers() {
    // A named reference, not a structured binding: lambdas below capture it.
    for (auto& entry : pointers_) {
        auto& p = entry.second;
        if (p.down) {
            p.data.eligibleForClick = false;
            if (p.press)
                Execute<IPointerUpHandler>(p.press.Get(),
                                           [&](IPointerUpHandler& h) { h.OnPointerUp(p.data); });
            if (p.data.dragging && p.drag)
                Execute<IEndDragHandler>(p.drag.Get(),
                                         [&](IEndDragHandler& h) { h.OnEndDrag(p.data); });
        }
        p.down = false;
        p.data.dragging = false;
        p.press = p.drag = p.click = nullptr;
        UpdateHover(p, nullptr);
    }
}

void UISystem::Tap(const Vector2& screen, int id) {
    PointerDown(id, screen);
    PointerUp(id, screen);
}

SceneObject* UISystem::FindByPath(const std::string& path) const {
    // "Menu/Panel/Play" splits into root "Menu" and rest "Panel/Play"; without a slash the whole
    // path is the root. If canvases share a name, the search goes on until one has an active
    // match.
    std::string rootName = path.substr(0, path.find('/'));
    std::string rest = path.size() > rootName.size() ? path.substr(rootName.size() + 1) : "";
    for (Canvas* c : Canvases()) {
        SceneObject* root = c->GetSceneObject();
        if (root->GetName() != rootName) continue;
        if (rest.empty()) return root;
        Transform* t = root->GetTransform()->Find(rest);
        if (t && t->GetSceneObject()->ActiveInHierarchy()) return t->GetSceneObject();
    }
    return nullptr;
}

std::optional<Vector2> UISystem::ScreenCenterOf(const std::string& path) const {
    SceneObject* o = FindByPath(path);
    auto* rt = o ? o->GetComponent<RectTransform>() : nullptr;
    if (!rt) return std::nullopt;
    return rt->ScreenRect().Center();
}

void UISystem::BuildDrawList(UIDrawList& out) {
    out.mesh.Clear();
    out.batches.clear();
    for (const UICanvasDrawing* d : UpdateDrawLists()) {
        const auto firstVertex = static_cast<std::uint32_t>(out.mesh.vertices.size());
        const auto firstIndex = static_cast<std::uint32_t>(out.mesh.indices.size());
        const UIMesh& mesh = d->list.mesh;
        out.mesh.vertices.insert(out.mesh.vertices.end(), mesh.vertices.begin(),
                                 mesh.vertices.end());
        for (std::uint32_t i : mesh.indices) out.mesh.indices.push_back(firstVertex + i);
        for (UIBatch b : d->list.batches) {
            b.firstIndex += firstIndex;
            out.batches.push_back(b);
        }
    }
}

std::vector<const UICanvasDrawing*> UISystem::UpdateDrawLists() {
    ForceUpdateCanvases();
    const std::vector<Canvas*> canvases = Canvases();
    std::erase_if(drawings_, [&](const auto& k) {
        return std::find(canvases.begin(), canvases.end(), k->drawing.canvas) == canvases.end();
    });
    // A font atlas that grew while a list was built moved the texture coordinates of text
    // laid out before it, and a picture may lose its place in the UI atlas (a page emptied for
    // newcomers, an atlas that grew): every list is built once more then, and by that time
    // every glyph and picture has its place.
    for (int pass = 0; pass < 3; ++pass) {
        DrawInputs::Shared shared;
        shared.width = width_, shared.height = height_;
        const TextTable* table = TextTable::Current();
        shared.textScale = table ? table->TextScale() : 1.f;
        shared.glyphGrowths = FontAtlas::Growths();
        shared.atlasMoves = atlas_ ? atlas_->Generation() : 0;
        shared.packed = atlas_ && packTextures;
        for (Canvas* c : canvases) UpdateDrawList(c, shared);
        if (FontAtlas::Growths() == shared.glyphGrowths &&
            (atlas_ ? atlas_->Generation() : 0) == shared.atlasMoves)
            break;
    }
    std::vector<const UICanvasDrawing*> out;
    for (Canvas* c : canvases)
        for (const auto& k : drawings_)
            if (k->drawing.canvas == c) out.push_back(&k->drawing);
    return out;
}

void UISystem::UpdateDrawList(Canvas* canvas, const DrawInputs::Shared& shared) {
    auto it = std::find_if(drawings_.begin(), drawings_.end(),
                           [&](const auto& k) { return k->drawing.canvas == canvas; });
    if (it == drawings_.end()) {
        it = drawings_.insert(drawings_.end(), std::make_unique<KeptDrawing>());
        (*it)->drawing.canvas = canvas;
    }
    KeptDrawing& kept = **it;
    drawReading_.Read(canvas->GetSceneObject(), shared);
    if (keepDrawLists && kept.drawing.version != 0 && drawReading_ == kept.inputs) return;
    std::swap(kept.inputs, drawReading_);
    CollectDrawList(canvas, kept.drawing.list);
    kept.drawing.version = nextDrawVersion_++;
}

void UISystem::CollectDrawList(Canvas* canvas, UIDrawList& out) {
    out.mesh.Clear();
    out.batches.clear();
    std::vector<DrawItem> items;
    Collect(canvas->GetSceneObject(), 1, true, std::nullopt, items);
    for (const DrawItem& item : items) {
        UIDrawContext ctx;
        ctx.mesh = &out.mesh;
        ctx.alpha = item.alpha;
        Canvas* canvas = item.graphic->GetComponentInParent<Canvas>();
        ctx.canvasScale = canvas ? canvas->ScaleFactor() : 1;
        auto firstIndex = static_cast<std::uint32_t>(out.mesh.indices.size());
        const size_t firstVertex = out.mesh.vertices.size();
        item.graphic->Populate(ctx);
        if (Invisible(out.mesh, firstVertex) ||
            Outside(out.mesh, firstVertex, DrawableArea(width_, height_, item.clip))) {
            out.mesh.vertices.resize(firstVertex);
            out.mesh.indices.resize(firstIndex);
            continue;
        }
        auto count = static_cast<std::uint32_t>(out.mesh.indices.size()) - firstIndex;
        if (count == 0) continue;
        UIBatch batch{firstIndex, count, ctx.texture, item.clip};
        if (atlas_ && packTextures) {
            // A small plain quad (a badge, a divider) samples a white square of the page, so
            // the run of pictures around it stays one draw; a large one (a dimmer) stays plain
            // colour, which a software renderer fills without a texture read per pixel.
            const Texture* picture = ctx.texture;
            const bool plain = !picture && SmallArea(out.mesh, firstVertex, width_, height_);
            if (plain) picture = PlainWhite();
            if (auto place = picture ? atlas_->Place(*picture, drawnFrames_) : std::nullopt) {
                MapInto(out.mesh, firstVertex, *place, plain);
                batch.texture = nullptr;
                batch.page = place->page;
            }
        }
        UIBatch* last = out.batches.empty() ? nullptr : &out.batches.back();
        if (last && last->texture == batch.texture && last->page == batch.page &&
            last->clip == batch.clip && last->firstIndex + last->indexCount == firstIndex) {
            last->indexCount += count;
        } else {
            out.batches.push_back(batch);
        }
    }
}

void UISystem::AddFading(Graphic* g) {
    // A graphic listed twice would have its fade advanced twice per frame.
    for (auto& f : fading_)
        if (f.Get() == g) return;
    fading_.emplace_back(g);
}

void UISystem::Animate(float dt) {
    float unscaled = Time::UnscaledDeltaTime();
    for (auto& f : fading_)
        if (Graphic* g = f.Get()) g->TickFade(dt, unscaled);
    // Removal waits until the loop is done and drops both finished fades and destroyed graphics.
    std::erase_if(fading_, [](const Ref<Graphic>& f) { return !f || !f->IsFading(); });
}

void UISystem::BeginFrame() {
    HookRenderer();
}

void UISystem::AfterFixedSteps() {
    ForceUpdateCanvases();
    UpdateViewCovers();
    ReadInput();
}

}  // namespace engine
