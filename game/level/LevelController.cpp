/*
 * Turns two stored numbers, the level number and the pass count, into one level template.
 * GetCurrentLevel computes the number to load from both and returns its template. When no template
 * has that number, NextPassCount matches the numbers LevelNumbers finds against the step size, and
 * the new pass count is stored before the loop tries again. A win event reaches IterateLevel,
 * which raises only the level number, so the pass count carries over to later levels.
 */
#include "game/level/LevelController.h"

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Reflection.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "game/core/CompositeFormat.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/FormattedText.h"
#include "game/level/Level.h"

namespace game {

TIPTOE_COMPONENT(LevelController);
TIPTOE_METHOD(LevelController, IterateLevel);

namespace {
constexpr const char* kLevelIndex = LevelController::kLevelIndexKey;
constexpr const char* kPassLevels = "PassLevelsInteration";

// A stored number outside its range (a tampered or worn-out database) is clamped, with one line.
int StoredInt(const char* key, int defaultValue, int low, int high) {
    const int stored = engine::Prefs::Current().GetInt(key, defaultValue);
    if (stored >= low && stored <= high) return stored;
    // Only the returned value is corrected. The stored one stays until an Override call replaces
    // it, so a stored level number of -5 keeps reading as 1.
    const int clamped = std::clamp(stored, low, high);
    // Read several times a start: said once for each value found.
    static std::set<std::string> reported;
    if (!reported.insert(std::string(key) + "=" + std::to_string(stored)).second) return clamped;
    engine::Log::Error(engine::Prefs::Current().FilePath() + ": setting '" + key +
                       "' = " + std::to_string(stored) + " is out of range; using " +
                       std::to_string(clamped));
    return clamped;
}
}  // namespace

int LevelController::CurrentLevelIndex() {
    return StoredInt(kLevelIndex, 1, 1, kMaxLevelIndex);
}
int LevelController::PassLevelInterations() {
    return StoredInt(kPassLevels, 0, 0, kMaxLevelIndex);
}
void LevelController::OverrideCurrentPrefsIndex(int index) {
    engine::Prefs::Current().SetInt(kLevelIndex, std::clamp(index, 1, kMaxLevelIndex));
}
void LevelController::OverridePassLevelInterationsCount(int count) {
    engine::Prefs::Current().SetInt(kPassLevels, std::clamp(count, 0, kMaxLevelIndex));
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
    // Runs after the visit, so a value below 1 that the visitor left in the field is raised to 1.
    loadLevelIndex = std::max(1, loadLevelIndex);
}

void LevelController::Awake() {
    EventManager* bus = EventManager::Instance();
    if (!bus) {
        engine::Log::Error("LevelController on '" + GetName() + "': the scene has no EventManager");
        return;
    }
    // Without this subscription a win would not advance the stored level number, which is why a
    // missing bus is logged above.
    bus->AddListener(events::OnWin, {this, &LevelController::IterateLevel});
}

void LevelController::IterateLevel() {
    OverrideCurrentPrefsIndex(CurrentLevelIndex() + 1);
}

std::string LevelController::PathOf(int n) const {
    auto path = FormatComposite(pathToLevel, {std::to_string(n)});
    // A format that cannot be filled in is used as a literal path, the same for every n.
    return path ? *path : pathToLevel;
}

std::vector<int> LevelController::LevelNumbers() const {
    // The format split around its placeholder: "Levels/Level" and " Variant".
    const std::string marker = "\x01";
    const auto probe = FormatComposite(pathToLevel, {marker});
    std::vector<int> numbers;
    // With no placeholder in the format, every number would give the same path, so no level can be
    // told apart and the list stays empty.
    if (!probe || probe->find(marker) == std::string::npos) return numbers;
    const std::string prefix = probe->substr(0, probe->find(marker));
    const std::string suffix = probe->substr(probe->find(marker) + marker.size());
    const size_t slash = prefix.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : prefix.substr(0, slash);
    for (const std::string& path : engine::Resources::Current().ListFolder(folder)) {
        // The length test comes first: it guarantees at least one character between prefix and
        // suffix, and keeps the subtraction in the suffix comparison from wrapping below zero.
        if (path.size() <= prefix.size() + suffix.size() || path.rfind(prefix, 0) != 0 ||
            path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string digits =
            path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
        // Nine digits at most keep std::stoi within int range, so it cannot throw here.
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // The round trip drops names the chooser would never ask for, such as a number with
        // leading zeros: 07 parses to 7, whose path has no zero.
        if (PathOf(std::stoi(digits)) == path) numbers.push_back(std::stoi(digits));
    }
    return numbers;
}

std::optional<int> LevelController::NextPassCount(int current, int passes) const {
    // Level number `current` with p passes loads max(1, current - p * R): the first p above
    // `passes` that lands on a level there is.
    const long long r = repeatLastCount;
    // Needs r above 0, which GetCurrentLevel checks before calling. With current 25, r 20, passes
    // 0 and levels 1 to 22, level 5 gives p = 1 and level 1 gives p = 2, so 1 wins and level 5
    // loads next.
    std::optional<long long> best;
    for (int level : LevelNumbers()) {
        long long p;
        if (level < 1) continue;  // never loaded: numbers below 1 load level 1
        // Level 1 also catches every result below 1, so it needs no exact multiple, just the
        // division rounded up: (25 - 1) / 20 becomes 2.
        if (level == 1)
            p = (static_cast<long long>(current) - 1 + r - 1) / r;
        else if ((current - level) % r == 0)
            p = (static_cast<long long>(current) - level) / r;
        else
            continue;
        if (p > passes && (!best || p < *best)) best = p;
    }
    if (!best || *best > kMaxLevelIndex) return std::nullopt;
    return static_cast<int>(*best);
}

Level* LevelController::GetCurrentLevel() {
    for (int step = 0; step < kMaxSteps; ++step) {
        notLoadLevel = false;
        engine::Resources::Current().UnloadUnusedAssets();
        const int current = CurrentLevelIndex();
        const int passes = PassLevelInterations();
        // Widened before multiplying, because passes times repeatLastCount can exceed an int.
        const long long stepped =
            static_cast<long long>(current) - static_cast<long long>(passes) * repeatLastCount;
        const int n = static_cast<int>(std::max<long long>(1, stepped));
        engine::Log::Info("Current level index = " + std::to_string(current));
        engine::Log::Info("Load level index = " + std::to_string(n));
        engine::Log::Info("Pass level iterations = " + std::to_string(passes));
        const std::string path = PathOf(n);
        // Checking existence first separates a missing level, which leads to stepping back, from a
        // broken one, which returns none without touching the stored pass count.
        if (engine::Resources::Current().Exists(path, typeid(engine::Template))) {
            // A level that is there but broken is reported as such; the progress stays.
            Level* level = nullptr;
            try {
                level = engine::Resources::LoadOrThrow<Level>(path);
            } catch (const engine::AssetError& e) {
                engine::Log::Error("Level " + std::to_string(n) + " is broken: " + e.what());
                return nullptr;
            }
            if (!level) {
                engine::Log::Error("Level " + std::to_string(n) + " is broken: " + path +
                                   ": the template has no Level component");
                return nullptr;
            }
            // Shows the player's own level number, not the template's: at level 25 with one pass
            // of 20 the text says 25 while level 5 is loaded.
            if (levelIndexText) levelIndexText->SetValue(std::to_string(current));
            return level;
        }
        // Stepping back from level 1 (or with no steps to take) finds nothing new.
        if (n == 1 || repeatLastCount <= 0) break;
        // Straight to the pass count that reaches a level there is, however far that is.
        const std::optional<int> next = NextPassCount(current, passes);
        if (!next) break;
        // The next turn of the loop reads this back from the settings, and so do later calls:
        // after a win at 25 with one pass, level 26 goes directly to template 6.
        OverridePassLevelInterationsCount(*next);
    }
    engine::Log::Error("No level template found: '" + PathOf(1) +
                       "' is missing from the resources");
    return nullptr;
}

}  // namespace game
