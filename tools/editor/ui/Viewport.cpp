// The level's view: the editor camera orbiting a point of the ground, and what the mouse does
// on the level (select, box select, drag a handle, place a template, add patrol nodes).

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "tools/editor/ui/EditorApp.h"

namespace editor {

using engine::Vector3;

// The camera looks along its own +z, so stepping back by distance_ on that axis keeps focus_ in
// the middle of the view. Without pitch and yaw, a distance of 10 puts it at focus_ + (0, 0, -10).
void EditorApp::UpdateCamera() {
    if (!camera_) return;
    const engine::Quaternion rot = engine::math::Euler(pitch_, yaw_, 0);
    const Vector3 back = rot * Vector3(0, 0, -distance_);
    cameraObject_->GetTransform()->SetPositionAndRotation(focus_ + back, rot);
}

// Joins the boxes of all mesh renderers, aims at their middle on the ground and backs off by the
// diagonal. A level of 10 x 2 x 10 has a diagonal of about 14.3 and gives a distance of about 15;
// small ones stop at 6. Without renderers the view stays as it is. Position and rotation follow at
// the next UpdateCamera.
void EditorApp::FrameLevel() {
    engine::SceneObject* root = session_.Live().Root();
    if (!root) return;
    bool any = false;
    Vector3 lo(0), hi(0);
    for (auto* r : root->GetComponentsInChildren<engine::MeshRenderer>()) {
        const engine::Bounds b = r->WorldBounds();
        const Vector3 bmin = b.center - b.extents, bmax = b.center + b.extents;
        // The first box replaces the starting zeros; otherwise the origin would be counted as part
        // of the level.
        lo = any ? glm::min(lo, bmin) : bmin;
        hi = any ? glm::max(hi, bmax) : bmax;
        any = true;
    }
    if (!any) return;
    focus_ = (lo + hi) * 0.5f;
    focus_.y = 0;
    distance_ = std::max(6.0f, glm::length(hi - lo) * 1.05f);
    // The Level panel covers the bottom of the view: the level sits in the part above it.
    if (showCheck_)
        focus_ -= engine::math::Euler(0, yaw_, 0) * Vector3(0, 0, (hi.z - lo.z) * 0.14f);
}

std::optional<Vector3> EditorApp::GroundPoint() const {
    if (!camera_) return std::nullopt;
    const ImGuiIO& io = ImGui::GetIO();
    const float x = io.MousePos.x * io.DisplayFramebufferScale.x;
    // ImGui counts from the top in window units, while the ray is asked for in framebuffer pixels
    // from the bottom. At a height of 800, scale 2 and mouse y 200 this gives 1200.
    const float y = (io.DisplaySize.y - io.MousePos.y) * io.DisplayFramebufferScale.y;
    const engine::Ray ray = camera_->ScreenPointToRay({x, y, 0});
    // A ray almost level with the ground would meet it extremely far away or not at all.
    if (std::abs(ray.direction.y) < 1e-5f) return std::nullopt;
    // Solves origin.y + t * direction.y = 0. From a height of 10 with direction.y -0.5, t is 20; a
    // t of zero or less means the ground is not ahead of the camera.
    const float t = -ray.origin.y / ray.direction.y;
    if (t <= 0) return std::nullopt;
    return ray.GetPoint(t);
}

engine::SceneObject* EditorApp::Pick() const {
    engine::SceneObject* root = session_.Live().Root();
    if (!root || !camera_) return nullptr;
    const ImGuiIO& io = ImGui::GetIO();
    const engine::Ray ray = camera_->ScreenPointToRay(
        {io.MousePos.x * io.DisplayFramebufferScale.x,
         (io.DisplaySize.y - io.MousePos.y) * io.DisplayFramebufferScale.y, 0});
    float best = 1e30f;
    engine::SceneObject* hit = nullptr;
    for (auto* r : root->GetComponentsInChildren<engine::MeshRenderer>()) {
        // Locked objects are passed over, so a click reaches what lies behind them.
        if (Locked(r->GetSceneObject())) continue;
        const engine::Bounds b = r->WorldBounds();
        // Slab test against the renderer's box.
        float t0 = 0, t1 = 1e30f;
        bool miss = false;
        for (int a = 0; a < 3 && !miss; ++a) {
            const float lo = b.center[a] - b.extents[a], hi = b.center[a] + b.extents[a];
            // A ray parallel to this pair of faces never crosses them, so it can hit only if it
            // starts between them. This also avoids a division by nearly zero.
            if (std::abs(ray.direction[a]) < 1e-8f) {
                miss = ray.origin[a] < lo || ray.origin[a] > hi;
                continue;
            }
            // Where the ray enters and leaves the slab: faces at 4 and 6, origin 0 and direction
            // 0.5 give 8 and 12. A negative direction yields them in reverse, hence the swap.
            float ta = (lo - ray.origin[a]) / ray.direction[a],
                  tb = (hi - ray.origin[a]) / ray.direction[a];
            if (ta > tb) std::swap(ta, tb);
            // Keeps the stretch that lies inside all slabs so far. As t0 starts at 0, a box wholly
            // behind the camera ends with t1 below t0 and is missed.
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
            miss = t0 > t1;
        }
        // The floor is under everything: anything standing on it wins at equal distance.
        const float size = glm::length(b.extents);
        // Large boxes are pushed back a little. A floor with half diagonal 20 at distance 10
        // counts as 10.4, a crate with half diagonal 1 at 10.3 as 10.32, so the crate wins.
        if (!miss && t0 + size * 0.02f < best) {
            best = t0 + size * 0.02f;
            hit = r->GetSceneObject();
        }
    }
    return hit;
}

// A press starts a drag, and the switch below carries it on frame by frame until its button is
// released. Whether ImGui wants the mouse is asked only at the start, so a drag goes on when the
// pointer crosses a panel.
void EditorApp::HandleViewport() {
    ImGuiIO& io = ImGui::GetIO();
    if (!session_.IsOpen()) return;
    // Each notch scales the distance by 0.9, so 10 becomes 9 and then 8.1, and zooming feels alike
    // near and far.
    if (io.MouseWheel != 0 && !io.WantCaptureMouse)
        distance_ = std::clamp(distance_ * std::pow(0.9f, io.MouseWheel), 2.0f, 120.0f);
    if (drag_ == Drag::None && !io.WantCaptureMouse) {
        if (ImGui::IsMouseClicked(ImGuiMouseButton_Right)) drag_ = Drag::Orbit;
        if (ImGui::IsMouseClicked(ImGuiMouseButton_Middle)) drag_ = Drag::Pan;
        if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
            const bool adding = io.KeyShift || io.KeyCtrl;
            // The order sets what a left click means: adding path nodes comes before the brush,
            // the brush before handles, and handles before selecting.
            if (addingNodesTo_) {
                if (auto p = GroundPoint())
                    Report(session_.AddPathNode(*addingNodesTo_, *p, snap_ ? grid_ : 0));
            } else if (!brush_.empty()) {
                if (auto p = GroundPoint()) {
                    const std::string error = session_.Drop(brush_, *p, snap_ ? grid_ : 0);
                    Report(error.empty() ? "placed " + brush_ : error);
                    group_.clear();
                }
            } else if (const Handle h = HandleUnderMouse(); h != Handle::None && !adding) {
                // Only a handle changes the selection; a click elsewhere selects.
                handle_ = h;
                drag_ = Drag::Handle;
                const auto ground = GroundPoint();
                dragStartGround_ = ground ? *ground : Vector3(0);
                dragStartPositions_.clear();
                std::vector<NodePath> all = group_;
                all.push_back(*session_.selection);
                // The primary object first: turns snap its yaw, moves snap its place.
                dragStartGroup_.clear();
                // Walking backwards puts the selection, pushed last, at the front: group A, B with
                // selection C gives C, B, A. Paths without a live object are skipped in both
                // lists, so their entries stay in step.
                for (auto n = all.rbegin(); n != all.rend(); ++n)
                    if (engine::SceneObject* o = session_.Live().ObjectAt(*n)) {
                        dragStartPositions_.emplace_back(*n, o->GetTransform()->Position());
                        dragStartGroup_.push_back(EditorSession::StartOf(*n, *o));
                    }
                dragPivot_ = HandleCentre();
                // Angle of the grab point around the pivot: 0 degrees along +z and 90 along +x.
                dragStartAngle_ = glm::degrees(std::atan2(dragStartGround_.x - dragPivot_.x,
                                                          dragStartGround_.z - dragPivot_.z));
            } else {
                // Path nodes are tried before meshes, so one can be picked even where a mesh lies
                // under the pointer.
                auto node = PickPathNode();
                if (!node) {
                    engine::SceneObject* hit = Pick();
                    if (hit) node = session_.Live().NodeOf(hit);
                }
                if (node && adding) {
                    // Shift or Ctrl click adds to the selection, or takes away what is in it.
                    auto in = std::find(group_.begin(), group_.end(), *node);
                    // Taking away the main selection promotes the last member of the group, so a
                    // group does not remain without a main object.
                    if (session_.selection == node) {
                        session_.selection.reset();
                        if (!group_.empty()) {
                            session_.selection = group_.back();
                            group_.pop_back();
                        }
                    } else if (in != group_.end()) {
                        group_.erase(in);
                    } else {
                        // The newly clicked object becomes the main one and the former moves into
                        // the group.
                        if (session_.selection) group_.push_back(*session_.selection);
                        session_.selection = node;
                    }
                } else if (node) {
                    session_.selection = node;
                    group_.clear();
                    revealSelection_ = true;
                } else {
                    // A drag on empty floor draws a box that selects what stands in it.
                    drag_ = Drag::Box;
                    boxStartX_ = io.MousePos.x;
                    boxStartY_ = io.MousePos.y;
                    // With Shift or Ctrl held, the present selection is kept while the box is
                    // drawn.
                    if (!adding) {
                        session_.selection.reset();
                        group_.clear();
                    }
                }
            }
        }
    }
    const ImVec2 delta = io.MouseDelta;
    switch (drag_) {
        case Drag::Orbit:
            yaw_ += delta.x * 0.3f;
            // 100 pixels turn the view by 30 degrees. The limits keep the pitch off level and off
            // vertical.
            pitch_ = std::clamp(pitch_ + delta.y * 0.3f, 10.0f, 89.0f);
            if (!ImGui::IsMouseDown(ImGuiMouseButton_Right)) drag_ = Drag::None;
            break;
        case Drag::Pan: {
            const engine::Quaternion rot = engine::math::Euler(0, yaw_, 0);
            // Only the yaw is used, so focus_ keeps its height. The step grows with the distance:
            // at 20, a move of 10 pixels shifts it by 0.3.
            focus_ += rot * Vector3(-delta.x, 0, delta.y) * (distance_ * 0.0015f);
            if (!ImGui::IsMouseDown(ImGuiMouseButton_Middle)) drag_ = Drag::None;
            break;
        }
        case Drag::Handle:
            // Motion is applied before the release is checked, so movement in the last frame still
            // counts.
            if (delta.x != 0 || delta.y != 0) DragHandle();
            if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
                drag_ = Drag::None;
                handle_ = Handle::None;
            }
            break;
        case Drag::Box:
            if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
                drag_ = Drag::None;
                // The corners go in as drawn, so the second may lie left of or above the first.
                SelectInBox(boxStartX_, boxStartY_, io.MousePos.x, io.MousePos.y);
            } else {
                ImGui::GetForegroundDrawList()->AddRect({boxStartX_, boxStartY_}, io.MousePos,
                                                        IM_COL32(255, 200, 80, 255), 0, 0, 1.5f);
            }
            break;
        case Drag::None:
            break;
    }
}

}  // namespace editor
