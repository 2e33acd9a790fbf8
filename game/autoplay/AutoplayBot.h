#pragma once

// A bot that plays the current level as a person would: it reads what it sees (where the
// objects of the current step and their open places are, where the guards look) and acts only
// through the player's own input, the movement axes and taps, never by calling the game. It
// walks along the navmesh to an object of the current step, taps to pick it up, walks to an
// open place of its kind and taps to put it down there. It stops short of a view cone and
// waits for it to turn away, and runs from a guard that chases it.
//
// Two careless players show how much care a level needs: the shortest-way bot walks the
// navmesh's shortest way and never minds the guards; the straight-line player holds the stick
// straight at its target and only steps round what blocks it. The seed changes the careful
// bot's choices (which object it takes first, which way it goes round what stands between it
// and its goal, how long it waits for a cone and after it), so different seeds play a level
// differently. Every bot waits its reaction time before its first move in a level.
// The screens between levels (tutorial, win, fail, game over, pause) it goes through by
// tapping their buttons. Each level run ends in one line: "Autoplay: level N, seed S[, careless
// | straight], won | lost | stalled, lives lost L, continues C, game overs G, T s". A run that
// makes no progress for `stallAfter` seconds is reported as stalled.

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/autoplay/CarefulPlanner.h"

namespace game {

class EventManager;
class HoldableObject;
class Level;

class AutoplayBot : public engine::Behaviour {
public:
    // How near (on the ground plane) the bot walks to an object before it taps.
    float pickUpReach = 0.95f;
    float putDownReach = 0.8f;
    enum class Style {
        Careful,   // waits out view cones, runs from a chase
        Shortest,  // the navmesh's shortest way, blind to the guards
        Straight,  // the stick held straight at the target, blind to the guards
    };
    Style style = Style::Careful;
    // Seconds before the first move in each level run, as a player takes to start.
    float reaction = 0;
    // The game quits after this many level runs are reported (0: never).
    int quitAfterRuns = 0;
    // A run with no progress (no nearer its goal, nothing picked up or put down) this long.
    float stallAfter = 30;

    void Update() override;

    // The style's name on the command line and in the report ("careful", "careless",
    // "straight"); nullopt for an unknown name.
    static std::optional<Style> StyleNamed(const std::string& name);

private:
    bool Careless() const { return style != Style::Careful; }

    HoldableObject* ChooseObject() const;
    HoldableObject* ChoosePlace(HoldableObject* carried) const;
    // Walks towards `goal`; true once within `reach`.
    bool WalkTo(const engine::Vector3& goal, float reach);
    void Face(const engine::Vector3& goal);
    // The careful bot's care on the way to its corner: true while it waits, steps aside or
    // runs from a chase (it has set the axes), false when it may walk on.
    bool TakingCare(const engine::Vector3& at);
    void Steer(const engine::Vector3& way);
    // The careful bot's detour for this leg: a point to one side of the straight way there.
    void ChooseVia(const engine::Vector3& goal);
    // Notes how near the bot got to its goal; a stall once it is no nearer for too long.
    void TrackProgress(const engine::Vector3& goal);
    // Walks the detour while it holds; true while it does.
    bool GoingRound();
    // Makes `goal` the bot's goal (a new leg when it changes) and walks any detour towards it
    // first; true while it does.
    bool Heading(HoldableObject* goal);
    void ListenToTheGame();
    void Axes(float x, float z);
    // A tap at the world (pick up, put down) or at a point of the screen; released next frame.
    void Tap();
    void Tap(const engine::Vector2& at);
    // Taps the button of whichever screen is up; true when it tapped.
    bool TapScreens();
    // Something covers the level: a panel's backdrop or an advert under the world tap point.
    bool ScreenUp() const;
    void ReportLevel(const char* outcome);
    void NewLevelRun();
    // How much farther an object seems to this run of the bot (1: as far as it is).
    float DetourFactor(int objectIndex) const;

    engine::Ref<HoldableObject> goal_;
    std::vector<engine::Vector3> path_;
    float repathIn_ = 0;
    float waitFor_ = 0;
    bool tapDown_ = false;
    engine::Vector2 tapAt_{0, 0};
    engine::Vector3 lastPos_{0, 0, 0};  // where it was when it last got on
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
    int livesLost_ = 0;
    int continues_ = 0;
    int gameOvers_ = 0;
    int reports_ = 0;
    float startIn_ = 0;  // the reaction time left in this level run
    engine::Vector3 via_{0, 0, 0};
    float viaFor_ = 0;  // seconds the detour still holds
    const HoldableObject* viaGoal_ = nullptr;
    float roundFor_ = 0;  // the straight-line player steps round what blocks it
    float settle_ = 0;    // after a cone turned away: a moment more before going on
    float settleFor_ = 0;
    bool wasWaiting_ = false;
    float nearest_ = 0;  // nearest the bot came to its goal in this leg
    const HoldableObject* progressGoal_ = nullptr;
    double progressAt_ = 0;
    engine::Ref<EventManager> listened_;
    unsigned runSeed_ = 0;
    engine::Ref<Level> level_;  // the level run being played
    std::mt19937 choices_{1};   // the bot's own draws, apart from the game's random source
    bool seeded_ = false;
    float preferNearest_ = 1;  // 1: always the nearest object; less: sometimes a farther one
    float patience_ = 10;      // seconds it waits for a safe way before it goes anyway
    float watchFor_ = 4;       // seconds it watches the guards at the start of a level run
    float goAnywayFor_ = 0;
    CarefulPlanner planner_;
    std::optional<engine::Vector3> runTo_;  // away from a chase
    double runCheckAt_ = 0;
};

}  // namespace game
