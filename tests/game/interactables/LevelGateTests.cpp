#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

// In every level with a gate, the gate is the only way through its wall: nobody finds a way
// past it while it is shut, and once the places its plate follows are filled it opens and the
// way leads through.
TEST(LevelGate, EveryGateOpensAWayOnceItsPlacesAreFilled) {
    for (int level : {19, 30, 33, 45, 48, 50}) {
        SCOPED_TRACE("level " + std::to_string(level));
        LevelGame g(level);
        Door* gate = nullptr;
        for (Door* d : FindObjectsOfType<Door>())
            if (d->activator) gate = d;
        ASSERT_TRUE(gate && g.Player());
        auto* nav = Runtime::Current()->Find<NavMeshWorld>();
        ASSERT_TRUE(nav && nav->IsLoaded());

        // Two metres past the gate, on the side away from the player's start.
        const Vector3 at = gate->GetTransform()->Position();
        const Vector3 start = g.Player()->GetTransform()->Position();
        Vector3 forward = gate->GetTransform()->Forward();
        if (glm::dot(start - at, forward) > 0) forward = -forward;
        const Vector3 inside = at + forward * 2.f;

        g.Seconds(0.2f);
        ASSERT_TRUE(nav->FinishTileUpdates());
        EXPECT_TRUE(gate->IsHeldShut());
        EXPECT_GT(ShortOfGoal(*nav, start, inside), 1.f) << "no way through while the gate is shut";

        // Each place the plate follows gets an object of its kind.
        std::vector<HoldableObject*> loose;
        for (HoldableObject* o : FindObjectsOfType<HoldableObject>())
            if (!o->IsMission()) loose.push_back(o);
        for (const auto& ref : gate->activator->activationObjects) {
            HoldableObject* place = ref.Get();
            ASSERT_TRUE(place);
            auto fits = std::find_if(loose.begin(), loose.end(), [&](HoldableObject* o) {
                return o->holdableType == place->holdableType;
            });
            ASSERT_NE(fits, loose.end());
            place->SetInstalledObject(*fits);
            loose.erase(fits);
        }
        g.Seconds(0.2f);
        ASSERT_TRUE(nav->FinishTileUpdates());
        EXPECT_FALSE(gate->IsHeldShut());
        EXPECT_TRUE(gate->IsCanOpen.IsAllow());
        EXPECT_LT(ShortOfGoal(*nav, start, inside), 0.3f) << "the open gate leads through";
    }
}
