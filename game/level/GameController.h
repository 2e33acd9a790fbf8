#pragma once

// The level runs: loads the level that level progression chooses, clears away the previous
// one, finds and wires the new level's holdable objects, mission places and player, keeps the
// lives and the run state, and announces the milestones of a run on the bus ("OnLevelLoaded",
// "OnLivesCountChanged", "OnLoseLife", "OnFail", "OnWin"). The mission side (which step is
// current, when the level is won, which places are shown) works on the collections the load
// fills.
//
// A load runs over one frame boundary: the old level is destroyed at once, the new one is
// searched and wired at the end of the frame, when the old objects are really gone.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Delegate.h"
#include "engine/core/Ref.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "game/core/Singleton.h"
#include "game/level/ReturnAssignment.h"

namespace engine {
class FollowCamera;
class Joystick;
class Material;
class MeshRenderer;
class SceneObject;
class Text;
}  // namespace engine

namespace game {

class CharacterAI;
class CharacterMover;
class HoldableObject;
class HoldableObjectType;
class Level;
struct HolderObjectPair;

class GameController : public Singleton<GameController> {
public:
    enum class GameStateType { Menu = 0, Game = 1, GameFinish = 2 };

    // One mission type and its open places; the dictionary keeps insertion order.
    struct MissionEntry {
        std::shared_ptr<HoldableObjectType> type;
        std::vector<engine::Ref<HoldableObject>> places;
    };

    engine::Ref<engine::Text> debugText;
    engine::Ref<engine::SceneObject> loadingPanel;
    std::shared_ptr<engine::Material> missionMaterial;
    engine::Ref<engine::Joystick> joystick;
    bool alwaysShowMission = false;
    bool useColorsMissionTypeColor = false;
    engine::Color missionColorNotSelected{0, 1, 0, 1};
    engine::Color missionColorSelected{1, 235.f / 255.f, 4.f / 255.f, 1};
    int maxLivesCount = 3;

    GameStateType GameState = GameStateType::Menu;
    std::vector<MissionEntry> MissionDict;
    std::vector<engine::Ref<HoldableObject>> AllHoldableObjects;
    std::vector<engine::Ref<HoldableObject>> FreeObjects;
    // The guards that carry loose objects back: every guard of the level without a Shooter.
    std::vector<engine::Ref<CharacterAI>> AICharaters;
    engine::Ref<CharacterMover> CurrentCharacterMover;
    engine::Ref<Level> LoadedLevel;
    bool IsLevelLoaded = false;
    // A mission place was filled (true) or emptied (false).
    engine::CallbackList<HoldableObject*, bool> onSetInstall;

    int MaxLivesCount() const { return maxLivesCount; }
    int LivesCount() const { return livesCount; }
    // Clamped to 0..maxLivesCount; raises "OnLivesCountChanged" on every write.
    void SetLivesCount(int value);
    bool showColors() const { return alwaysShowMission && useColorsMissionTypeColor; }

    void LoadLevel();
    void LoseLife();
    void AddLife();

    // The first step of the level with an open place, or none.
    std::shared_ptr<HoldableObjectType> GetCurrentStep() const;
    void SetInstall(HoldableObject* obj, bool mode);
    void UpdateInfo();
    void UpdateVisibility(HoldableObject* obj, bool isGet);
    void OnGetObject(HolderObjectPair holdData);
    void OnLoseObject(HolderObjectPair holdData);
    // The text UpdateInfo writes to debugText.
    std::string MissionSummary() const;

    void Reflect(engine::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;
    // Every frame: hands loose objects to the guards that carry them back.
    void Update() override;

private:
    void LoadLevel(Level* level);
    engine::Routine LoadLevelAsync(engine::Ref<Level> level);
    void WireLevel(Level* level);
    void Win();
    void SetMaterialsColor(const std::vector<engine::Ref<engine::MeshRenderer>>& renderers,
                           const engine::Color& color);
    void ApplyVisibility(HoldableObject* place, bool isGet);
    MissionEntry* Find(const HoldableObjectType* type);
    void PaintMissionPlace(HoldableObject* place);
    void ConnectPlayer();
    void FrameRoom(engine::FollowCamera& camera) const;
    void BuildReturnCarriers();

    int livesCount = 0;
    std::vector<std::shared_ptr<engine::Material>> instantiatedMaterials;
    engine::RoutineHandle loading_;
    std::vector<ReturnCarrier> returnCarriers_;  // one per AICharaters entry
};

}  // namespace game

TIPTOE_ENUM(game::GameController::GameStateType, {"Menu", 0}, {"Game", 1}, {"GameFinish", 2})
