// tiptoe-edit: the level editor. Opens a level (or nothing) in a window with the game's
// renderer and the editor's panels; with --script it runs scripted edits without a window.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "engine/core/Runtime.h"
#include "tools/editor/EditScript.h"
#include "tools/editor/EditorSession.h"
#include "tools/editor/ui/EditorApp.h"

int main(int argc, char** argv) {
    CLI::App app{"Tiptoe's level editor."};
    std::string assets;
    std::string script;
    editor::EditorOptions options;
    app.add_option("level", options.level,
                   "level to open: a file, or a resources path such as \"Levels/Level4 Variant\"");
    app.add_option("--assets", assets, "resources root (default: the level's, or the game's)");
    app.add_option("--script", script, "run the edits in this file without a window, then exit")
        ->check(CLI::ExistingFile);
    app.add_option("--screenshot", options.screenshot, "write frame --at as PNG and exit");
    app.add_option("--at", options.screenshotFrame, "frame of the screenshot")
        ->check(CLI::Range(0, 100000));
    app.add_option("--select", options.select, "select the first object of this name");
    app.add_flag("--autoplay", options.autoplay, "play-tests are played by the bot");
    app.add_flag("--play", options.play, "start a play-test of the level at once");
    app.add_option("--edits", options.edits,
                   "make the scripted edits of this file in the window at the start")
        ->check(CLI::ExistingFile);
    app.add_option("--recovery-seconds", options.recoverySeconds,
                   "write a recovery copy this long after an unsaved change")
        ->check(CLI::Range(0.1, 3600.0))
        ->capture_default_str();
    options.game = TIPTOE_GAME_BINARY;
    app.add_option("--game", options.game, "the game's binary, for the bots")
        ->capture_default_str();
    CLI11_PARSE(app, argc, argv);
    // Each message as it happens, also into a file: what an editor said before it was killed
    // is what tells what it had.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    std::error_code ec;  // a path from the command line may be too long or loop
    if (assets.empty())
        assets = !options.level.empty() && std::filesystem::is_regular_file(options.level, ec)
                     ? editor::AssetsRootOf(options.level)
                     : std::string(TIPTOE_ASSETS_DIR);
    if (!std::filesystem::is_directory(assets, ec)) {
        std::fprintf(stderr, "tiptoe-edit: --assets: %s is not a folder\n", assets.c_str());
        return 2;
    }
    if (!script.empty() || !options.screenshot.empty()) setenv("SDL_AUDIODRIVER", "dummy", 0);
    engine::Runtime runtime({.assetsDir = assets});

    if (!script.empty()) {
        editor::EditorSession session(runtime);
        if (!options.level.empty()) {
            try {
                session.Open(options.level);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
                return 1;
            }
        }
        const std::string error = editor::RunEditScript(session, script, std::cout);
        if (!error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    options.hidden = !options.screenshot.empty();
    editor::EditorApp editorApp(runtime, options);
    return editorApp.Run();
}
