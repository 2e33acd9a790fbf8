/*
 * Keeps the level progress in two saved numbers and picks the level template to load from them.
 * IterateLevel, called on a win, raises the level index by one. GetCurrentLevel takes
 * repeatLastCount off that index for each counted pass; when the resulting template does not
 * exist, it counts one more pass and tries again. Past the last level, play therefore goes round
 * the last repeatLastCount levels while the number on show keeps rising.
 */
#include "game/core/LevelController.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Reflection.h"
#include "engine/core/Resources.h"
#include "game/core/CompositeFormat.h"
#include "game/core/EventManager.h"
#include "game/core/Level.h"
#include "game/screens/FormattedText.h"

namespace game {

TIPTOE_COMPONENT(LevelController);
TIPTOE_METHOD(LevelController, IterateLevel);

namespace {
// Saved progress is found by these exact texts; with a changed key, existing saves would read as
// the defaults.
constexpr const char* kLevelIndex = "LevelIndex";
constexpr const char* kPassLevels = "PassLevelsInteration";
}  // namespace

int LevelController::CurrentLevelIndex() { return engine::Prefs::Current().GetInt(kLevelIndex, 1); }
int LevelController::PassLevelInterations() { return engine::Prefs::Current().GetInt(kPassLevels, 0); }
void LevelController::OverrideCurrentPrefsIndex(int index) { engine::Prefs::Current().SetInt(kLevelIndex, index); }
void LevelController::OverridePassLevelInterationsCount(int count) {
    engine::Prefs::Current().SetInt(kPassLevels, count);
}
void LevelController::IncrementPassLevelInterations() {
    OverridePassLevelInterationsCount(PassLevelInterations() + 1);
}
void LevelController::ResetPrefs() {
    OverrideCurrentPrefsIndex(1);
    OverridePassLevelInterationsCount(0);
}

void LevelController::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("levelIndexText", levelIndexText);
    v("pathToLevel", pathToLevel);
    v("repeatLastCount", repeatLastCount);
    v("notLoadLevel", notLoadLevel);
    v("alwaysLoadLevelIndex", alwaysLoadLevelIndex);
    v("loadLevelIndex", loadLevelIndex);
    // Clamped after the visit, so a smaller value just written by the visitor becomes 1.
    loadLevelIndex = std::max(1, loadLevelIndex);
}

void LevelController::Awake() {
    EventManager* bus = EventManager::Instance();
    if (!bus) {
        engine::Log::Error("LevelController on '" + GetName() + "': the scene has no EventManager");
        return;
    }
    bus->AddListener("OnWin", {this, &LevelController::IterateLevel});
}

void LevelController::IterateLevel() { OverrideCurrentPrefsIndex(CurrentLevelIndex() + 1); }

std::string LevelController::PathOf(int n) const {
    auto path = FormatComposite(pathToLevel, {std::to_string(n)});
    // A pattern that cannot be formatted is used unchanged as the path.
    return path ? *path : pathToLevel;
}

Level* LevelController::GetCurrentLevel() {
    for (int step = 0; step < kMaxSteps; ++step) {
        notLoadLevel = false;
        engine::Resources::Current().UnloadUnusedAssets();
        const int current = CurrentLevelIndex();
        const int passes = PassLevelInterations();
        // Computed in 64 bits, because the product may not fit an int. With 10 levels and
        // repeatLastCount 3, index 11 finds no level at 0 passes; with 1 pass it loads level 8.
        // Index 14 needs a second pass and loads 8 again.
        const long long stepped = static_cast<long long>(current) - static_cast<long long>(passes) * repeatLastCount;
        const int n = static_cast<int>(std::max<long long>(1, stepped));
        engine::Log::Info("Current level index = " + std::to_string(current));
        engine::Log::Info("Load level index = " + std::to_string(n));
        engine::Log::Info("Pass level iterations = " + std::to_string(passes));
        if (Level* level = engine::Resources::Load<Level>(PathOf(n))) {
            // The label gets the running index, not the number of the repeated template.
            if (levelIndexText) levelIndexText->SetValue(std::to_string(current));
            return level;
        }
        // Stepping back from level 1 (or with no steps to take) finds nothing new: the levels
        // are missing altogether.
        if (n == 1 || repeatLastCount <= 0) break;
        // The pass is saved, so the next call starts from the step that worked.
        IncrementPassLevelInterations();
    }
    engine::Log::Error("No level template found: '" + PathOf(1) + "' is missing from the resources");
    return nullptr;
}

}  // namespace game
