/*
 * Checks which free object AssignReturnObjects hands to which guard. A Yard holds both input
 * lists, and each carrier's callback writes to the slot of `assigned` with its own index. Slots
 * start at a marker pointer, which tells a guard that was never called from one called with null.
 */
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "game/level/ReturnAssignment.h"
#include "game/player/HoldableObject.h"

using namespace engine;
using namespace game;

namespace {
struct Yard {
    Runtime rt;
    std::vector<Ref<HoldableObject>> free;
    std::vector<ReturnCarrier> carriers;
    std::vector<HoldableObject*> assigned;  // per carrier: its "ReturnObject"
    HoldableObject* Loose(const char* name, Vector3 at) {
        auto* o = SceneObject::Create(name);
        o->GetTransform()->SetPosition(at);
        auto* h = o->AddComponent<HoldableObject>();
        free.emplace_back(h);
        return h;
    }
    void Carrier(Vector3 at, bool holding = false, std::string tree = "Patrol") {
        const size_t i = carriers.size();
        assigned.push_back(reinterpret_cast<HoldableObject*>(-1));  // untouched so far
        // The callback keeps `this` and an index, so it still finds its slot after `assigned`
        // reallocates; a Yard must not be copied or moved once it has carriers.
        carriers.push_back({at, holding, std::move(tree), {}, [this, i](HoldableObject* o) { assigned[i] = o; }});
    }
};
HoldableObject* const kUntouched = reinterpret_cast<HoldableObject*>(-1);
}  // namespace

TEST(ReturnAssignment, ReachOfTwoOnTheGroundPlane) {
    struct Case {
        float distance;
        bool assigned;
    };
    // The limit is inclusive. Were the height of 5 counted, even the first distance would come to
    // about 5.4 and fail.
    for (Case c : {Case{2.0f, true}, {2.01f, false}}) {
        Yard s;
        HoldableObject* o = s.Loose("o", {0, 0, 0});
        s.Carrier({c.distance, 5, 0});  // height does not count
        AssignReturnObjects(s.free, s.carriers);
        EXPECT_EQ(s.assigned[0], c.assigned ? o : kUntouched) << c.distance;
    }
}

TEST(ReturnAssignment, TiesGoToTheFirstAndBusyGuardsAreLeftAlone) {
    Yard s;
    HoldableObject* o = s.Loose("o", {0, 0, 0});
    s.Carrier({1, 0, 0});
    s.Carrier({-1, 0, 0});
    s.Carrier({0, 0, 0.5f}, /*holding=*/true);
    s.Carrier({0, 0, -0.5f}, false, "Chase");
    // The first two guards tie at 1 unit. The other two stand nearer, at 0.5, and would win if
    // holding something or running "Chase" did not rule them out.
    AssignReturnObjects(s.free, s.carriers);
    EXPECT_EQ(s.assigned[0], o);
    EXPECT_EQ(s.assigned[1], nullptr);  // qualified: cleared
    EXPECT_EQ(s.assigned[2], kUntouched);
    EXPECT_EQ(s.assigned[3], kUntouched);
}

TEST(ReturnAssignment, AFarGuardThatSeesTheObjectQualifiesAndLaterObjectsWin) {
    Yard s;
    HoldableObject* near = s.Loose("near", {0, 0, 0});
    HoldableObject* far = s.Loose("far", {10, 0, 0});
    auto* look = SceneObject::Create("look", far->GetTransform());
    look->SetLayer(11);
    s.Carrier({1, 0, 0});
    // The guard is 9 units from "far", so only sight can qualify it; what it sees is the object's
    // child on layer 11.
    s.carriers[0].visibleTargets.push_back(look->GetTransform());
    AssignReturnObjects(s.free, s.carriers);
    // It qualifies for both; the later object in the list takes it.
    EXPECT_EQ(s.assigned[0], far);
    look->SetLayer(0);  // a target on another layer is not the object
    s.free = {Ref<HoldableObject>(far)};
    s.assigned[0] = kUntouched;
    AssignReturnObjects(s.free, s.carriers);
    EXPECT_EQ(s.assigned[0], kUntouched);
    (void)near;
}
