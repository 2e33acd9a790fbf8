#pragma once

// The UI service of a runtime: it knows the window size and its safe area, lays out every
// canvas, routes taps and clicks to the top-most graphic under them, ticks colour fades and
// draws the canvases over the 3D view (when a renderer exists).
//
// Taps reach the UI through PointerDown/Move/Up (fed from Input each frame, or injected by
// tests). The UI never swallows them: the game still sees every press and release through
// Input, and can ask IsPointerOverUI() when a tap on a button must not also act in the world,
// or ReleaseTakenByUI() for a release that belongs to the interface.
//
// The bottom of the safe area can be kept for a banner (ReserveBanner): screens laid out with
// SafeArea::aboveBanner stay clear of it, and follow cameras count it, with the rectangles
// marked ViewCover, as hidden view.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Subsystem.h"
#include "engine/ui/DrawInputs.h"
#include "engine/ui/LayoutInputs.h"
#include "engine/ui/Rect.h"
#include "engine/ui/UIEvents.h"
#include "engine/ui/UIMesh.h"

namespace engine {

class Canvas;
class Graphic;
class SceneObject;
class UIAtlas;
class UIRenderer;
class Texture;

// Pixels cut off each edge of the window by notches and rounded corners.
struct SafeAreaInsets {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// A run of triangles that share one texture.
struct UIBatch {
    std::uint32_t firstIndex = 0, indexCount = 0;
    const Texture* texture = nullptr;
    std::optional<Rect> clip;  // screen pixels; none draws everywhere
    int page = -1;             // a page of the UI atlas, drawn instead of `texture`
};

struct UIDrawList {
    UIMesh mesh;
    std::vector<UIBatch> batches;
};

// One root canvas's triangles, kept from frame to frame while nothing they are made from
// changes (see DrawInputs).
struct UICanvasDrawing {
    const Canvas* canvas = nullptr;
    UIDrawList list;
    std::uint64_t version = 0;  // a new number for every list built
};

class UISystem : public Subsystem {
public:
    explicit UISystem(Runtime& runtime);
    ~UISystem() override;
    // After input (which gathers in BeginFrame at a lower priority).
    int Priority() const override { return 50; }

    int ScreenWidth() const { return width_; }
    int ScreenHeight() const { return height_; }
    // The window size in pixels; the renderer's overlay keeps it current.
    void SetScreenSize(int width, int height);
    // The insets in force: those the platform (or a test) set, else those of a typical phone of
    // the window's aspect. SDL2 reports no safe area, so a window taller than 2:1 (a phone of
    // 9:19.5 or 9:20) gets a status bar and notch at the top and a home bar at the bottom, as
    // such phones have, and one of 9:16 gets none.
    SafeAreaInsets Insets() const;
    void SetSafeAreaInsets(const SafeAreaInsets& insets) { insets_ = insets, insetsSet_ = true; }
    // Back to the insets that follow the window's aspect.
    void ClearSafeAreaInsets() { insets_ = {}, insetsSet_ = false; }
    // The safe rectangle in screen pixels.
    Rect SafeRect() const;
    // The band at the bottom of the safe area kept for a banner while one is wanted (the ad
    // layer reserves it), `bannerHeight` canvas units of a 1080 x 1920 portrait reference.
    void ReserveBanner(bool reserved) { bannerReserved_ = reserved; }
    bool IsBannerReserved() const { return bannerReserved_; }
    // Pixels from the window's bottom to the top of the banner's band (0 when none is kept).
    float BannerBandTop() const;
    // The safe rectangle above the banner's band: where screens lay out their controls.
    Rect PlayRect() const;

    // Root canvases in draw order (sort order, then creation).
    std::vector<Canvas*> Canvases() const;
    // Sizes every canvas to the window and runs its layout, unless nothing the layout reads
    // has changed since a layout that moved nothing (see LayoutInputs).
    void ForceUpdateCanvases();

    // Graphics under a screen point that take taps, top-most first.
    std::vector<Graphic*> RaycastAll(const Vector2& screen) const;
    Graphic* Raycast(const Vector2& screen) const;
    bool IsPointerOverUI(const Vector2& screen) const { return Raycast(screen) != nullptr; }
    // True when a pointer released in this frame was pressed on a graphic that takes taps (a
    // button, a panel, the banner), or lifted over a control (a button, a scroll view): that
    // release was the interface's, and the world must not also act on it. World touch areas
    // (IWorldTouchArea: the joystick) leave their presses to the world.
    bool ReleaseTakenByUI() const { return releaseTakenByUI_; }

    // Pointer events in screen pixels (origin bottom-left). Id -1 is the mouse.
    void PointerDown(int id, const Vector2& screen);
    void PointerMove(int id, const Vector2& screen);
    void PointerUp(int id, const Vector2& screen);
    bool IsPointerDown(int id) const {
        auto it = pointers_.find(id);
        return it != pointers_.end() && it->second.down;
    }
    // Ends one press without a click (a touch the system canceled).
    void PointerCancel(int id);
    // Drops every press without a click (focus lost, app in the background).
    void CancelPointers();
    // A tap: down and up at one point.
    void Tap(const Vector2& screen, int id = 0);

    SceneObject* Selected() const { return selected_.Get(); }

    // The object at a path of names from a root canvas's object ("Canvas/ShopButton"); only
    // active objects count. Its rectangle's centre in screen pixels, for scripted clicks.
    SceneObject* FindByPath(const std::string& path) const;
    std::optional<Vector2> ScreenCenterOf(const std::string& path) const;

    // Triangles of every canvas in draw order (layout runs first).
    void BuildDrawList(UIDrawList& out);
    // Each root canvas's list in draw order, built again only for the canvases whose drawing
    // inputs changed since their list was built.
    std::vector<const UICanvasDrawing*> UpdateDrawLists();
    // Lists built so far, one per canvas that needed one.
    std::uint64_t DrawListsBuilt() const { return nextDrawVersion_ - 1; }
    // Draws the canvases with GL on the current framebuffer of this size.
    void Draw(int width, int height);

    void AddFading(Graphic* g);

    void BeginFrame() override;
    void AfterFixedSteps() override;
    void Animate(float dt) override;
    void OnSceneUnloading() override { CancelPointers(); }

    // Whether drawing packs the pictures and glyphs into the UI atlas's pages (fewer draws,
    // the same pixels); off, every picture draws from its own texture.
    bool packTextures = true;
    // Whether a canvas keeps its list while nothing it draws from changes; off, every list is
    // built afresh each time.
    bool keepDrawLists = true;

    // Pixels a press must move before it becomes a drag.
    float dragThreshold = 10;
    static constexpr float kBannerHeight = 170;
    float bannerHeight = kBannerHeight;

private:
    struct Pointer {
        PointerEventData data;
        bool down = false;
        bool pressedOnUI = false;
        Ref<SceneObject> press, drag, click, hover;
    };
    void ReadInput();
    void UpdateHover(Pointer& p, SceneObject* hit);
    Pointer& PointerFor(int id);
    void Select(SceneObject* object);
    void HookRenderer();
    // Tells every follow camera how much of the view the covers and the banner hide.
    void UpdateViewCovers();
    // Builds one root canvas's list.
    void CollectDrawList(Canvas* canvas, UIDrawList& out);
    void UpdateDrawList(Canvas* canvas, const DrawInputs::Shared& shared);
    // Lays out one root canvas if its inputs changed.
    void UpdateCanvas(Canvas* canvas);

    // What each root canvas's layout read when it last ran, and whether that layout left
    // everything where it found it (then the same inputs need no layout again).
    struct LaidOut {
        const Canvas* canvas = nullptr;
        LayoutInputs inputs;
        bool settled = false;
    };
    std::vector<LaidOut> laidOut_;
    LayoutInputs reading_;

    // Each root canvas's list and what it was built from.
    struct KeptDrawing {
        UICanvasDrawing drawing;
        DrawInputs inputs;
    };
    std::vector<std::unique_ptr<KeptDrawing>> drawings_;
    DrawInputs drawReading_;
    std::uint64_t nextDrawVersion_ = 1;

    int width_ = 1080, height_ = 1920;
    SafeAreaInsets insets_;
    bool insetsSet_ = false;
    bool bannerReserved_ = false;
    std::map<int, Pointer> pointers_;
    Ref<SceneObject> selected_;
    std::vector<Ref<Graphic>> fading_;
    std::unique_ptr<UIRenderer> renderer_;
    std::unique_ptr<UIAtlas> atlas_;  // made with the renderer: packing is for drawing
    unsigned drawnFrames_ = 0;
    int overlayToken_ = 0;
    bool rendererHooked_ = false, inputHooked_ = false;
    bool releaseTakenByUI_ = false;
};

}  // namespace engine
