#pragma once

// A bot that plays the current level as a person would: it reads what it sees (where the
// objects of the current step and their open places are, where the guards look) and acts only
// through the player's own input, the movement axes and taps, never by calling the game. It
// walks along the navmesh to an object of the current step, taps to pick it up, walks to an
// open place of its kind and taps to put it down there. It stops short of a view cone and
// waits for it to turn away, and runs from a guard that chases it.
//
// A careless bot walks the shortest way and never minds the guards: it shows how much care a
// level needs. The seed changes the careful bot's choices (which object it takes first, how
// long it waits for a cone), so different seeds play a level differently.
// The screens between levels (tutorial, win, fail, game over, pause) it goes through by
// tapping their buttons.

#include <random>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace game {

class HoldableObject;
class Level;

class AutoplayBot : public engine::Behaviour {
public:
    // How near (on the ground plane) the bot walks to an object before it taps.
    float pickUpReach = 0.95f;
    float putDownReach = 0.8f;
    // Ignores view cones and chasing guards.
    bool careless = false;

    void Update() override;

private:
    enum class Phase { Walking, Acting };

    HoldableObject* ChooseObject() const;
    HoldableObject* ChoosePlace(HoldableObject* carried) const;
    // Walks towards `goal`; true once within `reach`.
    bool WalkTo(const engine::Vector3& goal, float reach);
    void Face(const engine::Vector3& goal);
    // Seen by a guard at that point, with some margin round the view cone.
    bool Watched(const engine::Vector3& point) const;
    // A guard chasing close by: the way away from it, else zero.
    engine::Vector3 Escape(const engine::Vector3& at) const;
    void Axes(float x, float z);
    // A tap at the world (pick up, put down) or at a point of the screen; released next frame.
    void Tap();
    void Tap(const engine::Vector2& at);
    // Taps the button of whichever screen is up; true when it tapped.
    bool TapScreens();
    // Something covers the level: a panel's backdrop or an advert under the world tap point.
    bool ScreenUp() const;
    void ReportLevel(bool won);
    void NewLevelRun();
    // How much farther an object seems to this run of the bot (1: as far as it is).
    float DetourFactor(int objectIndex) const;

    engine::Ref<HoldableObject> goal_;
    std::vector<engine::Vector3> path_;
    float repathIn_ = 0;
    float waitFor_ = 0;
    bool tapDown_ = false;
    engine::Vector2 tapAt_{0, 0};
    engine::Vector3 lastPos_{0, 0, 0};
    float stuckFor_ = 0;
    float sidestepFor_ = 0;
    float facingFor_ = 0;  // turning towards an object that the holder does not target
    float aroundFor_ = 0;  // walking round to another side of it
    engine::Vector3 around_{0, 0, 0};
    int sidesteps_ = 0;
    float waitedFor_ = 0;  // waiting for a view cone to turn away
    int reportedRuns_ = 0;
    double levelStarted_ = 0;
    int levelNumber_ = 0;
    int lastLives_ = 0;
    int livesLost_ = 0;
    unsigned runSeed_ = 0;
    engine::Ref<Level> level_;  // the level run being played
    std::mt19937 choices_{1};   // the bot's own draws, apart from the game's random source
    bool seeded_ = false;
    float preferNearest_ = 1;  // 1: always the nearest object; less: sometimes a farther one
    float patience_ = 6;       // seconds it waits for a view cone to turn away
};

}  // namespace game
