// A canvas is laid out again only when something its layout reads has changed: after every
// kind of change, what the frame's layout left must be what a full layout gives.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "UITestSupport.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Text.h"

using namespace engine;
using namespace uitest;

namespace {

// A column of three rows (one a label that grows with its text), a hidden panel that fills
// the column, and a badge placed by hand.
struct LayoutScreen {
    Runtime rt;
    UISystem& ui = rt.Get<UISystem>();
    Canvas* canvas = MakeCanvas(rt, 1080, 1920);
    RectTransform* column = MakeRect("Column", T(canvas), {600, 900});
    VerticalLayoutGroup* group = column->GetSceneObject()->AddComponent<VerticalLayoutGroup>();
    std::vector<RectTransform*> rows;
    LayoutElement* tall = nullptr;
    Text* label = nullptr;
    RectTransform* panel = MakeRect("Panel", T(column), {0, 0}, {0, 0}, {0.5f, 0.5f});
    RectTransform* panelBox = MakeRect("Box", T(panel), {50, 50}, {1, 1}, {1, 1});
    RectTransform* badge = MakeRect("Badge", T(canvas), {80, 80}, {1, 1}, {1, 1}, {-20, -20});

    LayoutScreen() {
        group->childControlHeight = true;
        group->childForceExpandHeight = false;
        group->spacing = 10;
        for (int i = 0; i < 3; ++i) rows.push_back(MakeRect("Row", T(column), {600, 100}));
        tall = rows[0]->GetSceneObject()->AddComponent<LayoutElement>();
        tall->preferredHeight = 150;
        label = rows[1]->GetSceneObject()->AddComponent<Text>();
        label->SetText("One line");
        // The panel fills the column and stays out of its rows.
        panel->anchorMin = {0, 0};
        panel->anchorMax = {1, 1};
        panel->GetSceneObject()->AddComponent<LayoutElement>()->ignoreLayout = true;
        panel->GetSceneObject()->SetActive(false);
        for (int i = 0; i < 3; ++i) ui.ForceUpdateCanvases();  // settled: nothing to do
    }

    // Every rectangle's fields and where its Transform stands.
    std::vector<float> Placed() const {
        std::vector<float> out;
        canvas->GetSceneObject()->ForEachInHierarchy([&](SceneObject* o) {
            auto* rt = o->GetComponent<RectTransform>();
            if (!rt) return;
            const Vector3 p = rt->GetTransform()->LocalPosition();
            for (float f : {rt->anchorMin.x, rt->anchorMin.y, rt->anchorMax.x, rt->anchorMax.y,
                            rt->sizeDelta.x, rt->sizeDelta.y, rt->anchoredPosition.x,
                            rt->anchoredPosition.y, p.x, p.y})
                out.push_back(f);
        });
        return out;
    }
};

TEST(CanvasLayoutSkip, EveryKindOfChangeIsLaidOutAsAFullLayoutWould) {
    const std::vector<std::pair<std::string, std::function<void(LayoutScreen&)>>> changes = {
        {"a row's size written", [](LayoutScreen& s) { s.rows[2]->sizeDelta.x = 300; }},
        {"a row's anchors written", [](LayoutScreen& s) { s.rows[2]->anchorMin.x = 0.25f; }},
        {"the column resized",
         [](LayoutScreen& s) {
             s.column->SetSizeDelta({500, 1000});
         }},
        {"a preferred height", [](LayoutScreen& s) { s.tall->preferredHeight = 260; }},
        {"the label's text",
         [](LayoutScreen& s) { s.label->SetText("A label long enough to wrap onto lines below"); }},
        {"the label's font size", [](LayoutScreen& s) { s.label->fontSize = 80; }},
        {"a row switched off",
         [](LayoutScreen& s) { s.rows[0]->GetSceneObject()->SetActive(false); }},
        {"a row's element off", [](LayoutScreen& s) { s.tall->SetEnabled(false); }},
        {"a row added",
         [](LayoutScreen& s) {
             MakeRect("New", T(s.column), {600, 120});
         }},
        {"rows reordered", [](LayoutScreen& s) { s.rows[2]->GetTransform()->SetSiblingIndex(0); }},
        {"the spacing", [](LayoutScreen& s) { s.group->spacing = 40; }},
        {"the group's padding", [](LayoutScreen& s) { s.group->padding.top = 30; }},
        {"the window", [](LayoutScreen& s) { s.ui.SetScreenSize(720, 1600); }},
        {"the badge moved by its Transform",
         [](LayoutScreen& s) {
             s.badge->GetTransform()->SetLocalPosition({100, 200, 0});
         }},
        // The same objects in the same order, in another tree.
        {"the last row taken out of the column",
         [](LayoutScreen& s) {
             s.rows[2]->GetTransform()->SetParent(T(s.canvas), false);
             s.rows[2]->GetTransform()->SetSiblingIndex(1);
         }},
        {"a row destroyed", [](LayoutScreen& s) { DestroyImmediate(s.rows[1]->GetSceneObject()); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        LayoutScreen s;
        const std::vector<float> before = s.Placed();
        change(s);
        s.ui.ForceUpdateCanvases();
        const std::vector<float> laidOut = s.Placed();
        EXPECT_NE(laidOut, before) << "the change should move something";
        // What a layout from scratch gives on the same inputs.
        LayoutRebuilder::ForceRebuildLayoutImmediate(s.canvas->GetRectTransform());
        RectTransform::SyncHierarchy(s.canvas->GetSceneObject());
        EXPECT_EQ(laidOut, s.Placed());
    }
}

TEST(CanvasLayoutSkip, APanelSwitchedOnAfterAChangeIsPlacedInTheNewRectangle) {
    LayoutScreen s;
    s.column->SetSizeDelta({400, 700});  // while the panel is hidden
    s.ui.ForceUpdateCanvases();
    s.panel->GetSceneObject()->SetActive(true);
    s.ui.ForceUpdateCanvases();
    // The panel fills the column; its box sits in the panel's top right corner.
    EXPECT_EQ(s.panel->GetRect().Size(), (Vector2{400, 700}));
    const Rect column = s.column->ScreenRect(), box = s.panelBox->ScreenRect();
    EXPECT_NEAR(box.xMax(), column.xMax(), 1e-3f);
    EXPECT_NEAR(box.yMax(), column.yMax(), 1e-3f);
}

TEST(CanvasLayoutSkip, ALabelGrowsWithItsTextAndShrinksBack) {
    LayoutScreen s;
    const float oneLine = s.rows[1]->Size().y;
    s.label->SetText("A label long enough to wrap onto a second line and a third one as well");
    s.ui.ForceUpdateCanvases();
    const float lines = s.rows[1]->Size().y;
    EXPECT_GT(lines, oneLine);
    s.ui.ForceUpdateCanvases();
    EXPECT_EQ(s.rows[1]->Size().y, lines);
    s.label->SetText("One line");
    s.ui.ForceUpdateCanvases();
    EXPECT_EQ(s.rows[1]->Size().y, oneLine);
}

}  // namespace
