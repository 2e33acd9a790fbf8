#pragma once

// A guard for the tree tests, next to the carrying tests' world and player: character, real
// guard animator, holder, path agent, guard controller with a working view cone, behaviour
// tree and (optionally) a patrol path with its spline mover and patrol controller.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../player/HoldRig.h"
#include "engine/bt/BehaviorTree.h"
#include "engine/bt/ExternalBehaviorTree.h"
#include "engine/bt/Task.h"
#include "engine/nav/NavAgent.h"
#include "engine/spline/PathManager.h"
#include "engine/spline/splineMove.h"
#include "game/guards/CharacterAI.h"
#include "game/guards/FieldOfViewVisualization.h"
#include "game/guards/SplineMoveController.h"

namespace guardtest {

using namespace holdtest;
using nlohmann::json;

// Layer of the colliders the guard's cone looks for.
constexpr int kVictimLayer = 9;

// A tree file with the guard variables around `root`.
inline std::shared_ptr<ExternalBehaviorTree> TreeOf(const json& root) {
    // The braces follow the json library's list rule: a list whose items are all pairs starting
    // with a string becomes an object, anything else an array. So each variable is an object and
    // the list around the three is an array.
    json file = {{"type", "ExternalBehaviorTree"},
                 {"name", "Test"},
                 {"variables",
                  {{{"name", "Victim"}, {"type", "SharedCharacter"}},
                   {{"name", "ReturnObject"}, {"type", "SharedHoldableObject"}},
                   {{"name", "LoseDelay"}, {"type", "SharedFloat"}, {"value", 2}}}},
                 {"root", root}};
    return ExternalBehaviorTree::FromJson(file, "test.json");
}

// Makes the player visible to guards' cones.
inline void MakeSeeable(PlayerRig& p) {
    p.root->SetLayer(kVictimLayer);
    auto* body = p.root->AddComponent<BoxCollider>();
    // The box is 1.8 tall around a centre at 0.9, so it reaches from 0 to 1.8 and its middle is
    // level with the guard's view point.
    body->size = {0.5f, 1.8f, 0.5f};
    body->center = {0, 0.9f, 0};
}

struct GuardOptions {
    Vector3 position{0, 0, 0};
    // Waypoints of a patrol path; none: no path, mover or patrol controller.
    std::vector<Vector3> path;
    // Without a path: a spline mover and patrol controller all the same, as a watcher has.
    bool standing = false;
    // Goes to the tree's restartWhenComplete; a test that checks how a tree ends sets it to false,
    // or the next run would hide the end.
    bool restart = true;
};

// A guard facing +Z with a 5 m, 120° cone at waist height.
struct GuardRig {
    SceneObject* root = nullptr;
    Character* character = nullptr;
    Animator* animator = nullptr;
    AnimatorEventReceiver* receiver = nullptr;
    Holder* holder = nullptr;
    NavAgent* agent = nullptr;
    CharacterAI* ai = nullptr;
    FieldOfViewVisualization* fov = nullptr;
    BehaviorTree* tree = nullptr;
    splineMove* mover = nullptr;
    SplineMoveController* controller = nullptr;
    PathManager* path = nullptr;

    GuardRig(World& w, std::shared_ptr<ExternalBehaviorTree> treeAsset,
             const GuardOptions& options = {}) {
        std::vector<std::unique_ptr<SceneObject>> roots;
        if (!options.path.empty()) {
            auto pathTree = SceneObject::CreateDetached("Path");
            path = pathTree->AddComponent<PathManager>();
            for (size_t i = 0; i < options.path.size(); ++i) {
                auto point =
                    SceneObject::CreateDetached(std::string("P").append(std::to_string(i)));
                point->GetTransform()->SetLocalPosition(options.path[i]);
                pathTree->AdoptChild(std::move(point));
            }
            roots.push_back(std::move(pathTree));
        }

        auto guardTree = SceneObject::CreateDetached("Guard");
        root = guardTree.get();
        root->GetTransform()->SetPosition(options.position);
        auto child = [&](const std::string& name) {
            auto made = SceneObject::CreateDetached(name);
            SceneObject* raw = made.get();
            root->AdoptChild(std::move(made));
            return raw;
        };
        character = root->AddComponent<Character>();
        character->controlType = Character::ControlType::AI;
        animator = root->AddComponent<Animator>();
        animator->runtimeAnimatorController =
            Resources::Load<RuntimeAnimatorController>("Animations/Guard");
        receiver = root->AddComponent<AnimatorEventReceiver>();
        agent = root->AddComponent<NavAgent>();

        auto* hands = child("Hands")->GetTransform();
        hands->SetLocalPosition({0, 1, 0.5f});
        holder = child("Holder")->AddComponent<Holder>();
        holder->character = character;
        holder->eventReceiver = receiver;
        holder->SetHoldingTransform(hands);
        holder->holdLocalOffset = {0, 0, 0};

        auto* view = child("View");
        view->GetTransform()->SetLocalPosition({0, 0.9f, 0});
        fov = view->AddComponent<FieldOfViewVisualization>();
        fov->viewRadius = 5;
        fov->viewAngle = 120;
        fov->targetMask = 1 << kVictimLayer;

        if (path || options.standing) {
            mover = root->AddComponent<splineMove>();
            mover->pathContainer = path;
            controller = root->AddComponent<SplineMoveController>();
            controller->spMove = mover;
            controller->SetEnabled(false);
        }

        ai = root->AddComponent<CharacterAI>();
        ai->eventReceiver = receiver;
        ai->fieldOfViewVisualization = fov;
        tree = root->AddComponent<BehaviorTree>();
        tree->externalBehavior = std::move(treeAsset);
        tree->restartWhenComplete = options.restart;
        ai->behaviourTree = tree;

        roots.push_back(std::move(guardTree));
        w.rt.GetScene().AdoptRoots(std::move(roots));
    }

    Character* Victim() {
        // The cast gives null when the variable is empty or holds something else. The variable
        // itself has to be declared by the tree asset, as TreeOf does.
        return dynamic_cast<Character*>(tree->GetVariable("Victim")->GetObject());
    }
};

}  // namespace guardtest
