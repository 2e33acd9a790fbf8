#include "game/autoplay/AutoplayBot.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/InputSystem.h"
#include "engine/nav/NavMeshWorld.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/Vector2Extentions.h"
#include "game/guards/CharacterAI.h"
#include "game/guards/FieldOfViewVisualization.h"
#include "game/level/GameController.h"
#include "game/level/Level.h"
#include "game/level/LevelController.h"
#include "game/player/Character.h"
#include "game/player/CharacterMover.h"
#include "game/player/HoldableObject.h"
#include "game/player/Holder.h"

namespace game {

TIPTOE_COMPONENT(AutoplayBot);

namespace {
using engine::Vector3;
using V2 = Vector2Extentions;

constexpr float kCornerReached = 0.3f;
constexpr float kRepathEvery = 0.5f;
// Nearer its goal by this much counts as progress.
constexpr float kProgressStep = 0.5f;

engine::InputSystem& Input() {
    return engine::Runtime::Current()->Get<engine::InputSystem>();
}

// A place of the object's kind that nothing fills yet.
bool IsOpenPlace(const GameController& gc, const HoldableObject* place) {
    for (const auto& entry : gc.MissionDict)
        for (const auto& p : entry.places)
            if (p.Get() == place) return true;
    return false;
}
}  // namespace

void AutoplayBot::Axes(float x, float z) {
    Input().InjectAxis("Horizontal", x);
    Input().InjectAxis("Vertical", z);
}

// Above the joystick's half of the screen and below the heads-up display: a tap there reaches
// the world, not a button.
// The UI's screen size, which headless runs have too (the input's comes from window events).
static engine::Vector2 WorldTapPoint() {
    const engine::UISystem& ui = engine::Runtime::Current()->Get<engine::UISystem>();
    return {static_cast<float>(ui.ScreenWidth()) * 0.5f,
            static_cast<float>(ui.ScreenHeight()) * 0.6f};
}

void AutoplayBot::Tap(const engine::Vector2& at) {
    Input().InjectPointer(engine::PointerAction::Down, at);
    tapAt_ = at;
    tapDown_ = true;
}

void AutoplayBot::Tap() {
    Tap(WorldTapPoint());
}

// A button a player could tap now: shown, fully faded in, interactable and the top-most thing
// under its centre (not behind an advert, say).
static std::optional<engine::Vector2> TappablePoint(const std::string& name) {
    engine::UISystem& ui = engine::Runtime::Current()->Get<engine::UISystem>();
    for (engine::Button* b : engine::FindObjectsOfType<engine::Button>()) {
        engine::SceneObject* o = b->GetSceneObject();
        if (o->GetName() != name || !b->IsActiveAndEnabled() || !b->IsInteractable()) continue;
        if (engine::CanvasGroup::AlphaAbove(o) < 0.99f) continue;
        auto* rect = o->GetComponent<engine::RectTransform>();
        if (!rect) continue;
        const engine::Vector2 centre = rect->ScreenRect().Center();
        engine::Graphic* top = ui.Raycast(centre);
        for (engine::Transform* t = top ? top->GetTransform() : nullptr; t; t = t->Parent())
            if (t->GetSceneObject() == o) return centre;
    }
    return std::nullopt;
}

bool AutoplayBot::ScreenUp() const {
    return engine::Runtime::Current()->Get<engine::UISystem>().IsPointerOverUI(WorldTapPoint());
}

bool AutoplayBot::TapScreens() {
    // In the order a run meets them; the win panel's collect ends a level, the fail panel's
    // continue buys a life with a video, retry starts a lost level again.
    for (const char* name :
         {"ResumeButton", "GotItButton", "ClaimButton", "ContinueButton", "RetryButton"}) {
        if (auto at = TappablePoint(name)) {
            Axes(0, 0);
            Tap(*at);
            return true;
        }
    }
    return false;
}

HoldableObject* AutoplayBot::ChooseObject() const {
    GameController* gc = GameController::Instance();
    auto step = gc->GetCurrentStep();
    if (!step) return nullptr;
    Character* me = gc->CurrentCharacterMover->GetCharacter();
    const Vector3 at = me->GetTransform()->Position();
    // Objects already sitting in a place are done.
    std::vector<const HoldableObject*> installed;
    for (const auto& h : gc->AllHoldableObjects)
        if (h && h->IsMission() && h->InstalledObject()) installed.push_back(h->InstalledObject());
    HoldableObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    int index = -1;
    for (const auto& h : gc->AllHoldableObjects) {
        ++index;
        if (!h || h->IsMission() || h->installedOnStart || h->IsHolding()) continue;
        if (!h->GetSceneObject()->ActiveInHierarchy() || h->holdableType != step) continue;
        if (std::find(installed.begin(), installed.end(), h.Get()) != installed.end()) continue;
        float d = V2::Distance2D(at, h->GetTransform()->Position());
        d *= DetourFactor(index);
        if (d < bestDistance) bestDistance = d, best = h.Get();
    }
    return best;
}

HoldableObject* AutoplayBot::ChoosePlace(HoldableObject* carried) const {
    GameController* gc = GameController::Instance();
    const Vector3 at = carried->GetTransform()->Position();
    HoldableObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (const auto& entry : gc->MissionDict) {
        if (entry.type != carried->holdableType) continue;
        for (const auto& p : entry.places) {
            if (!p) continue;
            float d = V2::SqrMagnitude2D(at, p->GetTransform()->Position());
            if (d < bestDistance) bestDistance = d, best = p.Get();
        }
    }
    return best;
}

bool AutoplayBot::WalkTo(const Vector3& goal, float reach) {
    engine::Transform* me = GameController::Instance()->CurrentCharacterMover->GetTransform();
    const Vector3 at = me->Position();
    if (V2::Distance2D(at, goal) <= reach) {
        Axes(0, 0);
        return true;
    }
    const float dt = engine::Time::DeltaTime();
    repathIn_ -= dt;
    if (roundFor_ > 0) roundFor_ -= dt;
    if (repathIn_ <= 0 || path_.empty()) {
        auto* nav = engine::Runtime::Current()->Find<engine::NavMeshWorld>();
        const bool straight = style == Style::Straight && roundFor_ <= 0;
        path_ =
            !straight && nav && nav->IsLoaded() ? nav->FindPath(at, goal) : std::vector<Vector3>{};
        if (path_.empty()) path_ = {goal};
        repathIn_ = straight ? 0 : kRepathEvery;
    }
    while (path_.size() > 1 && V2::Distance2D(at, path_.front()) < kCornerReached)
        path_.erase(path_.begin());
    Vector3 corner = path_.size() == 1 ? goal : path_.front();
    Vector3 d = V2::ToZeroY(corner - at);
    if (!Careless() && TakingCare(at)) return false;
    // Stuck is no way on over a while, also when pushed to and fro on the spot (by a door
    // leaf, say), not only standing still.
    if (V2::Distance2D(at, lastPos_) > 0.3f) {
        lastPos_ = at;
        stuckFor_ = 0;
    } else {
        stuckFor_ += dt;
    }
    // Unstick: a wall corner or another object in the way for a while gets a sideways push.
    // It sidesteps for a moment, twice to one side and then twice to the other: a door leaf
    // standing open may be on either.
    if (stuckFor_ > 0.6f) {
        stuckFor_ = 0;
        lastPos_ = at;
        if (style == Style::Straight && roundFor_ <= 0) {
            // Held against a wall: follow the way round it for a while, then straight again.
            roundFor_ = 2.f;
            path_.clear();
            return false;
        }
        sidestepFor_ = 0.5f;
        ++sidesteps_;
    }
    if (sidestepFor_ > 0) {
        sidestepFor_ -= dt;
        const float side = (sidesteps_ / 2) % 2 ? -1.f : 1.f;
        d = Vector3{-d.z, 0, d.x} * side + d * 0.3f;
    }
    d = engine::math::Normalized(d);
    Axes(d.x, d.z);
    return false;
}

bool AutoplayBot::TakingCare(const Vector3& at) {
    const double now = engine::Time::TimeSinceStart();
    const float dt = engine::Time::DeltaTime();
    if (now >= runCheckAt_) {
        runCheckAt_ = now + 0.25;
        runTo_ = planner_.RunFrom(at, path_.empty() ? at : path_.back());
    }
    if (runTo_) {
        Steer(*runTo_ - at);
        return true;
    }
    Character* me = GameController::Instance()->CurrentCharacterMover->GetCharacter();
    // A little slower than its top speed: it starts and turns on the way.
    const float speed = std::max(me->MoveSpeed() * 0.85f, 1.f);
    const CarefulPlanner::Decision decision = planner_.Decide(at, path_, speed, now, waitedFor_);
    if (decision.move == CarefulPlanner::Move::Go || goAnywayFor_ > 0) {
        goAnywayFor_ -= dt;
        waitedFor_ = 0;
        // The way has cleared: a person takes a moment before going on, some more than others.
        if (wasWaiting_) {
            wasWaiting_ = false;
            settleFor_ = std::uniform_real_distribution<float>(0, settle_)(choices_);
        }
        if (settleFor_ <= 0) return false;
        settleFor_ -= dt;
        Axes(0, 0);
        return true;
    }
    // No safe way for a long time (a watcher staring at the only door): go all the same.
    waitedFor_ += dt;
    wasWaiting_ = true;
    if (now - progressAt_ > patience_ && decision.move != CarefulPlanner::Move::Round) {
        waitedFor_ = 0;
        goAnywayFor_ = 1.5f;
    }
    if (decision.move == CarefulPlanner::Move::Stay)
        Axes(0, 0);
    else
        Steer(decision.to - at);
    return true;
}

void AutoplayBot::Steer(const Vector3& way) {
    const Vector3 d = engine::math::Normalized(V2::ToZeroY(way));
    Axes(d.x, d.z);
}

std::optional<AutoplayBot::Style> AutoplayBot::StyleNamed(const std::string& name) {
    if (name.empty() || name == "careful") return Style::Careful;
    if (name == "careless") return Style::Shortest;
    if (name == "straight") return Style::Straight;
    return std::nullopt;
}

void AutoplayBot::ChooseVia(const Vector3& goal) {
    viaFor_ = 0;
    if (Careless()) return;
    const Vector3 at =
        GameController::Instance()->CurrentCharacterMover->GetTransform()->Position();
    const Vector3 way = V2::ToZeroY(goal - at);
    const float length = engine::math::Magnitude(way);
    std::uniform_real_distribution<float> unit(0, 1);
    // About half the legs go round one side or the other of the straight way; short ones never.
    if (length < 3.f || unit(choices_) < 0.5f) return;
    const Vector3 along = way / length;
    const float side = unit(choices_) < 0.5f ? -1.f : 1.f;
    const Vector3 via = at + way * (0.3f + 0.4f * unit(choices_)) +
                        Vector3{-along.z, 0, along.x} * side * (1.f + 1.5f * unit(choices_));
    auto* nav = engine::Runtime::Current()->Find<engine::NavMeshWorld>();
    if (!nav || !nav->IsLoaded()) return;
    const std::vector<Vector3> way_there = nav->FindPath(at, via);
    // Only a point the bot can stand on (not inside a block or beyond a wall) and no guard
    // looks at just now.
    if (way_there.empty() || V2::Distance2D(way_there.back(), via) > 0.4f ||
        planner_.forecast.Seen(via, 0) || planner_.forecast.Seen(via, 1.5f))
        return;
    via_ = via;
    viaFor_ = 6.f;
}

void AutoplayBot::TrackProgress(const Vector3& goal) {
    const Vector3 at =
        GameController::Instance()->CurrentCharacterMover->GetTransform()->Position();
    const float distance = V2::Distance2D(at, goal);
    const double now = engine::Time::TimeSinceStart();
    if (goal_.Get() != progressGoal_ || distance < nearest_ - kProgressStep) {
        progressGoal_ = goal_.Get();
        nearest_ = distance;
        progressAt_ = now;
    }
    if (now - progressAt_ > stallAfter && !reportedRuns_) ReportLevel("stalled");
}

void AutoplayBot::ListenToTheGame() {
    EventManager* bus = EventManager::Instance();
    if (!bus || bus == listened_.Get()) return;
    listened_ = bus;
    // Counted from the game's own events, whatever screen is up when they come.
    bus->AddRawListener(
        events::OnLoseLife, [this](const EventManager::Payload&) { ++livesLost_; }, this);
    bus->AddRawListener(
        events::OnContinue, [this](const EventManager::Payload&) { ++continues_; }, this);
    bus->AddRawListener(
        events::OnGameOver,
        [this](const EventManager::Payload&) {
            ++gameOvers_;
            if (level_ && !reportedRuns_) ReportLevel("lost");
        },
        this);
}

void AutoplayBot::Face(const Vector3& goal) {
    engine::Transform* me = GameController::Instance()->CurrentCharacterMover->GetTransform();
    Vector3 d = engine::math::Normalized(V2::ToZeroY(goal - me->Position()));
    // A nudge turns the character without carrying it far.
    Axes(d.x * 0.12f, d.z * 0.12f);
}

bool AutoplayBot::Heading(HoldableObject* goal) {
    const Vector3 at = goal->GetTransform()->Position();
    if (goal_.Get() != goal) {
        path_.clear();
        ChooseVia(at);
    }
    goal_ = goal;
    TrackProgress(at);
    return GoingRound();
}

bool AutoplayBot::GoingRound() {
    if (viaFor_ <= 0) return false;
    viaFor_ -= engine::Time::DeltaTime();
    if (WalkTo(via_, 0.5f) || viaFor_ <= 0) {
        viaFor_ = 0;
        path_.clear();
    }
    return true;
}

float AutoplayBot::DetourFactor(int objectIndex) const {
    // Fixed per level run and object, so the bot never changes its mind half-way.
    std::seed_seq seq{static_cast<int>(runSeed_), objectIndex};
    std::mt19937 draw(seq);
    return 1 + (1 - preferNearest_) * 2 * std::uniform_real_distribution<float>(0, 1)(draw);
}

void AutoplayBot::NewLevelRun() {
    GameController* gc = GameController::Instance();
    // The level of an unfinished run is gone by now: it was lost.
    if (levelNumber_ > 0 && !reportedRuns_) ReportLevel("lost");
    level_ = gc->LoadedLevel;
    // Templates are named after their number ("Level7"); the player's number can differ once
    // the levels cycle.
    const std::string& name = level_ ? level_->GetSceneObject()->GetName() : std::string();
    const size_t digits = name.find_first_of("0123456789");
    levelNumber_ = digits == std::string::npos ? LevelController::CurrentLevelIndex()
                                               : std::atoi(name.c_str() + digits);
    levelStarted_ = engine::Time::TimeSinceStart();
    progressAt_ = levelStarted_;
    progressGoal_ = nullptr;
    livesLost_ = continues_ = gameOvers_ = 0;
    goal_ = nullptr;
    viaFor_ = settleFor_ = roundFor_ = 0;
    wasWaiting_ = false;
    reportedRuns_ = 0;
    startIn_ = reaction;
    // The seed picks the bot's temper for every run: how much it prefers the nearest object,
    // how long it waits for a cone to pass and how long it lingers once it has.
    runSeed_ = choices_();
    preferNearest_ = std::uniform_real_distribution<float>(0.4f, 1)(choices_);
    patience_ = std::uniform_real_distribution<float>(12, 20)(choices_);
    watchFor_ = std::uniform_real_distribution<float>(10, 20)(choices_);
    planner_.roundAfter = std::uniform_real_distribution<float>(1, 5)(choices_);
    planner_.Forget();
    runTo_.reset();
    goAnywayFor_ = waitedFor_ = 0;
    settle_ = std::uniform_real_distribution<float>(0, 0.8f)(choices_);
}

void AutoplayBot::ReportLevel(const char* outcome) {
    const double seconds = engine::Time::TimeSinceStart() - levelStarted_;
    const char* styleName = style == Style::Shortest   ? ", careless"
                            : style == Style::Straight ? ", straight"
                                                       : "";
    engine::Log::Info("Autoplay: level " + std::to_string(levelNumber_) + ", seed " +
                      std::to_string(engine::Runtime::Current()->Options().seed) + styleName +
                      ", " + outcome + ", lives lost " + std::to_string(livesLost_) +
                      ", continues " + std::to_string(continues_) + ", game overs " +
                      std::to_string(gameOvers_) + ", " +
                      std::to_string(static_cast<int>(seconds)) + " s");
    reportedRuns_ = 1;
    if (quitAfterRuns > 0 && ++reports_ >= quitAfterRuns) engine::Runtime::Current()->Quit();
}

void AutoplayBot::Update() {
    ListenToTheGame();
    if (tapDown_) {
        Input().InjectPointer(engine::PointerAction::Up, tapAt_);
        tapDown_ = false;
        return;
    }
    // A won level is reported before its win panel takes the bot's hands.
    if (GameController* won = GameController::Instance();
        won && won->IsLevelLoaded && level_ && level_.Get() == won->LoadedLevel.Get() &&
        won->GameState == GameController::GameStateType::GameFinish && reportedRuns_ == 0)
        ReportLevel("won");
    if (TapScreens()) return;
    // A screen over the level (a panel fading in, an advert): hands off until it can be tapped.
    if (ScreenUp()) return Axes(0, 0);
    GameController* gc = GameController::Instance();
    if (!gc || !gc->IsLevelLoaded || !gc->CurrentCharacterMover ||
        !gc->CurrentCharacterMover->GetCharacter())
        return;
    if (!seeded_) {
        choices_.seed(engine::Runtime::Current()->Options().seed);
        seeded_ = true;
    }
    if (level_.Get() != gc->LoadedLevel.Get()) NewLevelRun();
    if (gc->GameState == GameController::GameStateType::GameFinish) {
        if (reportedRuns_ == 0) ReportLevel("won");
        Axes(0, 0);
        return;
    }
    const double now = engine::Time::TimeSinceStart();
    if (!Careless()) planner_.forecast.Watch(now);
    if (startIn_ > 0) {
        startIn_ -= engine::Time::DeltaTime();
        progressAt_ = engine::Time::TimeSinceStart();
        return Axes(0, 0);
    }
    // A careful player watches the guards before it sets off (its reaction time counts).
    if (!Careless() && !planner_.forecast.Learned() && planner_.forecast.Watched(now) < watchFor_) {
        progressAt_ = now;
        const Vector3 at = gc->CurrentCharacterMover->GetTransform()->Position();
        path_.clear();
        if (!TakingCare(at)) Axes(0, 0);
        return;
    }
    Character* me = gc->CurrentCharacterMover->GetCharacter();
    Holder* holder = me->GetHolder();
    if (!holder) return;
    if (waitFor_ > 0 || holder->IsPickUpPending() || holder->IsPutDownPending() ||
        me->IsKnockDown()) {
        waitFor_ -= engine::Time::DeltaTime();
        Axes(0, 0);
        return;
    }
    if (!holder->IsHolding()) {
        HoldableObject* object = ChooseObject();
        if (!object) return Axes(0, 0);
        const Vector3 at = object->GetTransform()->Position();
        if (Heading(object)) return;
        if (aroundFor_ > 0) {
            // Something stands between it and the object: come at it from the side.
            aroundFor_ -= engine::Time::DeltaTime();
            WalkTo(around_, 0.2f);
            return;
        }
        if (!WalkTo(at, pickUpReach)) return;
        if (holder->GetTarget() != object) {
            facingFor_ += engine::Time::DeltaTime();
            if (facingFor_ > 1.5f) {
                const Vector3 me = gc->CurrentCharacterMover->GetTransform()->Position();
                const Vector3 from = engine::math::Normalized(V2::ToZeroY(me - at));
                around_ = at + Vector3{-from.z, 0, from.x} * (pickUpReach * 0.9f);
                aroundFor_ = 1.0f;
                facingFor_ = 0;
                path_.clear();
            }
            return Face(at);
        }
        facingFor_ = 0;
        Tap();
        waitFor_ = 0.3f;
        return;
    }
    HoldableObject* carried = holder->HoldingObject();
    HoldableObject* place = ChoosePlace(carried);
    if (!place) return Axes(0, 0);
    const Vector3 at = place->GetTransform()->Position();
    if (Heading(place)) return;
    if (!WalkTo(at, putDownReach)) return;
    if (!IsOpenPlace(*gc, place)) return;
    Tap();
    waitFor_ = 0.3f;
}

}  // namespace game
