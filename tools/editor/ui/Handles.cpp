// Handles on the selection, drawn over the level: two arrows move it along X or Z, the square
// at its foot moves it on the ground, the ring turns it and the knob scales it. A click
// anywhere else only selects. Also the selection's box select, copy and paste.

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "tools/editor/ui/EditorApp.h"

namespace editor {

using engine::Vector3;

namespace {

constexpr float kGrab = 7;  // pixels from a handle that still grab it

// Converts framebuffer pixels counted from the bottom into ImGui's units counted from the top.
// With a scale of 2 and a display 720 high, (300, 400) becomes (150, 520). A point not beyond the
// near plane has no usable position and gives nullopt, which callers must check.
std::optional<ImVec2> ToScreen(engine::Camera& camera, const Vector3& world) {
    const Vector3 s = camera.WorldToScreenPoint(world);
    if (s.z <= camera.nearClipPlane) return std::nullopt;
    const ImGuiIO& io = ImGui::GetIO();
    return ImVec2(s.x / io.DisplayFramebufferScale.x,
                  io.DisplaySize.y - s.y / io.DisplayFramebufferScale.y);
}

// Projects p on the line and clamps to the ends. From (0,0) to (10,0), the point (3,4) is 4 away,
// and (13,4) is 5 away because t stops at 1. A segment of almost no length counts as the point a,
// which avoids dividing by zero.
float SegmentDistance(ImVec2 p, ImVec2 a, ImVec2 b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    const float t =
        len2 < 1e-6f ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.f, 1.f);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

struct Geometry {
    Vector3 center;
    float arm;
};

}  // namespace

// With the lock switched off, or for null, nothing is locked.
bool EditorApp::Locked(const engine::SceneObject* object) const {
    if (!lockStatic_ || !object) return false;
    // A floor's or a wall's parts (its look) are locked with it.
    const engine::SceneObject* root = session_.Live().Root();
    // Climbs from the object to its ancestors and stops before the level's root, so the root's own
    // name or layer cannot lock the whole level. The rfind calls test for a prefix: "Floor2" is
    // locked, "MainFloor" is not.
    for (const engine::SceneObject* o = object; o && o != root; o = o->Parent()) {
        const std::string& name = o->GetName();
        // Walls are on layer 10; floors are named so by the levels and New level.
        if (o->Layer() == 10 || name.rfind("Floor", 0) == 0 || name.rfind("Ground", 0) == 0)
            return true;
    }
    return false;
}

Vector3 EditorApp::HandleCentre() const {
    engine::SceneObject* sel = session_.Selected();
    if (!sel) return Vector3(0);
    Vector3 sum = sel->GetTransform()->Position();
    int count = 1;
    // Group entries that no longer have a live object are left out of both sum and count. Origins
    // at x 0 and x 4 give a centre at x 2.
    for (const NodePath& n : group_)
        if (engine::SceneObject* o = session_.Live().ObjectAt(n)) {
            sum += o->GetTransform()->Position();
            ++count;
        }
    return sum / static_cast<float>(count);
}

// The order of the tests is the priority where handles overlap. The square comes first because
// both arrows start in it, and the ring last. An empty selection path is the level's root, which
// has no handles.
EditorApp::Handle EditorApp::HandleUnderMouse() const {
    engine::SceneObject* sel = session_.Selected();
    if (!sel || !camera_ || session_.selection->empty()) return Handle::None;
    const Vector3 c = HandleCentre();
    // The arm grows with the camera distance so the handles keep about the same size on screen:
    // 1.12 at distance 16, and never below 0.8. This and the factors 0.75 and 1.35 must equal
    // those in DrawHandles, or the pointer would grab beside what is drawn.
    const float arm = std::max(0.8f, distance_ * 0.07f);
    const ImVec2 m = ImGui::GetIO().MousePos;
    auto at = [&](const Vector3& w) { return ToScreen(*camera_, w); };
    const auto sc = at(c);
    if (!sc) return Handle::None;
    if (std::hypot(m.x - sc->x, m.y - sc->y) < kGrab + 3) return Handle::MoveFree;
    if (auto k = at(c + Vector3(arm * 0.75f, 0, arm * 0.75f));
        k && std::hypot(m.x - k->x, m.y - k->y) < kGrab)
        return Handle::Scale;
    if (auto x = at(c + Vector3(arm, 0, 0)); x && SegmentDistance(m, *sc, *x) < kGrab)
        return Handle::MoveX;
    if (auto z = at(c + Vector3(0, 0, arm)); z && SegmentDistance(m, *sc, *z) < kGrab)
        return Handle::MoveZ;
    const float ring = arm * 1.35f;
    // The ring is tested as 48 straight pieces, the same ones DrawHandles draws. Pieces with an
    // end that cannot be projected are skipped.
    for (int i = 0; i < 48; ++i) {
        const float a0 = glm::two_pi<float>() * i / 48, a1 = glm::two_pi<float>() * (i + 1) / 48;
        auto p0 = at(c + Vector3(std::sin(a0), 0, std::cos(a0)) * ring);
        auto p1 = at(c + Vector3(std::sin(a1), 0, std::cos(a1)) * ring);
        if (p0 && p1 && SegmentDistance(m, *p0, *p1) < kGrab) return Handle::Turn;
    }
    return Handle::None;
}

void EditorApp::DrawHandles() {
    if (!camera_ || !session_.IsOpen()) return;
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    // The rest of a multi-selection: a ring at each one's foot.
    for (const NodePath& n : group_)
        if (engine::SceneObject* o = session_.Live().ObjectAt(n))
            if (auto s = ToScreen(*camera_, o->GetTransform()->Position()))
                list->AddCircle(*s, 9, IM_COL32(255, 140, 0, 255), 0, 2.5f);
    engine::SceneObject* sel = session_.Selected();
    if (!sel || session_.selection->empty()) return;
    const Vector3 c = HandleCentre();
    const float arm = std::max(0.8f, distance_ * 0.07f);
    const auto sc = ToScreen(*camera_, c);
    if (!sc) return;
    // During a drag the grabbed handle stays lit, even when the pointer has left it.
    const Handle hot = drag_ == Drag::Handle ? handle_ : HandleUnderMouse();
    auto colour = [&](Handle h, ImU32 normal) {
        return hot == h ? IM_COL32(255, 255, 120, 255) : normal;
    };
    const float ring = arm * 1.35f;
    ImVec2 prev{};
    // Runs to 48 inclusive: the first point only sets prev, and the last one falls on the first
    // again and closes the ring.
    for (int i = 0; i <= 48; ++i) {
        const float a = glm::two_pi<float>() * i / 48;
        auto p = ToScreen(*camera_, c + Vector3(std::sin(a), 0, std::cos(a)) * ring);
        if (p && i > 0)
            list->AddLine(prev, *p, colour(Handle::Turn, IM_COL32(80, 220, 255, 230)), 3);
        if (p) prev = *p;
    }
    auto arrow = [&](const Vector3& dir, Handle h, ImU32 normal, const char* label) {
        auto tip = ToScreen(*camera_, c + dir * arm);
        if (!tip) return;
        const ImU32 col = colour(h, normal);
        list->AddLine(*sc, *tip, col, 4);
        const float dx = tip->x - sc->x, dy = tip->y - sc->y, len = std::hypot(dx, dy);
        // An arrow seen almost end on has no direction on screen, and dividing by its length would
        // blow up, so it gets no head.
        if (len > 1) {
            const float ux = dx / len, uy = dy / len;
            // The head reaches 12 units past the tip and 7 to either side, along the perpendicular
            // (-uy, ux).
            list->AddTriangleFilled({tip->x + ux * 12, tip->y + uy * 12},
                                    {tip->x - uy * 7, tip->y + ux * 7},
                                    {tip->x + uy * 7, tip->y - ux * 7}, col);
        }
        list->AddText({tip->x + 10, tip->y - 18}, col, label);
    };
    arrow({1, 0, 0}, Handle::MoveX, IM_COL32(240, 70, 60, 255), "X");
    arrow({0, 0, 1}, Handle::MoveZ, IM_COL32(70, 120, 255, 255), "Z");
    const ImU32 free = colour(Handle::MoveFree, IM_COL32(255, 255, 255, 255));
    list->AddRectFilled({sc->x - 6, sc->y - 6}, {sc->x + 6, sc->y + 6}, free);
    if (auto k = ToScreen(*camera_, c + Vector3(arm * 0.75f, 0, arm * 0.75f))) {
        const ImU32 col = colour(Handle::Scale, IM_COL32(120, 255, 120, 255));
        list->AddLine(*sc, *k, col, 1.5f);
        list->AddRectFilled({k->x - 6, k->y - 6}, {k->x + 6, k->y + 6}, col);
    }
}

// Works from the positions stored when the drag began, not from the last frame, so rounding to the
// grid does not add up. Does nothing while the pointer has no point on the ground.
void EditorApp::DragHandle() {
    const auto ground = GroundPoint();
    engine::SceneObject* sel = session_.Selected();
    if (!ground || !sel) return;
    const Vector3 d = *ground - dragStartGround_;
    const float grid = snap_ ? grid_ : 0;
    auto snap = [&](float v, float step) { return step > 0 ? std::round(v / step) * step : v; };
    if (handle_ == Handle::MoveX || handle_ == Handle::MoveZ || handle_ == Handle::MoveFree) {
        // An arrow drops the movement along the other axis. Below, that axis also gets a snap step
        // of 0, so dragging along X does not pull Z onto the grid.
        Vector3 step(handle_ == Handle::MoveZ ? 0 : d.x, 0, handle_ == Handle::MoveX ? 0 : d.z);
        // The selection lands on the grid; the rest of the group keeps its distance to it.
        const Vector3 first = dragStartPositions_.front().second;
        const Vector3 target(snap(first.x + step.x, handle_ == Handle::MoveZ ? 0 : grid), first.y,
                             snap(first.z + step.z, handle_ == Handle::MoveX ? 0 : grid));
        // The step is taken again after snapping and then used for the whole group. With a grid of
        // 0.5, a first object at x 1.2 dragged by 0.9 goes from 2.1 to 2.0, so the step is 0.8 and
        // another at 3.1 ends at 3.9.
        step = target - first;
        std::vector<std::pair<NodePath, Vector3>> moves;
        for (const auto& [node, start] : dragStartPositions_) {
            engine::SceneObject* o = session_.Live().ObjectAt(node);
            if (!o) continue;
            engine::Transform* t = o->GetTransform();
            const Vector3 world = start + step;
            // Starts are in world space, but the transform and the document hold positions
            // relative to the parent.
            const Vector3 local = t->Parent() ? t->Parent()->InverseTransformPoint(world) : world;
            t->SetLocalPosition(local);
            moves.emplace_back(node, local);
        }
        Report(session_.Edit(
            [&](Json& doc) {
                for (const auto& [node, local] : moves) SetTransform(doc, node, local);
            },
            "drag", true));
    } else if (handle_ == Handle::Turn) {
        // The whole selection turns about its middle, as one step of the history.
        const Vector3& c = dragPivot_;
        // The angle is 0 along +Z and 90 along +X, the same sense in which the ring is laid out.
        // Only the difference from the start counts: grabbed at 30 and now at 80, the selection
        // turns by 50 before snapping.
        const float angle = glm::degrees(std::atan2(ground->x - c.x, ground->z - c.z));
        Report(session_.TransformGroup(dragStartGroup_, c, angle - dragStartAngle_, 1,
                                       snap_ ? 15.0f : 0, "turn"));
    } else if (handle_ == Handle::Scale) {
        const Vector3& c = dragPivot_;
        const float from =
            glm::length(Vector3(dragStartGround_.x - c.x, 0, dragStartGround_.z - c.z));
        const float to = glm::length(Vector3(ground->x - c.x, 0, ground->z - c.z));
        // A drag that began on the centre has no distance to compare with, and the division below
        // would fail.
        if (from < 1e-3f) return;
        // Dragging from 2 to 3.07 units gives 1.535, which snaps to 1.55. The lower limit keeps
        // the selection from shrinking to nothing.
        const float ratio = std::max(0.05f, snap(to / from, snap_ ? 0.05f : 0));
        Report(session_.TransformGroup(dragStartGroup_, c, 0, ratio, 0, "scale"));
    }
}

void EditorApp::SelectInBox(float x0, float y0, float x1, float y1) {
    if (std::abs(x1 - x0) < 4 && std::abs(y1 - y0) < 4) return;  // a click, not a box
    const float lx = std::min(x0, x1), hx = std::max(x0, x1), ly = std::min(y0, y1),
                hy = std::max(y0, y1);
    std::vector<NodePath> inside;
    for (const auto& [object, node] : session_.Live().Nodes()) {
        // Objects of the level itself: not the root, not the parts of a template copy.
        if (node.size() != 1 || Locked(object)) continue;
        if (auto s = ToScreen(*camera_, object->GetTransform()->Position()))
            if (s->x >= lx && s->x <= hx && s->y >= ly && s->y <= hy) inside.push_back(node);
    }
    // Sorting by path makes the result independent of the order Nodes() yields, including which
    // object ends up as the main selection.
    std::sort(inside.begin(), inside.end());
    for (const NodePath& n : inside) {
        // The box adds to what is selected. Each new object becomes the main selection and pushes
        // the former one into group_: with A selected and a box over A, B and C, the group ends as
        // A and B, and C is the main one.
        if (session_.selection == n || std::find(group_.begin(), group_.end(), n) != group_.end())
            continue;
        if (session_.selection) group_.push_back(*session_.selection);
        session_.selection = n;
    }
    if (!inside.empty()) Report("selected " + std::to_string(group_.size() + 1) + " object(s)");
}

void EditorApp::CopySelection() {
    if (!session_.IsOpen() || !session_.selection || session_.selection->empty()) return;
    clipboard_.clear();
    std::vector<NodePath> all = group_;
    // The main selection goes last, because Paste makes the last pasted node the main one again.
    all.push_back(*session_.selection);
    Json list = Json::array();
    for (const NodePath& n : all)
        if (const Json* node = session_.Doc().Node(n)) {
            clipboard_.push_back(*node);
            list.push_back(*node);
        }
    // Also as text, so another editor window (another level) can paste it.
    SDL_SetClipboardText(Json({{"tiptoe-edit", list}}).dump().c_str());
    Report("copied " + std::to_string(clipboard_.size()) + " object(s)");
}

void EditorApp::Paste() {
    if (!session_.IsOpen()) return;
    if (char* text = SDL_GetClipboardText()) {
        // Parsing without exceptions: text that is not JSON gives a value that is no object, and
        // clipboard_ keeps what was last copied in this window.
        const Json j = Json::parse(text, nullptr, false);
        SDL_free(text);
        if (j.is_object() && j.contains("tiptoe-edit") && j["tiptoe-edit"].is_array())
            clipboard_.assign(j["tiptoe-edit"].begin(), j["tiptoe-edit"].end());
    }
    if (clipboard_.empty()) return;
    std::vector<NodePath> pasted;
    // The qualified name is needed, as a plain Paste would find this method. The paths are cleared
    // first so that they come from a single run of the function.
    const std::string error = session_.Edit([&](Json& root) {
        pasted.clear();
        for (const Json& node : clipboard_) pasted.push_back(editor::Paste(root, {}, node));
    });
    // On an error the selection stays as it was. Otherwise the pasted copies replace it, and
    // back() has an element because the clipboard was not empty.
    if (!error.empty()) return Report(error);
    session_.selection = pasted.back();
    group_.assign(pasted.begin(), pasted.end() - 1);
    Report("pasted " + std::to_string(pasted.size()) + " object(s)");
}

}  // namespace editor
