// A canvas keeps its draw list while nothing it draws from changes: after every kind of change
// that alters pixels, the kept lists must be what building every list afresh gives.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "UITestSupport.h"
#include "engine/render/Texture.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextTable.h"

using namespace engine;
using namespace uitest;

namespace {

// A picture of one solid value: all four bytes of a pixel, alpha included, are the shade. Each
// call makes its own texture, so two sprites from here do not share one.
std::shared_ptr<Sprite> SpriteOf(int w, int h, std::uint8_t shade) {
    auto t =
        Texture::FromPixels(w, h, std::vector<std::uint8_t>(static_cast<size_t>(w) * h * 4, shade));
    return Sprite::Create(t, {0, 0, w, h});
}

// A badge with a picture, a label, a faded panel holding a bar, a clipped view with a row, a
// hidden card, and a second canvas on top.
struct DrawScreen {
    // The members are initialised in the order they are declared: the runtime first, then the
    // canvases, with a parent before the rectangles that hang from it. Moving a member up would
    // use a parent that is not set yet.
    Runtime rt;
    UISystem& ui = rt.Get<UISystem>();
    Canvas* canvas = MakeCanvas(rt, 1080, 1920);
    Image* badge = MakeRect("Badge", T(canvas), {120, 120}, {1, 1}, {1, 1}, {-20, -20})
                       ->GetSceneObject()
                       ->AddComponent<Image>();
    Text* label = MakeRect("Label", T(canvas), {600, 100}, {0.5f, 1}, {0.5f, 1}, {0, -40})
                      ->GetSceneObject()
                      ->AddComponent<Text>();
    RectTransform* panel = MakeRect("Panel", T(canvas), {800, 400});
    CanvasGroup* group = panel->GetSceneObject()->AddComponent<CanvasGroup>();
    Image* bar = MakeRect("Bar", T(panel), {700, 60})->GetSceneObject()->AddComponent<Image>();
    RectTransform* view = MakeRect("View", T(canvas), {400, 300}, {0.5f, 0.2f});
    RectMask* mask = view->GetSceneObject()->AddComponent<RectMask>();
    // Placed 120 below the middle of a view 300 high, the row spans -220 to -20 while the view
    // ends at -150. The mask therefore cuts off part of it, which lets the cases for mask and
    // scrolling alter the picture.
    Image* row = MakeRect("Row", T(view), {380, 200}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -120})
                     ->GetSceneObject()
                     ->AddComponent<Image>();
    SceneObject* card = MakeRect("Card", T(canvas), {500, 500})->GetSceneObject();
    Canvas* top = MakeCanvas(rt, 1080, 1920, "Top");
    Text* toast = MakeRect("Toast", T(top), {500, 80})->GetSceneObject()->AddComponent<Text>();

    DrawScreen() {
        badge->sprite = SpriteOf(32, 32, 200);
        label->SetText("Level 5");
        label->fontSize = 60;
        group->alpha = 0.8f;
        bar->sprite = SpriteOf(64, 8, 90);
        bar->type = Image::Type::Filled;
        bar->fillAmount = 0.5f;
        row->color = {0.2f, 0.6f, 0.9f, 1};
        card->AddComponent<Image>()->color = {1, 1, 1, 0.9f};
        // The card gets its image before it is hidden, so that showing it later has something to
        // draw.
        card->SetActive(false);
        top->sortOrder = 1;
        toast->SetText("Saved");
        UIDrawList settle;
        // The lists built here are thrown away. They bring layout and drawing to rest, because a
        // test reads the build counter right after construction and expects the next Kept to build
        // nothing.
        for (int i = 0; i < 3; ++i) ui.BuildDrawList(settle);
    }

    UIDrawList Kept() {
        ui.keepDrawLists = true;
        UIDrawList list;
        ui.BuildDrawList(list);
        return list;
    }
    // Switches keeping off for one build to get the reference list, then on again so that later
    // calls keep their lists.
    UIDrawList Afresh() {
        ui.keepDrawLists = false;
        UIDrawList list;
        ui.BuildDrawList(list);
        ui.keepDrawLists = true;
        return list;
    }
};

// Every byte of the triangles and every batch.
bool Same(const UIDrawList& a, const UIDrawList& b) {
    // The sizes have to be compared first: the byte comparison below uses the length of a and
    // would read past the end of a shorter b.
    if (a.mesh.vertices.size() != b.mesh.vertices.size() || a.mesh.indices != b.mesh.indices ||
        a.batches.size() != b.batches.size())
        return false;
    // An empty vector may return a null data pointer, which memcmp must not be given even for zero
    // bytes.
    if (!a.mesh.vertices.empty() && std::memcmp(a.mesh.vertices.data(), b.mesh.vertices.data(),
                                                a.mesh.vertices.size() * sizeof(UIVertex)) != 0)
        return false;
    for (size_t i = 0; i < a.batches.size(); ++i) {
        // Equal triangles are not enough: the same indices drawn with another texture, page or
        // clip give different pixels.
        const UIBatch &x = a.batches[i], &y = b.batches[i];
        if (x.firstIndex != y.firstIndex || x.indexCount != y.indexCount ||
            x.texture != y.texture || x.page != y.page || x.clip != y.clip)
            return false;
    }
    return true;
}

}  // namespace

TEST(CanvasDrawSkip, EveryChangeThatAltersPixelsDrawsAsAFreshListWould) {
    // One entry per kind of change, with the name shown when it fails. An entry must visibly alter
    // the screen built by DrawScreen, or the first expectation in the loop below fails.
    const std::vector<std::pair<std::string, std::function<void(DrawScreen&)>>> changes = {
        {"the label's text", [](DrawScreen& s) { s.label->SetText("Level 6"); }},
        {"the label's colour",
         [](DrawScreen& s) {
             s.label->color = {1, 0, 0, 1};
         }},
        {"the label's font size", [](DrawScreen& s) { s.label->fontSize = 70; }},
        {"the player's text size", [](DrawScreen& s) { s.rt.Get<TextTable>().SetTextScale(1.5f); }},
        {"a tint faded by a button",
         [](DrawScreen& s) {
             s.badge->CrossFadeColor({0.5f, 0.5f, 0.5f, 1}, 0.2f, false, true);
             // Advances the fade by 0.1 of its 0.2, so the list is taken with the tint part of the
             // way there.
             s.ui.Animate(0.1f);
         }},
        {"the panel's group faded", [](DrawScreen& s) { s.group->alpha = 0.3f; }},
        {"the panel's group switched off", [](DrawScreen& s) { s.group->SetEnabled(false); }},
        {"a picture swapped", [](DrawScreen& s) { s.badge->sprite = SpriteOf(48, 32, 10); }},
        {"the bar filled further", [](DrawScreen& s) { s.bar->fillAmount = 0.75f; }},
        {"the bar filled from the other side", [](DrawScreen& s) { s.bar->fillOrigin = 1; }},
        {"the badge moved",
         [](DrawScreen& s) {
             s.badge->GetRectTransform()->SetAnchoredPosition({-60, -20});
         }},
        {"the bar resized",
         [](DrawScreen& s) {
             s.bar->GetRectTransform()->SetSizeDelta({500, 60});
         }},
        {"the panel moved by its Transform",
         [](DrawScreen& s) {
             // Goes through the plain Transform instead of the anchored position, a second way to
             // move a rectangle that must also be noticed.
             s.panel->GetTransform()->SetLocalPosition({30, 50, 0});
         }},
        {"the panel scaled",
         [](DrawScreen& s) {
             s.panel->GetTransform()->SetLocalScale({0.5f, 0.5f, 1});
         }},
        {"the card shown", [](DrawScreen& s) { s.card->SetActive(true); }},
        {"the panel hidden", [](DrawScreen& s) { s.panel->GetSceneObject()->SetActive(false); }},
        {"the badge's image off", [](DrawScreen& s) { s.badge->SetEnabled(false); }},
        {"the view's mask off", [](DrawScreen& s) { s.mask->SetEnabled(false); }},
        {"the view moved (its clip with it)",
         [](DrawScreen& s) {
             s.view->SetAnchoredPosition({0, 100});
         }},
        {"the row scrolled",
         [](DrawScreen& s) {
             s.row->GetRectTransform()->SetAnchoredPosition({0, 0});
         }},
        {"drawn in another order",
         [](DrawScreen& s) { s.badge->GetTransform()->SetSiblingIndex(3); }},
        {"a picture added",
         [](DrawScreen& s) {
             MakeRect("New", T(s.canvas), {50, 50})->GetSceneObject()->AddComponent<Image>();
         }},
        {"the badge destroyed", [](DrawScreen& s) { DestroyImmediate(s.badge->GetSceneObject()); }},
        {"the window", [](DrawScreen& s) { s.ui.SetScreenSize(720, 1600); }},
        {"the top canvas's text", [](DrawScreen& s) { s.toast->SetText("Saved!"); }},
        {"the top canvas hidden", [](DrawScreen& s) { s.top->GetSceneObject()->SetActive(false); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // A fresh screen for each change, so that one change cannot hide or force the rebuild that
        // another should cause.
        DrawScreen s;
        const UIDrawList before = s.Kept();
        change(s);
        // Taken before Afresh, whose full build could otherwise refresh a stale list. The two
        // checks work together: a list that missed the change would equal the one before, and a
        // wrongly updated one would differ from the fresh one.
        const UIDrawList kept = s.Kept();
        EXPECT_FALSE(Same(kept, before)) << "the change should alter the triangles";
        EXPECT_TRUE(Same(kept, s.Afresh()));
    }
}

TEST(CanvasDrawSkip, OnlyTheCanvasThatChangedBuildsItsList) {
    DrawScreen s;
    // Read before the first Kept, so even that call has to get by without building a list.
    const std::uint64_t built = s.ui.DrawListsBuilt();
    const UIDrawList settled = s.Kept();
    s.Kept();
    EXPECT_EQ(s.ui.DrawListsBuilt(), built) << "nothing changed: every list kept";
    // Written but not changed: the same value, a fade that has ended, a hidden card's colour.
    s.label->SetText("Level 5");
    // The colour really changes, but the card is inactive and adds nothing to the picture, so no
    // list may be built for it.
    s.card->GetComponent<Image>()->color = {0, 0, 0, 1};
    EXPECT_TRUE(Same(s.Kept(), settled));
    EXPECT_EQ(s.ui.DrawListsBuilt(), built);

    s.toast->SetText("Saved again");
    s.Kept();
    EXPECT_EQ(s.ui.DrawListsBuilt(), built + 1) << "the top canvas only";
    // New pixels of a picture of the same size give the same triangles, but its copy in the
    // interface's atlas must follow: the list is built again.
    s.badge->sprite->texture->SetPixels(32, 32, std::vector<std::uint8_t>(32 * 32 * 4, 7));
    s.Kept();
    EXPECT_EQ(s.ui.DrawListsBuilt(), built + 2);
}

TEST(CanvasDrawSkip, AHiddenCanvasIsNotVisitedAndDrawsAfreshWhenShown) {
    DrawScreen s;
    s.canvas->GetSceneObject()->SetActive(false);
    // Takes in the hiding itself before the counter is read, so that builds counted afterwards
    // come from the text change alone.
    s.Kept();
    const std::uint64_t built = s.ui.DrawListsBuilt();
    const std::vector<const UICanvasDrawing*> lists = s.ui.UpdateDrawLists();
    // Stops the test here if the count is wrong, since the next line reads the first element.
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0]->canvas, s.top);
    // The text changes on the hidden canvas and the counter must stand still; the new text has to
    // show up once the canvas is active again.
    s.label->SetText("Changed while hidden");
    s.Kept();
    EXPECT_EQ(s.ui.DrawListsBuilt(), built);
    s.canvas->GetSceneObject()->SetActive(true);
    EXPECT_TRUE(Same(s.Kept(), s.Afresh()));
    // A lower bound, not an exact count, because the fresh reference list adds builds of its own.
    EXPECT_GT(s.ui.DrawListsBuilt(), built);
}
