#pragma once

// A small level for the carrying tests: the event bus, the audio manager, a floor, holdable
// objects and a player rig with a real animator, holder, pick-up sensor and view volume.

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/RuntimeAnimatorController.h"
#include "engine/anim/SpringChain.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshCut.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Outline.h"
#include "engine/sensor/FOVCollider.h"
#include "engine/sensor/TriggerSensor.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/player/AnimatorEventReceiver.h"
#include "game/player/Character.h"
#include "game/player/HoldableObject.h"
#include "game/player/HoldableObjectType.h"
#include "game/player/HoldableReleaser.h"
#include "game/player/Holder.h"

namespace holdtest {

using namespace engine;
using namespace game;

inline RuntimeOptions Options() {
    RuntimeOptions o;
    o.assetsDir = TIPTOE_SOURCE_DIR "/assets";
    return o;
}

struct World {
    Runtime rt{Options()};
    EventManager* bus = SceneObject::Create("Bus")->AddComponent<EventManager>();
    AudioManager* audio = SceneObject::Create("Audio")->AddComponent<AudioManager>();

    World() {
        auto* floor = SceneObject::Create("Floor");
        floor->GetTransform()->SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->size = {40, 1, 40};
    }
    // Physics steps are 0.02 s, so a frame of 1/60 s may hold none: step in whole frames.
    void Frames(int n = 3) {
        for (int i = 0; i < n; ++i) rt.Step(1 / 60.f);
    }
    void Seconds(float s) { Frames(static_cast<int>(s * 60) + 1); }
};

struct ObjectOptions {
    std::shared_ptr<HoldableObjectType> type;
    bool mission = false;
    bool installedOnStart = false;
    Vector3 size{0.5f, 0.5f, 0.5f};
};

// A crate: body and box on its own object, a child with a renderer, a navmesh cut and an
// outline. Initialised as the level load does.
inline HoldableObject* MakeObject(const std::string& name, Vector3 position,
                                  const ObjectOptions& options = {}) {
    auto* o = SceneObject::Create(name);
    o->GetTransform()->SetPosition(position);
    o->AddComponent<Rigidbody>();
    o->AddComponent<BoxCollider>()->size = options.size;
    auto* look = SceneObject::Create(name + " look", o->GetTransform());
    look->AddComponent<MeshRenderer>();
    look->AddComponent<NavMeshCut>();
    auto* h = o->AddComponent<HoldableObject>();
    h->holdLocalOffset = {0, 0, 0};  // carried by its centre
    auto* outline = o->AddComponent<Outline>();
    outline->SetEnabled(false);
    h->outlineRegisters.emplace_back(outline);
    h->holdableType = options.type;
    h->SetIsMission(options.mission);
    h->installedOnStart = options.installedOnStart;
    HoldableObject* clone = h;
    h->Init(clone);
    return h;
}

// A character facing +Z at the origin. The pick-up sensor is a 3 x 2 x 3 box in front of it
// (z from 0 to 3); the view volume's ray runs 6 m forward at knee height. Built as a detached
// tree and put into the scene in one go, as a level's copy is, so that every component wakes
// with the whole rig in place.
struct PlayerRig {
    SceneObject* root = nullptr;
    Character* character = nullptr;
    Animator* animator = nullptr;
    AnimatorEventReceiver* receiver = nullptr;
    Holder* holder = nullptr;
    TriggerSensor* sensor = nullptr;
    FOVCollider* fov = nullptr;
    Transform* hands = nullptr;
    Transform* arm = nullptr;
    HoldableReleaserMission* releaser = nullptr;  // with withReleaser: installs at places
    SpringChain* ponytail = nullptr;

    explicit PlayerRig(World& w, bool withReleaser = false, Vector3 sensorSize = {3, 2, 3}) {
        auto tree = SceneObject::CreateDetached("Player");
        root = tree.get();
        auto child = [&](const std::string& name) {
            auto made = SceneObject::CreateDetached(name);
            SceneObject* raw = made.get();
            root->AdoptChild(std::move(made));
            return raw;
        };
        character = root->AddComponent<Character>();
        character->controlType = Character::ControlType::player;
        animator = root->AddComponent<Animator>();
        animator->runtimeAnimatorController =
            Resources::Load<RuntimeAnimatorController>("Animations/Player");
        receiver = root->AddComponent<AnimatorEventReceiver>();
        arm = child("RightLowerArm")->GetTransform();
        arm->SetLocalPosition({0.3f, 1.2f, 0.2f});
        hands = child("Hands")->GetTransform();
        hands->SetLocalPosition({0, 1, 0.5f});

        auto* tail = child("Ponytail");
        tail->GetTransform()->SetLocalPosition({0, 1.7f, -0.1f});
        auto tip = SceneObject::CreateDetached("Tip");
        tip->GetTransform()->SetLocalPosition({0, -0.2f, -0.1f});
        tail->AdoptChild(std::move(tip));
        ponytail = tail->AddComponent<SpringChain>();
        ponytail->settings.m_Damping = 0.3f;

        auto* sensorObject = child("Sensor");
        auto* box = sensorObject->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = sensorSize;
        box->center = {0, 1, sensorSize.z / 2};
        sensor = sensorObject->AddComponent<TriggerSensor>();
        sensor->detectsOnLayers =
            (1 << HoldableObject::kObjectLayer) | (1 << HoldableObject::kMissionLayer);

        auto* fovObject = child("View");
        fovObject->GetTransform()->SetLocalPosition({0, 0.1f, 0});
        fov = fovObject->AddComponent<FOVCollider>();
        fov->length = 6;

        auto* holderObject = child("Holder");
        holder = holderObject->AddComponent<Holder>();
        holder->character = character;
        holder->sensor = sensor;
        holder->eventReceiver = receiver;
        holder->targetGetter.fovCollider = fov;
        holder->targetGetter.raycastLayers = 1 << HoldableObject::kObjectLayer;
        holder->SetHoldingTransform(hands);
        holder->holdLocalOffset = {0, 0, 0};
        if (withReleaser) {
            releaser = root->AddComponent<HoldableReleaserMission>();
            releaser->sensor = sensor;
            releaser->targetGetter.fovCollider = fov;
            releaser->targetGetter.raycastLayers = 1 << HoldableObject::kMissionLayer;
        }
        std::vector<std::unique_ptr<SceneObject>> roots;
        roots.push_back(std::move(tree));
        w.rt.GetScene().AdoptRoots(std::move(roots));
    }
};

}  // namespace holdtest
