#pragma once

// Level progression: which level template to load, from the stored progress. The player's
// level number ("LevelIndex") counts every won level and grows without end; when it passes the
// last level that exists, the chooser steps back `repeatLastCount` levels ("PassLevelsInteration"
// counts the steps back), so the last levels repeat in a cycle.

#include <optional>
#include <string>
#include <vector>

#include "game/core/Singleton.h"

namespace game {

class Level;
class FormattedText;

class LevelController : public Singleton<LevelController> {
public:
    engine::Ref<FormattedText> levelIndexText;
    std::string pathToLevel = "Levels/Level{0} Variant";
    int repeatLastCount = 20;
    bool notLoadLevel = false;
    bool alwaysLoadLevelIndex = false;
    int loadLevelIndex = 1;

    static int CurrentLevelIndex();
    static int PassLevelInterations();
    static void OverrideCurrentPrefsIndex(int index);
    static void OverridePassLevelInterationsCount(int count);
    static void IncrementPassLevelInterations();
    static void ResetPrefs();

    void IterateLevel();
    // The level template to load now, or none (with one error line) when no level can be found
    // or the level found is broken.
    Level* GetCurrentLevel();
    // The resource path of level number n.
    std::string PathOf(int n) const;

    void Reflect(engine::FieldVisitor& v) override;
    void Awake() override;

    // Stored numbers stay in 1..kMaxLevelIndex (passes in 0..kMaxLevelIndex): adding to them
    // never overflows.
    static constexpr int kMaxLevelIndex = 1000000000;
    // The stored key of the level number (a recorded run carries it too).
    static constexpr const char* kLevelIndexKey = "LevelIndex";
    // The chooser computes how far to step back, so one call loads at most twice; the bound
    // only matters when files vanish while it looks.
    static constexpr int kMaxSteps = 4;

private:
    // The numbers of the levels there are, from the files in `pathToLevel`'s folder.
    std::vector<int> LevelNumbers() const;
    // The pass count the chooser steps back to, or none when no level can be reached.
    std::optional<int> NextPassCount(int current, int passes) const;
};

}  // namespace game
