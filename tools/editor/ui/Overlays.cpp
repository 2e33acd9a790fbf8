// What the editor draws over the level: the ground grid, guards' view cones, trigger volumes,
// the baked navmesh, patrol paths, the selection and where a picked template would land. All
// of it is lines projected with the editor camera onto ImGui's background layer, under the
// panels.

#include <imgui.h>

#include <DetourNavMesh.h>

#include <cmath>

#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshWorld.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/sensor/FOVCollider.h"
#include "engine/spline/PathManager.h"
#include "game/guards/FieldOfViewVisualization.h"
#include "tools/editor/ui/EditorApp.h"

namespace editor {

using engine::Vector3;

namespace {

// Projects world-space points to window points and joins them with ImGui lines. DrawOverlays
// builds one Painter per call and feeds it a layer for each switched-on flag, then the selection
// and the brush marker regardless of those flags. Shapes are worked out in world space and reach
// the draw list through Screen, which drops points not beyond the near plane. Navmesh edges are
// the one layer kept between calls, in navLines_, and they are rebuilt when the document's
// revision changes. PickPathNode uses the same projection, so a click is tested against the spot
// where a path point is drawn.
class Painter {
public:
    explicit Painter(engine::Camera& camera)
        : camera_(camera), list_(ImGui::GetBackgroundDrawList()) {}

    // WorldToScreenPoint answers in framebuffer pixels with y going up, while ImGui wants window
    // units with y going down. With a framebuffer scale of 2 and a window 800 high, a pixel y of
    // 1200 becomes 800 - 600 = 200.
    std::optional<ImVec2> Screen(const Vector3& world) const {
        const Vector3 s = camera_.WorldToScreenPoint(world);
        if (s.z <= camera_.nearClipPlane) return std::nullopt;
        const ImGuiIO& io = ImGui::GetIO();
        return ImVec2(s.x / io.DisplayFramebufferScale.x,
                      io.DisplaySize.y - s.y / io.DisplayFramebufferScale.y);
    }
    // A line with one end not beyond the near plane is left out whole instead of being cut at the
    // plane, so long lines vanish when the camera stands between their ends.
    void Line(const Vector3& a, const Vector3& b, ImU32 colour, float width = 1.5f) {
        auto sa = Screen(a), sb = Screen(b);
        if (sa && sb) list_->AddLine(*sa, *sb, colour, width);
    }
    // The radius is in window units, not world units, so a marker keeps its size at any distance.
    void Circle(const Vector3& c, float radius, ImU32 colour, bool filled = false) {
        if (auto s = Screen(c)) {
            if (filled)
                list_->AddCircleFilled(*s, radius, colour);
            else
                list_->AddCircle(*s, radius, colour, 0, 2);
        }
    }
    void Box(const glm::mat4& toWorld, const Vector3& center, const Vector3& size, ImU32 colour) {
        Vector3 corners[8];
        // The bits of i choose the side on x, y and z. Corner 5 is binary 101: +x, -y, +z. The
        // size is applied before toWorld, so a rotated or scaled object gets a box turned and
        // scaled with it.
        for (int i = 0; i < 8; ++i) {
            const Vector3 local = center + Vector3((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f,
                                                   (i & 4) ? 0.5f : -0.5f) *
                                               size;
            corners[i] = Vector3(toWorld * glm::vec4(local, 1));
        }
        // Two corners share an edge when their numbers differ in one bit: the first four pairs run
        // along x, the next four along y, the last four along z. Renumbering the corners means
        // redoing this table.
        static const int edges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                         {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
        for (const auto& e : edges) Line(corners[e[0]], corners[e[1]], colour);
    }
    ImDrawList* List() { return list_; }

private:
    engine::Camera& camera_;
    ImDrawList* list_;
};

// Polygon edges of the level's baked navmesh, in pairs.
std::vector<Vector3> NavEdges(engine::Runtime& runtime, const std::string& base64) {
    // The points are copied out, so they stay valid after the mesh is unloaded below. An empty or
    // unloadable text gives no lines.
    std::vector<Vector3> out;
    auto& world = runtime.Get<engine::NavMeshWorld>();
    if (base64.empty() || !world.LoadFromBase64(base64, "editor")) return out;
    world.FinishTileUpdates();
    const dtNavMesh* mesh = world.GetNavMesh();
    for (int i = 0; mesh && i < mesh->getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh->getTile(i);
        // Detour keeps a fixed array of tile slots, and a slot with no tile in it has no header.
        if (!tile || !tile->header) continue;
        for (int p = 0; p < tile->header->polyCount; ++p) {
            const dtPoly& poly = tile->polys[p];
            // Off-mesh links are stored as polygons too, but they have no outline to draw.
            if (poly.getType() != DT_POLYTYPE_GROUND) continue;
            for (int v = 0; v < poly.vertCount; ++v) {
                const float* a = &tile->verts[poly.verts[v] * 3];
                // The modulo joins the last corner to the first: a polygon of 5 corners gives 5
                // pairs, the last one from corner 4 to corner 0. Corner numbers index triples of
                // floats, hence the times 3.
                const float* b = &tile->verts[poly.verts[(v + 1) % poly.vertCount] * 3];
                // Raised by 0.03 to lift the lines just off the surface they describe.
                out.emplace_back(a[0], a[1] + 0.03f, a[2]);
                out.emplace_back(b[0], b[1] + 0.03f, b[2]);
            }
        }
    }
    world.Unload();
    return out;
}

}  // namespace

void EditorApp::DrawOverlays() {
    if (!camera_ || !session_.IsOpen()) return;
    engine::SceneObject* root = session_.Live().Root();
    if (!root) return;
    Painter paint(*camera_);

    if (showGrid_) {
        // The spacing is a multiple of the snap grid so that the lines do not crowd: a grid of
        // 0.25 gives 1, 0.5 gives 1 and 1 gives 2. The lower limit of 0.25 also keeps the step
        // above zero, without which the loop below would not end.
        const float step = std::max(grid_, 0.25f) * (grid_ < 0.5f ? 4 : 2);
        const float half = 12;
        const ImU32 c = IM_COL32(255, 255, 255, 40);
        // The small allowance keeps the last line when rounding in the repeated sum carries v
        // slightly past half.
        for (float v = -half; v <= half + 1e-3f; v += step) {
            paint.Line({focus_.x + v, 0.01f, focus_.z - half},
                       {focus_.x + v, 0.01f, focus_.z + half}, c, 1);
            paint.Line({focus_.x - half, 0.01f, focus_.z + v},
                       {focus_.x + half, 0.01f, focus_.z + v}, c, 1);
        }
    }
    if (showNavmesh_) {
        // Decoding and loading the mesh is too much work for each frame, so it is done again only
        // when the document has a new revision. While the layer is off nothing is loaded.
        if (navRevision_ != session_.Doc().Revision()) {
            navRevision_ = session_.Doc().Revision();
            std::string bytes;
            // If several Level components are present the last one wins; with none, bytes stays
            // empty and the old lines are replaced by nothing.
            for (const Json& c : session_.Doc().Root().value("components", Json::array()))
                if (c.is_object() && c.value("type", "") == "Level") bytes = c.value("bytes", "");
            navLines_ = NavEdges(runtime_, bytes);
        }
        for (size_t i = 0; i + 1 < navLines_.size(); i += 2)
            paint.Line(navLines_[i], navLines_[i + 1], IM_COL32(40, 200, 255, 150), 1);
    }
    if (showTriggers_) {
        for (auto* c : root->GetComponentsInChildren<engine::Collider>(true)) {
            // FOV colliders are left to the cone layer, which shows their direction and angle
            // instead of a box.
            if (!c->IsTriggerVolume() || dynamic_cast<engine::FOVCollider*>(c)) continue;
            const glm::mat4 m = c->GetSceneObject()->GetTransform()->LocalToWorldMatrix();
            // A box collider keeps its own orientation through the matrix. Other shapes fall back
            // on their world bounds, so the identity matrix goes with them; extents are half
            // sizes, hence the doubling.
            if (auto* box = dynamic_cast<engine::BoxCollider*>(c)) {
                paint.Box(m, box->center, box->size, IM_COL32(120, 255, 120, 200));
            } else {
                const engine::Bounds b = c->GetBounds();
                paint.Box(glm::mat4(1), b.center, b.extents * 2.0f, IM_COL32(120, 255, 120, 200));
            }
        }
    }
    if (showCones_) {
        // A fan on the ground from `eye` along the object's facing.
        auto fan = [&](const engine::Transform* t, float length, float angle, ImU32 colour) {
            const Vector3 eye = t->Position() + Vector3(0, 0.05f, 0);
            const int steps = 16;
            Vector3 prev = eye;
            for (int i = 0; i <= steps; ++i) {
                // Seventeen directions spread evenly about the facing. For an angle of 90, a runs
                // from -45 to 45 in steps of 5.625.
                const float a = -angle * 0.5f + angle * i / steps;
                Vector3 dir = t->Rotation() * (engine::math::Euler(0, a, 0) * Vector3(0, 0, 1));
                // Flattening before normalizing keeps the outline level and at full length even
                // when the object is tilted up or down.
                dir.y = 0;
                const Vector3 p = eye + glm::normalize(dir) * length;
                paint.Line(prev, p, colour, 2);
                // prev starts at the eye, so the first line is one side of the fan and the
                // following ones are the arc; the line after the loop closes the other side.
                prev = p;
            }
            paint.Line(prev, eye, colour, 2);
        };
        // What guards see, and the sensor cones of whatever has one.
        for (auto* view : root->GetComponentsInChildren<game::FieldOfViewVisualization>(true))
            fan(view->GetSceneObject()->GetTransform(), view->viewRadius, view->viewAngle,
                IM_COL32(255, 70, 50, 235));
        for (auto* fov : root->GetComponentsInChildren<engine::FOVCollider>(true)) {
            const engine::Transform* t = fov->GetSceneObject()->GetTransform();
            // The sensor's length is in the object's own space and is scaled along z, the
            // direction it points. The guards' viewRadius above is drawn unscaled.
            fan(t, fov->Length() * t->LossyScale().z, fov->FOVAngle(), IM_COL32(255, 210, 60, 220));
        }
    }
    if (showPaths_) {
        for (auto* path : root->GetComponentsInChildren<engine::PathManager>(true)) {
            const auto points = path->GetPathPoints();
            for (size_t i = 0; i + 1 < points.size(); ++i)
                paint.Line(points[i] + Vector3(0, 0.05f, 0), points[i + 1] + Vector3(0, 0.05f, 0),
                           IM_COL32(255, 90, 200, 230), 2.5f);
            for (size_t i = 0; i < points.size(); ++i) {
                // The dot sits on the point itself and the number beside it is the index in
                // GetPathPoints, counted from 0.
                paint.Circle(points[i], 7, IM_COL32(255, 90, 200, 255), true);
                if (auto s = paint.Screen(points[i]))
                    paint.List()->AddText({s->x + 8, s->y - 8}, IM_COL32(255, 255, 255, 255),
                                          std::to_string(i).c_str());
            }
        }
    }
    if (engine::SceneObject* sel = session_.Selected()) {
        bool any = false;
        engine::Bounds all;
        for (auto* r : sel->GetComponentsInChildren<engine::MeshRenderer>()) {
            const engine::Bounds b = r->WorldBounds();
            // The first renderer's bounds replace the default ones. Growing the default Bounds
            // instead would pull whatever it starts with into the box.
            if (!any) {
                all = b;
                any = true;
            } else {
                all.Encapsulate(b.Min());
                all.Encapsulate(b.Max());
            }
        }
        if (any)
            paint.Box(glm::mat4(1), all.center, all.extents * 2.0f + Vector3(0.04f),
                      IM_COL32(255, 140, 0, 255));
        // Drawn even when nothing below the object has a mesh, so that an empty object can still
        // be seen when selected.
        paint.Circle(sel->GetTransform()->Position(), 5, IM_COL32(255, 140, 0, 255), true);
    }
    // No marker while the mouse belongs to a panel.
    if (!brush_.empty() && !ImGui::GetIO().WantCaptureMouse)
        if (auto p = GroundPoint()) {
            Vector3 q = *p;
            if (snap_) {
                // Rounds to the nearest grid line: with a grid of 0.5, x = 1.3 gives round(2.6) *
                // 0.5 = 1.5. The height is left as the ground point gave it.
                q.x = std::round(q.x / grid_) * grid_;
                q.z = std::round(q.z / grid_) * grid_;
            }
            paint.Circle(q, 10, IM_COL32(255, 255, 255, 255));
            paint.Line(q - Vector3(0.3f, 0, 0), q + Vector3(0.3f, 0, 0),
                       IM_COL32(255, 255, 255, 255));
            paint.Line(q - Vector3(0, 0, 0.3f), q + Vector3(0, 0, 0.3f),
                       IM_COL32(255, 255, 255, 255));
        }
}

// Returns the first path point found under the mouse, in the order of the paths and their
// waypoints, not the nearest one. Points cannot be picked while the path layer is hidden.
std::optional<NodePath> EditorApp::PickPathNode() const {
    engine::SceneObject* root = session_.Live().Root();
    if (!root || !camera_ || !showPaths_) return std::nullopt;
    Painter paint(*camera_);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    for (auto* path : root->GetComponentsInChildren<engine::PathManager>(true))
        for (engine::Transform* w : path->GetWaypoints())
            if (auto s = paint.Screen(w->Position())) {
                const float dx = s->x - mouse.x, dy = s->y - mouse.y;
                // The squared distance is compared with 100, a reach of 10 window units around the
                // point. Waypoints that are not nodes of the document have no path to return and
                // are passed over.
                if (dx * dx + dy * dy < 100 && session_.Live().IsNode(w->GetSceneObject()))
                    return session_.Live().NodeOf(w->GetSceneObject());
            }
    return std::nullopt;
}

}  // namespace editor
