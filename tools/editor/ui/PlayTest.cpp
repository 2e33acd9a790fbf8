// Play-tests: the open level, as it is in the editor (saved or not), played in the game's main
// scene in the editor's window; stopping puts the level back for editing as it was.

#include <nlohmann/json.hpp>

#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "game/autoplay/AutoplayBot.h"
#include "tools/editor/NewLevel.h"
#include "tools/editor/ui/EditorApp.h"

namespace editor {

void EditorApp::StartPlay() {
    if (playing_ || !session_.IsOpen()) return;
    // The game finds levels by number, "Levels/Level{n} Variant": a file of another name is
    // played under the first number that has no level.
    const std::string file = session_.Doc().File();
    engine::Resources& resources = runtime_.GetResources();
    const int number = LevelNumberOf(file).value_or(
        LevelNumberOf(NextFreeLevelFile(resources.Root())).value_or(1));
    const std::string path = "Levels/Level" + std::to_string(number) + " Variant";
    try {
        playLevel_ = engine::Template::Build(nlohmann::json::parse(session_.Doc().Root().dump()),
                                             file, resources);
    } catch (const engine::AssetError& e) {
        return Report(e.what());
    }
    resources.Put(path, playLevel_);
    runtime_.GetPrefs().SetInt("LevelIndex", number);
    runtime_.GetPrefs().SetInt("PassLevelsInteration", 0);
    session_.Live().Clear();
    engine::DontDestroyOnLoad(cameraObject_.Get());
    engine::DontDestroyOnLoad(sun_.Get());
    cameraObject_->SetActive(false);
    sun_->SetActive(false);
    try {
        runtime_.LoadSceneNow("Scenes/Main");
    } catch (const engine::AssetError& e) {
        Report(e.what());
        StopPlay();
        return;
    }
    playNumber_ = number;
    playing_ = true;
    SetBot(options_.autoplay);
    Report("playing " + path + (options_.autoplay ? " (bot)" : " (arrow keys, space)"));
}

void EditorApp::SetBot(bool on) {
    options_.autoplay = on;
    if (!playing_) return;
    if (on && !bot_) {
        engine::SceneObject* bot = engine::SceneObject::Create("Autoplay");
        bot->AddComponent<game::AutoplayBot>();
        bot_ = bot;
    } else if (!on && bot_) {
        engine::Destroy(bot_.Get());
        bot_ = nullptr;
    }
}

void EditorApp::StopPlay() {
    bot_ = nullptr;
    runtime_.GetScene().UnloadNonPersistent();
    if (playLevel_) runtime_.GetResources().Put(playLevel_->Path(), nullptr);
    playLevel_.reset();
    cameraObject_->SetActive(true);
    sun_->SetActive(true);
    playing_ = false;
    if (session_.IsOpen())
        Report(session_.Rebuild().empty() ? "back to editing" : session_.LastBuildError());
}

}  // namespace editor
