/*
 * Builds a canvas and rects straight through the component API, so that a test can lay out a
 * screen without loading a template.
 */
#pragma once

// Helpers that build small screens in code for the UI tests.

#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace uitest {

inline engine::Canvas* MakeCanvas(engine::Runtime& rt, int w, int h, const char* name = "Canvas") {
    // The size belongs to the runtime's one UISystem, so a second canvas made with another size
    // changes the screen under the first.
    rt.Get<engine::UISystem>().SetScreenSize(w, h);
    auto* o = engine::SceneObject::Create(name);
    return o->AddComponent<engine::Canvas>();
}

inline engine::RectTransform* MakeRect(const char* name, engine::Transform* parent,
                                       engine::Vector2 size, engine::Vector2 anchor = {0.5f, 0.5f},
                                       engine::Vector2 pivot = {0.5f, 0.5f},
                                       engine::Vector2 pos = {0, 0}) {
    auto* o = engine::SceneObject::Create(name, parent);
    auto* rt = o->AddComponent<engine::RectTransform>();
    // With both anchors on one point the rect does not stretch with its parent, which leaves
    // sizeDelta as the whole size.
    rt->anchorMin = rt->anchorMax = anchor;
    rt->pivot = pivot;
    rt->sizeDelta = size;
    rt->SetAnchoredPosition(pos);
    return rt;
}

inline engine::Transform* T(engine::Component* c) {
    return c->GetTransform();
}

}  // namespace uitest
