#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "../LevelGame.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshWorld.h"
#include "game/interactables/Activator.h"
#include "game/interactables/Door.h"

using namespace engine;
using namespace game;
using namespace leveltest;

namespace {
// How far short of `to` the best way from `from` ends.
float ShortOfGoal(const NavMeshWorld& nav, Vector3 from, Vector3 to) {
    const std::vector<Vector3> path = nav.FindPath(from, to);
    if (path.empty()) return 1e9f;
    Vector3 gap = path.back() - to;
    gap.y = 0;
    return glm::length(gap);
}
}  // namespace

// The vault gate of level 26 is the only way into the vault: nobody finds a way in while it is
// shut, and once the first object sits in its place the gate opens and the way leads in.
TEST(LevelGate, TheVaultGateOpensAWayOnceItsPlaceIsFilled) {
    LevelGame g(26);
    Door* gate = nullptr;
    for (Door* d : FindObjectsOfType<Door>())
        if (d->activator) gate = d;
    ASSERT_TRUE(gate && g.Player());
    HoldableObject* place = gate->activator->activationObjects.at(0).Get();
    HoldableObject* crate = nullptr;
    HoldableObject* behind = nullptr;  // the object of the next step, in the vault
    for (HoldableObject* o : FindObjectsOfType<HoldableObject>()) {
        if (o->IsMission()) continue;
        (o->holdableType == place->holdableType ? crate : behind) = o;
    }
    ASSERT_TRUE(crate && behind);
    auto* nav = Runtime::Current()->Find<NavMeshWorld>();
    ASSERT_TRUE(nav && nav->IsLoaded());

    // Two metres past the gate, on the side of the object behind it.
    const Vector3 at = gate->GetTransform()->Position();
    Vector3 forward = gate->GetTransform()->Forward();
    if (glm::dot(behind->GetTransform()->Position() - at, forward) < 0) forward = -forward;
    const Vector3 inside = at + forward * 2.f;
    const Vector3 start = g.Player()->GetTransform()->Position();

    g.Seconds(0.2f);
    ASSERT_TRUE(nav->FinishTileUpdates());
    EXPECT_TRUE(gate->IsHeldShut());
    EXPECT_GT(ShortOfGoal(*nav, start, inside), 1.f) << "no way in while the gate is shut";

    place->SetInstalledObject(crate);
    g.Seconds(0.2f);
    ASSERT_TRUE(nav->FinishTileUpdates());
    EXPECT_FALSE(gate->IsHeldShut());
    EXPECT_TRUE(gate->IsCanOpen.IsAllow());
    EXPECT_LT(ShortOfGoal(*nav, start, inside), 0.3f) << "the open gate leads in";
}
