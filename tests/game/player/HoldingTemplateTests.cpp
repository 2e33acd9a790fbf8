/*
 * Builds a level from JSON text and plays one carry in it, to show that the written references are
 * enough to connect the components. The text is turned into a template, the template is
 * instantiated, and the test works on that copy. Here the animations send the "Get" and "Put"
 * events, so each request is followed by a second of simulated time. The carry ends with the crate
 * installed at its place and the place's configured reaction carried out.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "HoldRig.h"
#include "engine/core/Template.h"

using namespace holdtest;

namespace {

// A character with its holder, sensor, view and releaser, and a crate with its place, as a
// level file writes them.
const char* kLevel = R"({
  "name": "Level",
  "children": [
    { "name": "Player", "id": "player",
      "components": [
        { "type": "Character", "id": "character", "controlType": "player" },
        { "type": "Animator", "runtimeAnimatorController": "@Animations/Player" },
        { "type": "AnimatorEventReceiver", "id": "receiver" },
        { "type": "HoldableReleaserMission", "sensor": "#sensor",
          "targetGetter": { "fovCollider": "#view", "raycastLayers": 8192 } }
      ],
      "children": [
        { "name": "Hands", "id": "hands", "transform": { "position": [0, 1, 0.5] } },
        { "name": "Sensor",
          "components": [
            { "type": "BoxCollider", "isTrigger": true, "size": [3, 2, 3], "center": [0, 1, 1.5] },
            { "type": "TriggerSensor", "id": "sensor", "detectsOnLayers": 10240 }
          ] },
        { "name": "View", "transform": { "position": [0, 0.1, 0] },
          "components": [ { "type": "FOVCollider", "id": "view", "length": 6 } ] },
        { "name": "Holder",
          "components": [
            { "type": "Holder", "character": "#character", "sensor": "#sensor",
              "eventReceiver": "#receiver", "holdingTransform": "#hands",
              "holdLocalOffset": [0, 0, 0.1],
              "targetGetter": { "fovCollider": "#view", "raycastLayers": 2048 } }
          ] }
      ] },
    { "name": "Crate", "transform": { "position": [0, 0.7, 1.5] },
      "components": [
        { "type": "Rigidbody" },
        { "type": "BoxCollider", "size": [0.5, 0.5, 0.5] },
        { "type": "HoldableObject", "id": "crate", "holdableType": "@Types/Crate",
          "holdLocalOffset": [0, 0, 0] }
      ] },
    { "name": "Place", "transform": { "position": [0, 0, 2.5] },
      "components": [
        { "type": "Rigidbody" },
        { "type": "BoxCollider", "size": [0.5, 0.5, 0.5] },
        { "type": "HoldableObject", "id": "place", "holdableType": "@Types/Crate",
          "isMission": true,
          "onInstallObject": [ { "target": "#flag", "method": "SetActive", "arg": true } ] }
      ] },
    { "name": "Flag", "id": "flag", "active": false }
  ]
})";

}  // namespace

TEST(HoldingTemplate, LevelFileWiresACompleteCarry) {
    World w;
    auto level = Template::Build(nlohmann::json::parse(kLevel), "Level.json", w.rt.GetResources());
    SceneObject* copy = Instantiate(level->Root());
    auto* crate =
        copy->GetTransform()->Find("Crate")->GetSceneObject()->GetComponent<HoldableObject>();
    auto* place =
        copy->GetTransform()->Find("Place")->GetSceneObject()->GetComponent<HoldableObject>();
    SceneObject* flag = copy->GetTransform()->Find("Flag")->GetSceneObject();
    auto* player = copy->GetTransform()->Find("Player")->GetSceneObject();
    auto* holder = player->GetComponentInChildren<Holder>();
    auto* character = player->GetComponent<Character>();
    // Stops the test here, since the code below follows these pointers.
    ASSERT_TRUE(crate && place && holder && character);
    // The level gives the Character no holder entry. The link comes from the Holder, which names
    // its character.
    EXPECT_EQ(character->GetHolder(), holder);
    EXPECT_EQ(holder->HoldingTransform()->GetSceneObject()->GetName(), "Hands");
    // The file writes the mask as the plain number 2048, which is bit 11. The sensor's 10240 is
    // 2048 + 8192, so it covers the layers of both the holder's and the releaser's rays.
    EXPECT_EQ(holder->targetGetter.raycastLayers, 1 << 11);
    // Both entries name the same asset and must yield the same shared object, or the place would
    // not accept the crate.
    EXPECT_EQ(crate->holdableType, place->holdableType);
    EXPECT_TRUE(place->IsMission());

    for (HoldableObject* h : {crate, place}) {
        HoldableObject* clone = nullptr;
        h->Init(clone);
    }
    // The crate was a child of the level and stands on its own after Init, so its position below
    // can be read without a parent.
    EXPECT_EQ(crate->GetTransform()->Parent(), nullptr);
    w.Frames();
    EXPECT_EQ(holder->GetTarget(), crate);

    holder->Hold();
    w.Seconds(1);
    ASSERT_EQ(holder->HoldingObject(), crate);
    // The hands are at {0, 1, 0.5} and the holder's offset adds 0.1 in z. The crate's own offset
    // is zero, which gives {0, 1, 0.6}.
    EXPECT_NEAR(glm::distance(crate->GetTransform()->Position(), Vector3{0, 1, 0.6f}), 0, 1e-4);
    holder->Release(false);
    w.Seconds(1);
    EXPECT_EQ(place->InstalledObject(), crate);
    // The flag is inactive in the level text, so only the reaction listed under onInstallObject
    // can have switched it on.
    EXPECT_TRUE(flag->ActiveSelf());  // the place's configured reaction ran
    EXPECT_FALSE(place->GetSceneObject()->ActiveSelf());
}
