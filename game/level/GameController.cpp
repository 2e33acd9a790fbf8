/*
 * Runs one level at a time: loads and wires it, counts lives, tracks the mission places still
 * empty and offers dropped objects to the guards. LoadLevel starts a routine that destroys the old
 * level, waits for the end of the frame and lets WireLevel rebuild every per-level list. From then
 * on callbacks drive the state: pick-ups and drops edit FreeObjects and the look of the places,
 * while installs and removals reach SetInstall, which edits MissionDict. UpdateInfo follows each
 * such edit and calls Win once GetCurrentStep finds nothing left. Update works apart from this,
 * passing FreeObjects and a snapshot of the guards to AssignReturnObjects.
 */
#include "game/level/GameController.h"

#include <algorithm>

#include "engine/bt/BehaviorTree.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/nav/NavMeshWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/FollowCamera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/Text.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/guards/CharacterAI.h"
#include "game/guards/FieldOfViewVisualization.h"
#include "game/guards/Shooter.h"
#include "game/level/Level.h"
#include "game/level/LevelController.h"
#include "game/level/ReturnAssignment.h"
#include "game/player/Character.h"
#include "game/player/CharacterMover.h"
#include "game/player/HoldableObject.h"
#include "game/player/HoldableObjectType.h"
#include "game/player/Holder.h"
#include "game/player/JoystickMover.h"

namespace game {

TIPTOE_COMPONENT(GameController);
// LoadLevel is overloaded; the spelled-out member pointer type picks the version without
// parameters.
TIPTOE_METHOD_OF(GameController, LoadLevel, void (GameController::*)());
TIPTOE_METHOD(GameController, AddLife);

namespace {
std::string NameOf(const std::shared_ptr<HoldableObjectType>& type) {
    return type ? type->GetName() : "null";
}
}  // namespace

void GameController::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("debugText", debugText);
    v("loadingPanel", loadingPanel);
    v("missionMaterial", missionMaterial);
    v("joystick", joystick);
    v("alwaysShowMission", alwaysShowMission);
    v("useColorsMissionTypeColor", useColorsMissionTypeColor);
    v("missionColorNotSelected", missionColorNotSelected);
    v("missionColorSelected", missionColorSelected);
    v("maxLivesCount", maxLivesCount);
}

void GameController::Awake() {
    if (loadingPanel) loadingPanel->SetActive(true);
    // Registered once for the controller's life, not at every load: a pick-up or a drop then
    // reaches the mission rules once however many levels were played.
    if (EventManager* bus = EventManager::Instance()) {
        bus->AddListener<HolderObjectPair>(events::OnGetObject, this, &GameController::OnGetObject);
        bus->AddListener<HolderObjectPair>(events::OnLoseObject, this,
                                           &GameController::OnLoseObject);
    } else {
        engine::Log::Error("GameController on '" + GetName() + "': the scene has no EventManager");
    }
}

void GameController::Start() {
    engine::Time::SetTargetFrameRate(-1);
    engine::Time::SetVSyncCount(0);
    LoadLevel();
}

void GameController::Update() {
    if (FreeObjects.empty() || AICharaters.empty()) return;
    // One carrier per guard of the level, built once: a frame only refreshes what moves, so it
    // allocates nothing (tree names are short).
    if (returnCarriers_.size() != AICharaters.size()) BuildReturnCarriers();
    for (size_t i = 0; i < AICharaters.size(); ++i) {
        ReturnCarrier& c = returnCarriers_[i];
        // Clearing keeps the vector's storage, so refilling it below normally needs no new memory.
        c.visibleTargets.clear();
        CharacterAI* guard = AICharaters[i].Get();
        if (!guard) {  // destroyed since the load: never qualifies
            c.isHolding = true;
            continue;
        }
        c.position = guard->GetTransform()->Position();
        Character* character = guard->GetCharacter();
        Holder* holder = character ? character->GetHolder() : nullptr;
        c.isHolding = holder && holder->IsHolding();
        engine::BehaviorTree* tree = guard->behaviourTree.Get();
        c.treeName = tree ? tree->GetBehaviorName() : std::string();
        if (FieldOfViewVisualization* view = guard->fieldOfViewVisualization.Get())
            for (const auto& t : view->visibleTargets) c.visibleTargets.push_back(t.Get());
    }
    AssignReturnObjects(FreeObjects, returnCarriers_);
}

// Carrier i belongs to AICharaters[i], so the two lists must keep the same order and length.
void GameController::BuildReturnCarriers() {
    returnCarriers_.assign(AICharaters.size(), {});
    for (size_t i = 0; i < AICharaters.size(); ++i) {
        CharacterAI* guard = AICharaters[i].Get();
        // The setter holds a Ref to the tree and tests it at each call, so it does nothing once
        // the guard's tree is gone. A guard without a tree gets a setter that does nothing from
        // the start.
        engine::Ref<engine::BehaviorTree> tree(guard ? guard->behaviourTree.Get() : nullptr);
        returnCarriers_[i].setReturnObject = [tree](HoldableObject* object) {
            if (tree) tree->SetVariableValue(CharacterAI::kReturnObjectVariable, object);
        };
    }
}

// --- Lives -------------------------------------------------------------------------------

void GameController::SetLivesCount(int value) {
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires. With a
    // maximum of 3, a value of 4 becomes 3; with a maximum of -1, every value becomes 0. The event
    // is raised even when the count stays the same, as after AddLife at full lives.
    livesCount = std::clamp(value, 0, std::max(0, maxLivesCount));
    Raise(events::OnLivesCountChanged, livesCount);
}

void GameController::LoseLife() {
    // Hits after the last life or after a win cost nothing, so further hits at zero lives do not
    // raise OnFail again.
    if (livesCount <= 0 || GameState == GameStateType::GameFinish) return;
    SetLivesCount(livesCount - 1);
    EventManager* bus = EventManager::Instance();
    if (!bus) return;
    bus->InvokeEvent(events::OnLoseLife);
    // Reads the member again rather than a saved value: a listener of OnLoseLife that adds a life
    // back keeps OnFail from being raised.
    if (livesCount == 0) bus->InvokeEvent(events::OnFail);
}

void GameController::AddLife() {
    SetLivesCount(livesCount + 1);
}

void GameController::Win() {
    // Listeners of "OnWin" still read the state that held before.
    Raise(events::OnWin);
    GameState = GameStateType::GameFinish;
}

// --- Loading -----------------------------------------------------------------------------

void GameController::LoadLevel() {
    LevelController* chooser = LevelController::Instance();
    if (!chooser) {
        engine::Log::Error("GameController: the scene has no LevelController");
        return;
    }
    LoadLevel(chooser->GetCurrentLevel());
}

void GameController::LoadLevel(Level* level) {
    if (!level) return;  // the chooser has reported why
    // Ends a load still waiting for its frame end, so that two requests in one frame wire only the
    // later level.
    StopRoutine(loading_);
    loading_ = StartRoutine(LoadLevelAsync(engine::Ref<Level>(level)));
}

engine::Routine GameController::LoadLevelAsync(engine::Ref<Level> level) {
    // While this is false UpdateInfo returns at once, so installs and removals reported during
    // teardown and wiring cannot count as a win.
    IsLevelLoaded = false;
    if (LoadedLevel) {
        engine::Destroy(LoadedLevel->GetSceneObject());
        for (auto it = AllHoldableObjects.rbegin(); it != AllHoldableObjects.rend(); ++it)
            if (*it) engine::Destroy((*it)->GetSceneObject());
    }
    // The searches below must not meet the old level's objects.
    co_await engine::EndOfFrame();
    // The Ref is tested again because the level may have been destroyed during the wait.
    if (!level) co_return;
    WireLevel(level.Get());
}

// The order of the steps matters: holdables are initialised before their mission places are read,
// MissionDict is complete before the steps are checked against it and before filled places are
// taken out, and the loaded flag is set only when all of that stands.
void GameController::WireLevel(Level* level) {
    if (!level->GetScene()) level = engine::Instantiate(level);  // a template: make the instance
    if (!level) return;
    LoadedLevel = level;
    const std::string levelName = level->GetName();

    AllHoldableObjects.clear();
    for (HoldableObject* h : engine::FindObjectsOfType<HoldableObject>())
        AllHoldableObjects.emplace_back(h);
    if (auto* mover = engine::FindObjectOfType<JoystickMover>()) mover->joystick = joystick;
    FreeObjects.clear();
    while (!instantiatedMaterials.empty()) instantiatedMaterials.pop_back();
    AICharaters.clear();
    // Must be emptied along with AICharaters: Update rebuilds the carriers only when the sizes
    // differ, so a new level with the same number of guards would otherwise keep setters bound to
    // the old trees.
    returnCarriers_.clear();
    // Guards with a Shooter are left out of the list, so Update never offers them an object to
    // bring back.
    for (CharacterAI* guard : engine::FindObjectsOfType<CharacterAI>())
        if (!guard->GetComponent<Shooter>()) AICharaters.emplace_back(guard);

    std::vector<engine::Ref<HoldableObject>> initialised;
    for (HoldableObject* h : engine::FindObjectsOfType<HoldableObject>()) {
        HoldableObject* clone = nullptr;
        h->Init(clone);
        initialised.emplace_back(h);
    }

    MissionDict.clear();
    for (auto& ref : initialised) {
        HoldableObject* place = ref.Get();
        if (!place || !place->IsMission()) continue;
        if (!place->holdableType) {
            engine::Log::Error("Level '" + levelName + "': mission place '" + place->GetName() +
                               "' has no holdableType; it is left out of the mission");
            continue;
        }
        // Places are grouped by type: two cup places and one plate place give two entries, holding
        // 2 and 1. The entry is looked up again for each place, so no pointer is used after a
        // later push_back.
        MissionEntry* entry = Find(place->holdableType.get());
        if (!entry) {
            MissionDict.push_back({place->holdableType, {}});
            entry = &MissionDict.back();
        }
        entry->places.emplace_back(place);
        // The callbacks keep a Ref instead of the raw pointer; if the place has gone, SetInstall
        // receives null and merely notifies and refreshes.
        engine::Ref<HoldableObject> placeRef(place);
        place->onInstallObject.AddListener(
            engine::Delegate<void()>([this, placeRef] { SetInstall(placeRef.Get(), true); }, this));
        place->onRemoveObject.AddListener(engine::Delegate<void()>(
            [this, placeRef] { SetInstall(placeRef.Get(), false); }, this));
        PaintMissionPlace(place);
    }

    auto& steps = level->steps;
    // Runs backwards so that erasing does not shift entries still to be checked: in [A, X, B] with
    // no place for X, index 1 is erased and A is still found at index 0.
    for (int i = static_cast<int>(steps.size()) - 1; i >= 0; --i) {
        if (steps[i] && Find(steps[i].get())) continue;
        engine::Log::Error("Remove not existing key: " + NameOf(steps[i]));
        steps.erase(steps.begin() + i);
    }

    // Places already filled at load leave the list of empty ones here; of two cup places with one
    // installed, one remains to be done.
    for (auto& ref : initialised)
        if (ref && ref->IsInstalled()) SetInstall(ref.Get(), true);

    // A level without navigation data unloads the mesh, so the previous level's mesh does not stay
    // in use.
    auto& nav = GetScene()->GetRuntime().Get<engine::NavMeshWorld>();
    if (level->bytes.empty())
        nav.Unload();
    else
        nav.LoadFromBase64(level->bytes, levelName);

    ConnectPlayer();
    SetLivesCount(maxLivesCount);
    // Set before UpdateInfo below, because a level with nothing left to fill is won right there
    // and this line would otherwise overwrite GameFinish. In that case OnWin is raised before
    // OnLevelLoaded.
    GameState = GameStateType::Menu;
    IsLevelLoaded = true;
    UpdateVisibility(nullptr, true);
    UpdateInfo();
    Raise(events::OnLevelLoaded);
}

void GameController::PaintMissionPlace(HoldableObject* place) {
    if (!missionMaterial) return;
    for (auto& renderer : place->Renderers()) {
        if (!renderer) continue;
        std::vector<std::shared_ptr<engine::Material>> copies;
        for (const auto& old : renderer->sharedMaterials) {
            // Every material slot gets its own copy, because SetMaterialsColor writes into the
            // material objects themselves; a colour set on one place then leaves the others and
            // the missionMaterial asset alone. Only the main texture is carried over from the old
            // material.
            std::shared_ptr<engine::Material> copy = missionMaterial->Clone();
            copy->SetTexture("_MainTexture", old ? old->GetTexture("_MainTexture") : nullptr);
            copies.push_back(copy);
            instantiatedMaterials.push_back(copy);
        }
        renderer->SetSharedMaterials(std::move(copies));
    }
}

void GameController::ConnectPlayer() {
    CurrentCharacterMover = engine::FindObjectOfType<CharacterMover>();
    if (!CurrentCharacterMover) {
        engine::Log::Error("Level '" + (LoadedLevel ? LoadedLevel->GetName() : std::string()) +
                           "': no player (CharacterMover) in the scene");
        // Only the camera and the hit listener are skipped; WireLevel carries on and the level
        // still counts as loaded.
        return;
    }
    if (auto* camera = engine::FindObjectOfType<engine::FollowCamera>()) {
        camera->target = CurrentCharacterMover->GetTransform();
        FrameRoom(*camera);
    }
    Character* character = CurrentCharacterMover->GetCharacter();
    // Falls back to a Character on the mover's own object when the mover names none.
    if (!character) character = CurrentCharacterMover->GetComponent<Character>();
    if (character)
        character->onHit.Add(this, &GameController::LoseLife);
    else
        engine::Log::Error("Player '" + CurrentCharacterMover->GetName() + "' has no Character");
}

// The room is what the level's solid colliders enclose: its floor and walls.
void GameController::FrameRoom(engine::FollowCamera& camera) const {
    // Cleared first, so a level without solid colliders leaves the camera with no room instead of
    // the previous level's.
    camera.ClearRoom();
    if (!LoadedLevel) return;
    engine::Bounds room;
    if (engine::SolidCollidersBounds(*LoadedLevel->GetSceneObject(), room)) camera.SetRoom(room);
}

// --- Missions ------------------------------------------------------------------------------

GameController::MissionEntry* GameController::Find(const HoldableObjectType* type) {
    // Types are compared by identity, not by name: two type objects with the same name are
    // separate entries.
    for (auto& e : MissionDict)
        if (e.type.get() == type) return &e;
    return nullptr;
}

// Returns the first step, in the level's order, whose type still has an empty place. With steps
// cup and plate, no cup place left and two plate places, it is plate. Types missing from the steps
// never hold up the win. Null means that no step is left or no level is loaded.
std::shared_ptr<HoldableObjectType> GameController::GetCurrentStep() const {
    if (!LoadedLevel) return nullptr;
    for (const auto& step : LoadedLevel->steps)
        for (const auto& e : MissionDict)
            if (e.type == step && !e.places.empty()) return step;
    return nullptr;
}

// MissionDict lists only places still to be filled, so mode true (filled) takes the place out and
// false puts it back. Putting one back can return the mission to an earlier step.
void GameController::SetInstall(HoldableObject* obj, bool mode) {
    if (obj) {
        MissionEntry* entry = Find(obj->holdableType.get());
        if (!entry) {
            engine::Log::Error("SetInstall: '" + obj->GetName() +
                               "' is of a type without mission places");
            return;
        }
        auto& places = entry->places;
        if (mode) {
            auto it =
                std::find_if(places.begin(), places.end(),
                             [&](const engine::Ref<HoldableObject>& p) { return p.Get() == obj; });
            // A place that is not listed is passed over, so reporting the same fill twice does no
            // harm.
            if (it != places.end()) places.erase(it);
            // Filling the last place of a type can move the mission to the next step, whose places
            // must now be shown.
            if (places.empty()) UpdateVisibility(nullptr, true);
        } else {
            places.emplace_back(obj);
        }
    }
    // Also reached with a null object, so listeners must accept one. They run before UpdateInfo
    // and therefore before a win this change may bring.
    onSetInstall.Invoke(obj, mode);
    UpdateInfo();
}

std::string GameController::MissionSummary() const {
    auto step = GetCurrentStep();
    std::string text = "Current step " + (step ? step->GetName() : std::string("unknown")) + "\n";
    for (const auto& e : MissionDict)
        text += NameOf(e.type) + " " + std::to_string(e.places.size()) + "\n";
    return text;
}

void GameController::UpdateInfo() {
    if (!IsLevelLoaded) return;
    if (!GetCurrentStep()) Win();
    if (debugText) debugText->SetText(MissionSummary());
}

void GameController::UpdateVisibility(HoldableObject* obj, bool isGet) {
    // A null object, or one whose type has no entry, widens the change to the empty places of
    // every type. Filled places are not listed and so keep their look.
    MissionEntry* only = obj ? Find(obj->holdableType.get()) : nullptr;
    // Copies: switching a place on or off can run its own callbacks.
    std::vector<engine::Ref<HoldableObject>> places;
    if (only) {
        places = only->places;
    } else {
        for (auto& e : MissionDict) places.insert(places.end(), e.places.begin(), e.places.end());
    }
    for (auto& p : places)
        if (p) ApplyVisibility(p.Get(), isGet);
}

// isGet has two meanings: normally it switches the place on or off, but with alwaysShowMission it
// only selects the colour, and visibility follows the current step.
void GameController::ApplyVisibility(HoldableObject* place, bool isGet) {
    if (!alwaysShowMission) {
        place->SetVisibility(isGet);
        return;
    }
    auto step = GetCurrentStep();
    // Shown only while empty and of the current step's type; once no step is left, every place
    // passed in is hidden.
    place->SetVisibility(!place->IsInstalled() && step && place->holdableType == step);
    if (useColorsMissionTypeColor)
        SetMaterialsColor(place->Renderers(),
                          isGet ? missionColorSelected : missionColorNotSelected);
}

void GameController::SetMaterialsColor(
    const std::vector<engine::Ref<engine::MeshRenderer>>& renderers, const engine::Color& color) {
    for (auto& r : renderers) {
        if (!r) continue;
        for (auto& m : r->sharedMaterials)
            if (m) m->SetColor("_OutColor", color);
    }
}

void GameController::OnGetObject(HolderObjectPair holdData) {
    auto it = std::find_if(
        FreeObjects.begin(), FreeObjects.end(),
        [&](const engine::Ref<HoldableObject>& o) { return o.Get() == holdData.object; });
    // An object picked up by anyone, guard or player, is no longer free to be assigned; only the
    // player's pick-ups change the mission places.
    if (it != FreeObjects.end()) FreeObjects.erase(it);
    Character* c = holdData.holder ? holdData.holder->character.Get() : nullptr;
    if (c && c->GetControlType() == Character::ControlType::player)
        UpdateVisibility(holdData.object, true);
}

void GameController::OnLoseObject(HolderObjectPair holdData) {
    HoldableObject* obj = holdData.object;
    if (obj) {
        engine::Rigidbody* rb = obj->GetRigidbody();
        // Only an object with a non-kinematic body that was not installed at the start is offered
        // to the guards; anything else dropped stays out of FreeObjects.
        if (rb && !rb->isKinematic && !obj->installedOnStart) FreeObjects.emplace_back(obj);
    }
    Character* c = holdData.holder ? holdData.holder->character.Get() : nullptr;
    if (c && c->GetControlType() == Character::ControlType::player) UpdateVisibility(obj, false);
}

}  // namespace game
