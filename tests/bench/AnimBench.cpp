// Cost of animating the level's people: one animate phase of N guard skeletons walking with a
// carried box on the arms layer (two layers, a crossfade now and then).

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/anim/StateMachineBehaviour.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

using namespace engine;

namespace {

// The guard's hit state names the game's state-exit behaviour; this stands in for it.
class StateBehaviourEvent : public StateMachineBehaviour {};
TIPTOE_STATE_BEHAVIOUR(StateBehaviourEvent);

Transform* Bone(const char* name, Transform* parent) {
    return SceneObject::Create(name, parent)->GetTransform();
}

// The bone tree of the character rig, without its meshes.
Animator* MakeGuard(std::shared_ptr<RuntimeAnimatorController> controller) {
    SceneObject* root = SceneObject::Create("Guard");
    Transform* hips = Bone("Hips", root->GetTransform());
    Transform* chest = Bone("Chest", Bone("Spine", hips));
    Bone("Head", Bone("Neck", chest));
    for (const char* side : {"Left", "Right"}) {
        const std::string s = side;
        Bone((s + "Hand").c_str(),
             Bone((s + "LowerArm").c_str(), Bone((s + "UpperArm").c_str(), chest)));
        Bone((s + "Foot").c_str(),
             Bone((s + "LowerLeg").c_str(), Bone((s + "UpperLeg").c_str(), hips)));
    }
    auto* a = root->AddComponent<Animator>();
    a->runtimeAnimatorController = std::move(controller);
    return a;
}

void AnimateGuards(benchmark::State& state) {
    // Run from the repository root, or name the resources root in TIPTOE_ASSETS.
    const char* assets = std::getenv("TIPTOE_ASSETS");
    Runtime rt({.assetsDir = assets ? assets : "assets"});
    auto controller = Resources::Load<RuntimeAnimatorController>("Animations/Guard");
    if (!controller) {
        state.SkipWithError("Animations/Guard did not load");
        return;
    }
    std::vector<Animator*> guards;
    for (int i = 0; i < state.range(0); ++i) guards.push_back(MakeGuard(controller));
    int frame = 0;
    for (auto _ : state) {
        // Every second a guard starts or stops walking and picks a box up or puts it down.
        if (++frame % 60 == 0)
            for (size_t i = 0; i < guards.size(); ++i) {
                guards[i]->SetBool("Move", (frame / 60 + i) % 2 == 0);
                guards[i]->SetBool("Hold", (frame / 120 + i) % 2 == 0);
            }
        rt.Get<AnimationSystem>().Animate(1.f / 60);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(AnimateGuards)->Arg(1)->Arg(20)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
