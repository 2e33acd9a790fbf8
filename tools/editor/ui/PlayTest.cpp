// Play-tests: the open level, as it is in the editor (saved or not), played in the game's main
// scene in the editor's window; stopping puts the level back for editing as it was.

#include <nlohmann/json.hpp>

#include <regex>

#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "game/autoplay/AutoplayBot.h"
#include "tools/editor/ui/EditorApp.h"

namespace editor {

// Swaps the editor's live objects for the game's main scene and back. StartPlay builds a template
// from the document in memory and puts it into the resources under the level's own path, so the
// game loads the edited level. The editor's camera and sun are kept through the scene load but
// switched off. StopPlay unloads the game, switches them on and rebuilds the live level from the
// document, which playing does not touch.
void EditorApp::StartPlay() {
    if (playing_ || !session_.IsOpen()) return;
    // The game finds levels by number: "Levels/Level{n} Variant".
    std::smatch m;
    const std::string file = session_.Doc().File();
    static const std::regex levelFile(R"(Levels/Level(\d+) Variant\.json$)");
    // Any folders may stand before "Levels/". "Levels/Level12 Variant.json" gives the number 12
    // and the path "Levels/Level12 Variant".
    if (!std::regex_search(file, m, levelFile))
        return Report("only a level file (Levels/LevelN Variant) can be played");
    const int number = std::stoi(m[1]);
    const std::string path = "Levels/Level" + std::to_string(number) + " Variant";
    engine::Resources& resources = runtime_.GetResources();
    try {
        // Building comes first because it can fail: at this point nothing has been switched over,
        // so returning leaves the editor as it was.
        playLevel_ = engine::Template::Build(nlohmann::json::parse(session_.Doc().Root().dump()),
                                             file, resources);
    } catch (const engine::AssetError& e) {
        return Report(e.what());
    }
    resources.Put(path, playLevel_);
    runtime_.GetPrefs().SetInt("LevelIndex", number);
    runtime_.GetPrefs().SetInt("PassLevelsInteration", 0);
    session_.Live().Clear();
    // Must be done before the scene is loaded, as StopPlay needs both objects again.
    engine::DontDestroyOnLoad(cameraObject_.Get());
    engine::DontDestroyOnLoad(sun_.Get());
    cameraObject_->SetActive(false);
    sun_->SetActive(false);
    try {
        runtime_.LoadSceneNow("Scenes/Main");
    } catch (const engine::AssetError& e) {
        // By now the live level is cleared and the camera is off, so a plain return is not enough;
        // StopPlay undoes those steps.
        Report(e.what());
        StopPlay();
        return;
    }
    if (options_.autoplay) {
        // Not marked to persist, so the bot goes with the scene when play stops.
        engine::SceneObject* bot = engine::SceneObject::Create("Autoplay");
        bot->AddComponent<game::AutoplayBot>();
    }
    playing_ = true;
    Report("playing " + path + (options_.autoplay ? " (bot)" : " (arrow keys, space)"));
}

// Also called by StartPlay when the scene fails to load, so it must not count on playing_ being
// true.
void EditorApp::StopPlay() {
    runtime_.GetScene().UnloadNonPersistent();
    if (playLevel_) runtime_.GetResources().Put(playLevel_->Path(), nullptr);
    playLevel_.reset();
    cameraObject_->SetActive(true);
    sun_->SetActive(true);
    playing_ = false;
    // Rebuild returns an empty text on success.
    if (session_.IsOpen())
        Report(session_.Rebuild().empty() ? "back to editing" : session_.LastBuildError());
}

}  // namespace editor
