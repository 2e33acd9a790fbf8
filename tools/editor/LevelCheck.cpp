/*
 * Runs one round of checks over the editor's live copy and gathers messages, each with the node it
 * concerns. ScanLevel walks the scene once and sorts out the player, the holdable objects, their
 * places and the wall boxes; the later checks share that Scan and append to one list. They test
 * the stored navmesh, walking reach, mission steps, view cones and what the HUD covers. CheckReach
 * borrows the runtime's NavMeshWorld, loading the document's navmesh into it and unloading it
 * afterwards. The checks that start from the player's position do nothing without one.
 */
#include "tools/editor/LevelCheck.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/Asset.h"
#include "engine/core/Mesh.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshWorld.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/FollowCamera.h"
#include "engine/sensor/FOVCollider.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "game/guards/FieldOfViewVisualization.h"
#include "game/level/Level.h"
#include "game/player/Character.h"
#include "game/player/HoldableObject.h"
#include "game/player/HoldableObjectType.h"
#include "tools/editor/EditorSession.h"

namespace editor {

using engine::Vector3;

namespace {

// How near the player must get to an object or a place to use it.
constexpr float kReach = 1.0f;
constexpr int kWallLayer = 10;
// A share of the screen height inside the HUD band's lower edge.
constexpr float kBandMargin = 0.02f;
// The banner's band at the bottom of a 9:16 phone, in canvas units.
constexpr float kBannerUnits = engine::UISystem::kBannerHeight;

// Gives "?" for null, so a message can be built even when a path leads to no live object.
std::string NameOf(const engine::SceneObject* o) {
    return o ? o->GetName() : std::string("?");
}

// Keeps what follows the last slash: "Kinds/Box" gives "Box", and a path without a slash is used
// whole.
std::string TypeName(const std::shared_ptr<game::HoldableObjectType>& type) {
    if (!type) return "(no type)";
    const std::string& path = type->Path();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Distance on the ground only; a difference in height does not count.
float Planar(const Vector3& a, const Vector3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Whether the segment from a to b passes through the box.
bool SegmentHitsBox(const Vector3& a, const Vector3& b, const engine::Bounds& box) {
    // Clips the segment against the box one axis at a time; [t0, t1] is the part still inside all
    // the axes tested so far. With x running from 0 to 10 and a box from 4 to 5, x leaves t = 0.4
    // to 0.5. Once the interval is empty, the segment misses.
    float t0 = 0, t1 = 1;
    const Vector3 d = b - a, lo = box.Min(), hi = box.Max();
    for (int i = 0; i < 3; ++i) {
        // A segment parallel to this pair of faces would divide by nearly zero. It either lies
        // between them for its whole length or misses the box.
        if (std::abs(d[i]) < 1e-8f) {
            if (a[i] < lo[i] || a[i] > hi[i]) return false;
            continue;
        }
        float ta = (lo[i] - a[i]) / d[i], tb = (hi[i] - a[i]) / d[i];
        // A segment running towards lower coordinates meets the high face first, so the two are
        // put in order of entry and exit.
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

// The pointers lead into the live copy, so a Scan must not be used after that copy is rebuilt. The
// wall boxes are held by value.
struct Scan {
    engine::SceneObject* player = nullptr;
    std::vector<game::HoldableObject*> objects, places;
    std::vector<engine::Bounds> walls;
};

// The first player character found is the one used; further ones are ignored. A holdable whose
// IsMission() is true counts as a place to fill, any other as an object to carry. Trigger volumes
// on the wall layer are left out, as they should not hide anything from a guard.
Scan ScanLevel(engine::SceneObject* root) {
    Scan s;
    for (auto* c : root->GetComponentsInChildren<game::Character>(true))
        if (c->GetControlType() == game::Character::ControlType::player && !s.player)
            s.player = c->GetSceneObject();
    for (auto* h : root->GetComponentsInChildren<game::HoldableObject>(true))
        (h->IsMission() ? s.places : s.objects).push_back(h);
    for (auto* c : root->GetComponentsInChildren<engine::Collider>(true))
        if (c->GetSceneObject()->Layer() == kWallLayer && !c->IsTriggerVolume())
            s.walls.push_back(c->GetBounds());
    return s;
}

// Compares the stored navmesh with a fresh bake as base64 text, so any differing byte counts as
// out of date. This costs a full bake on each run whenever a navmesh is stored.
void CheckNavmesh(EditorSession& session, std::vector<Finding>& out) {
    const std::string stored = session.StoredNavmesh();
    if (stored.empty()) {
        // An empty NodePath names the document's root, because NodeAt then takes no step down.
        out.push_back(
            {"the navmesh is not baked: guards and the bots cannot walk (Ctrl+B)", NodePath{}});
        return;
    }
    std::string error;
    const auto fresh = session.BakedNavmesh(EditorSession::DefaultBakeSettings(), error);
    if (!fresh)
        out.push_back({"the navmesh cannot be baked: " + error, NodePath{}});
    else if (*fresh != stored)
        out.push_back(
            {"the navmesh is older than the colliders: bake it again (Ctrl+B)", NodePath{}});
}

// Walks from the player's start to each object and place on the stored navmesh, not on a fresh
// bake, so it judges what the document holds now. A missing or unloadable navmesh ends the check
// without a finding. Each return after a successful load must unload the world first.
void CheckReach(EditorSession& session, const Scan& scan, std::vector<Finding>& out) {
    if (!scan.player) return;
    const std::string stored = session.StoredNavmesh();
    auto& world = session.GetRuntime().Get<engine::NavMeshWorld>();
    if (stored.empty() || !world.LoadFromBase64(stored, "check")) return;
    world.FinishTileUpdates();
    const Vector3 start = scan.player->GetTransform()->Position();
    Vector3 from;
    // Paths begin at the navmesh point found near the start, which may differ a little from where
    // the player stands. Without such a point no path can be asked for, so one finding about the
    // player replaces one for each object.
    if (!world.SamplePosition(start, {1, 2, 1}, from)) {
        out.push_back({"the player starts off the navmesh", session.Live().NodeOf(scan.player)});
        world.Unload();
        return;
    }
    auto check = [&](game::HoldableObject* h, const char* what) {
        // Something already installed at the start need not be walked to.
        if (h->IsInstalledOnStart()) return;
        const Vector3 target = h->GetSceneObject()->GetTransform()->Position();
        const std::vector<Vector3> path = world.FindPath(from, target);
        // A path may stop short of its target, so what counts is the gap between its last point
        // and the target: ending 0.8 m away passes, 1.4 m is reported. An empty path gets a
        // distance far above kReach and so is reported too.
        const float left = path.empty() ? 1e9f : Planar(path.back(), target);
        if (left > kReach) {
            char metres[32];
            std::snprintf(metres, sizeof metres, "%.1f", left);
            out.push_back({std::string(what) + " " + NameOf(h->GetSceneObject()) +
                               " cannot be reached: the navmesh ends " + metres + " m from it",
                           session.Live().NodeOf(h->GetSceneObject())});
        }
    };
    for (auto* h : scan.objects) check(h, "object");
    for (auto* h : scan.places) check(h, "place");
    world.Unload();
}

// Counts places and objects still to be used by their type pointer, then compares the counts for
// each mission step. Two places of a kind with one object to carry give a finding; spare objects
// do not.
void CheckSteps(EditorSession& session, const Scan& scan, std::vector<Finding>& out) {
    engine::SceneObject* root = session.Live().Root();
    auto* level = root->GetComponent<game::Level>();
    if (!level) return;
    if (level->steps.empty()) {
        out.push_back({"the level has no mission step: it is won as it starts", NodePath{}});
        return;
    }
    std::map<const game::HoldableObjectType*, int> places, objects;
    for (auto* h : scan.places)
        if (!h->IsInstalledOnStart()) ++places[h->holdableType.get()];
    for (auto* h : scan.objects)
        if (!h->IsInstalledOnStart()) ++objects[h->holdableType.get()];
    for (size_t i = 0; i < level->steps.size(); ++i) {
        const auto& type = level->steps[i];
        const std::string step =
            "mission step " + std::to_string(i + 1) + " (" + TypeName(type) + ")";
        // A kind that was never counted reads as 0, since the map's operator[] adds a zero entry.
        // A step without a type looks up the null key here and is sorted out just below.
        const int p = places[type.get()], o = objects[type.get()];
        if (!type)
            out.push_back({step + " names no object kind", NodePath{}});
        else if (p == 0)
            out.push_back(
                {step + " has no place of its kind: it is done before it starts", NodePath{}});
        else if (o < p)
            out.push_back({step + " has " + std::to_string(p) + " place(s) but " +
                               std::to_string(o) + " object(s) to fill them",
                           NodePath{}});
    }
}

// Tests two sources of a guard's sight, the drawn cone and the sensor, against the player's start.
// Both go through the same `covers` test, which works on the ground plane apart from the walls'
// heights.
void CheckCones(EditorSession& session, const Scan& scan, std::vector<Finding>& out) {
    if (!scan.player) return;
    engine::SceneObject* root = session.Live().Root();
    const Vector3 start = scan.player->GetTransform()->Position();
    auto covers = [&](const engine::Transform* t, float radius, float angle) {
        const Vector3 eye = t->Position();
        if (Planar(eye, start) > radius) return false;
        Vector3 forward = t->Rotation() * Vector3(0, 0, 1), to = start - eye;
        // Flattening both directions makes the angle one seen from above. A cone pointing straight
        // up or down has no direction left and covers nothing.
        forward.y = to.y = 0;
        if (glm::length(forward) < 1e-5f) return false;
        // A start right under the eye has no direction to normalise, so it counts as dead ahead.
        const float cosine =
            glm::length(to) < 1e-4f ? 1.0f : glm::dot(glm::normalize(forward), glm::normalize(to));
        // The angle is the full width of the cone, so a 90 degree cone reaches 45 degrees to each
        // side. The clamp matters because rounding can push the cosine just past 1, where acos
        // gives NaN, and a NaN would slip through this comparison as if inside the cone.
        if (std::acos(std::clamp(cosine, -1.0f, 1.0f)) > glm::radians(angle * 0.5f)) return false;
        // A wall between the eye and the start hides it.
        const Vector3 a(eye.x, 0.5f, eye.z), b(start.x, 0.5f, start.z);
        // Both ends lie at height 0.5, so a wall hides the start only if its box spans that
        // height.
        for (const engine::Bounds& w : scan.walls)
            if (SegmentHitsBox(a, b, w)) return false;
        return true;
    };
    auto report = [&](const engine::SceneObject* o) {
        const auto node = session.Live().NodeOf(o);
        // A guard may have both a drawn cone and a sensor that lead to the same node, which should
        // give one finding. Earlier ones are recognised by the word "cone" in their text, so
        // rewording the message below must keep it.
        for (const Finding& f : out)
            if (f.node == node && f.text.find("cone") != std::string::npos) return;
        out.push_back({NameOf(session.Live().ObjectAt(node.value_or(NodePath{}))) +
                           "'s view cone covers the player's start",
                       node});
    };
    for (auto* view : root->GetComponentsInChildren<game::FieldOfViewVisualization>(true))
        if (covers(view->GetSceneObject()->GetTransform(), view->viewRadius, view->viewAngle))
            report(view->GetSceneObject());
    for (auto* fov : root->GetComponentsInChildren<engine::FOVCollider>(true)) {
        const engine::Transform* t = fov->GetSceneObject()->GetTransform();
        // The player's own sensor (what it can reach) sees its start, of course.
        if (t->IsChildOf(scan.player->GetTransform())) continue;
        // The sensor's length is in its own units and is scaled to world size along its forward
        // axis: length 5 at scale 2 reaches 10.
        if (covers(t, fov->Length() * t->LossyScale().z, fov->FOVAngle()))
            report(fov->GetSceneObject());
    }
}

// How far down from the top of the screen the HUD reaches: the lowest edge of the HUD's parts
// that hang from the top, as a share of the canvas height.
float HudBand(engine::Resources& resources, float referenceHeight) {
    auto hud = resources.LoadTemplate("UI/Hud");
    if (!hud) return 0;
    float band = 0;
    const engine::Transform* top = hud->Root()->GetTransform();
    for (int i = 0; i < top->ChildCount(); ++i) {
        auto* rect = top->GetChild(i)->GetSceneObject()->GetComponent<engine::RectTransform>();
        // Only parts with both vertical anchors at the top edge hang from it; the others say
        // nothing about the band.
        if (!rect || rect->anchorMin.y < 1 || rect->anchorMax.y < 1) continue;
        // The lower edge measured down from the top: the pivot's depth plus the part of the height
        // below the pivot. A part 100 high at y = -40 reaches 140 with its pivot at the top (1)
        // and 90 with it in the middle (0.5).
        band = std::max(band, -rect->anchoredPosition.y + rect->sizeDelta.y * rect->pivot.y);
    }
    return band / referenceHeight;
}

// The game's camera as a level starts: the main scene's follow camera framing the player in
// the room the level's solid colliders enclose, on a portrait screen of the canvas's shape.
void CheckHud(EditorSession& session, const Scan& scan, std::vector<Finding>& out) {
    if (!scan.player) return;
    engine::Resources& resources = session.GetRuntime().GetResources();
    std::shared_ptr<engine::Template> main;
    try {
        main = resources.LoadTemplate("Scenes/Main");
    } catch (const engine::AssetError&) {
        return;
    }
    if (!main) return;
    auto follows = main->Root()->GetComponentsInChildren<engine::FollowCamera>(true);
    auto cameras = main->Root()->GetComponentsInChildren<engine::Camera>(true);
    auto canvases = main->Root()->GetComponentsInChildren<engine::Canvas>(true);
    // Without a follow camera and a camera there is no view to compute. A missing canvas only
    // falls back to 1080 by 1920.
    if (follows.empty() || cameras.empty()) return;
    const engine::FollowCamera& follow = *follows.front();
    const engine::Vector2 reference =
        canvases.empty() ? engine::Vector2(1080, 1920) : canvases.front()->referenceResolution;
    const float band = HudBand(resources, reference.y);
    // No part hanging from the top means nothing can be covered.
    if (band <= 0) return;

    engine::Bounds room;
    const bool any = engine::SolidCollidersBounds(*session.Live().Root(), room);
    // The band the HUD takes at the top and the banner's at the bottom, as the game tells its
    // camera (on a 9:16 phone: no insets).
    const engine::Camera& camera = *cameras.front();
    const float height = static_cast<float>(camera.pixelHeight);
    const Vector3 player = scan.player->GetTransform()->Position();
    // Both insets are passed in pixels: the band is already a share of the height, while the
    // banner is first divided by the canvas height. With no solid collider there is no room to
    // frame, so the camera simply keeps its offset from the player.
    const Vector3 eye = any ? follow.GoalPositionFor(room, band * height,
                                                     kBannerUnits / reference.y * height, player)
                            : player + follow.lookAhead + follow.offset;
    // The camera looks back along its offset, so the view direction does not depend on where the
    // eye ended up.
    const engine::Quaternion look = engine::math::LookRotation(-follow.offset);
    const float tanHalf = std::tan(glm::radians(camera.fieldOfView * 0.5f));
    const float aspect = reference.x / reference.y;
    // The share of the screen height from the top at which a point shows, if it shows.
    auto screenY = [&](const Vector3& p) -> std::optional<float> {
        // Brings the point into the camera's space, with z as depth. Dividing by depth and the
        // half-angle's tangent puts the visible picture between -1 and 1 on both axes. Points
        // behind the eye or nearer than 0.1 are dropped before that division.
        const Vector3 local = glm::inverse(look) * (p - eye);
        if (local.z <= 0.1f) return std::nullopt;
        const float x = local.x / (local.z * tanHalf * aspect), y = local.y / (local.z * tanHalf);
        // Off the screen: the camera shows it later, as the player walks.
        if (std::abs(x) > 1 || std::abs(y) > 1) return std::nullopt;
        // Turns up-positive -1..1 into a share from the top: y = 1 gives 0, y = 0.8 gives 0.1 and
        // y = -1 gives 1.
        return (1 - y) * 0.5f;
    };
    auto check = [&](const engine::SceneObject* o, const char* what) {
        // Where it stands: an object whose foot shows well inside the band is hidden among
        // the HUD. One just below the lowest row (the mission steps, whose row is mostly
        // empty) still shows, as the first level's place does.
        const auto y = screenY(o->GetTransform()->Position());
        // With a band of 0.15, a foot at 0.12 is reported and one at 0.14 is not, as the limit is
        // 0.13.
        if (!y || *y >= band - kBandMargin) return;
        char share[16];
        std::snprintf(share, sizeof share, "%.0f%%", band * 100);
        out.push_back({std::string(what) + " " + NameOf(o) +
                           " is under the HUD as the level starts (the top " + share +
                           " of the screen)",
                       session.Live().NodeOf(o)});
    };
    for (auto* h : scan.objects) check(h->GetSceneObject(), "object");
    for (auto* h : scan.places) check(h->GetSceneObject(), "place");
    for (auto* c : session.Live().Root()->GetComponentsInChildren<game::Character>(true))
        if (c->GetControlType() == game::Character::ControlType::AI)
            check(c->GetSceneObject(), "guard");
}

}  // namespace

// Without a live root the result is that single finding, because the checks below read the live
// scene. A missing player is reported here once; the checks that need one then return quietly,
// while the navmesh and step checks still run.
std::vector<Finding> CheckLevel(EditorSession& session) {
    std::vector<Finding> out;
    if (!session.IsOpen() || !session.Live().Root()) {
        out.push_back({"the level does not build: " + session.LastBuildError(), NodePath{}});
        return out;
    }
    const Scan scan = ScanLevel(session.Live().Root());
    if (!scan.player) out.push_back({"the level has no player", NodePath{}});
    CheckNavmesh(session, out);
    CheckReach(session, scan, out);
    CheckSteps(session, scan, out);
    CheckCones(session, scan, out);
    CheckHud(session, scan, out);
    for (const Reference& r : session.clearedReferences)
        out.push_back({r.text + " was cleared by a delete", r.node});
    return out;
}

}  // namespace editor
