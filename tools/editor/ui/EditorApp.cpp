/*
 * Runs the editor's window: it sets up ImGui over the engine's renderer and loops until the user
 * quits or a requested screenshot is done. A turn of the loop is either a play-test frame, which
 * steps the game, or an editing frame, which draws the panels, syncs the session with the document
 * and renders. Shortcuts and menus share the same methods; what would drop unsaved changes goes
 * through Guarded, and outcomes go through Report. Requests such as quitAsked_, askSaveAs_ and
 * stopRequested_ are flags, acted on later at a fixed point of the loop.
 */
#include "tools/editor/ui/EditorApp.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "engine/core/Asset.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "tools/editor/EditScript.h"
#include "tools/editor/MessageText.h"

namespace editor {

using engine::Vector3;

EditorApp::EditorApp(engine::Runtime& runtime, EditorOptions options)
    : runtime_(runtime),
      renderer_(runtime.Get<engine::Renderer>()),
      options_(std::move(options)),
      session_(runtime) {}

// Undoes only what Run got as far as setting up: without a window there are no tokens and no ImGui
// context. The overlay and the listener go first, since their callbacks use ImGui.
EditorApp::~EditorApp() {
    if (overlayToken_) renderer_.RemoveOverlay(overlayToken_);
    if (eventToken_) runtime_.Get<engine::InputSystem>().RemoveEventListener(eventToken_);
    if (ImGui::GetCurrentContext()) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
}

// An empty message does nothing, so callers can pass on the result of a session call without
// testing it.
void EditorApp::Report(const std::string& message) {
    if (message.empty()) return;
    // In a text of one line find gives npos, and substr then takes all of it for the status line.
    // The panel and the log get every line of the shortened text.
    const std::string shown = ShortenLongFields(message);
    // The status line shows the first line; the message panel keeps the last ones whole.
    status_ = shown.substr(0, shown.find('\n'));
    messages_.push_back(shown);
    while (messages_.size() > 60) messages_.pop_front();
    engine::Log::Info("tiptoe-edit: " + shown);
}

// Replaces the open level without asking; the menu comes here through Guarded. The old findings
// are cleared only once the new level is open. On failure the Messages tab is brought forward, as
// the status line shows just the first line of the error.
void EditorApp::Open(const std::string& level) {
    try {
        session_.Open(level);
        Report("opened " + session_.Doc().File());
        group_.clear();
        findings_.clear();
        checked_ = false;
        FrameLevel();
    } catch (const engine::AssetError& e) {
        Report(e.what());
        showMessages_ = true;
    }
}

// True only when the file was written. A level never saved gives false as well, because the Save
// as dialog has merely been asked for; a caller with something to do after the save must leave
// that to the dialog.
bool EditorApp::SaveDoc() {
    if (!session_.IsOpen()) return false;
    if (session_.Doc().NeverSaved()) {
        saveAsFile_ = session_.Doc().File();
        askSaveAs_ = true;
        return false;
    }
    try {
        session_.Save();
        // After the save, so that a save that throws leaves the recovery copy in place.
        recovery_.Forget(session_.Doc());
        // Before the message, which counts the new findings.
        RunCheck();
        Report("saved " + session_.Doc().File() +
               (findings_.empty() ? "; the check finds nothing"
                                  : "; the check finds " + std::to_string(findings_.size()) +
                                        " thing(s), see Check"));
        return true;
    } catch (const engine::AssetError& e) {
        Report(e.what());
        showMessages_ = true;
        return false;
    }
}

void EditorApp::BakeDoc() {
    const std::string error = session_.Bake(EditorSession::DefaultBakeSettings());
    Report(error.empty() ? "navmesh baked" : error);
}

// Returns 1 when the window does not open or a requested screenshot cannot be made as asked, and 0
// otherwise. A level that fails to open is no error without a screenshot: the window is there to
// show the message.
int EditorApp::Run() {
    auto& input = runtime_.Get<engine::InputSystem>();
    if (!renderer_.OpenWindow({.width = 1280,
                               .height = 800,
                               .hidden = options_.hidden,
                               .title = "Tiptoe level editor"})) {
        std::fprintf(stderr, "tiptoe-edit: cannot open the window (no display? try xvfb-run)\n");
        return 1;
    }
    engine::Window* window = renderer_.GetWindow();
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // the layout is the editor's, not a file's
    ImGui::StyleColorsDark();
    ImGui::GetStyle().WindowRounding = 4;
    // Both backends need the window and its current GL context, so they come after OpenWindow.
    ImGui_ImplSDL2_InitForOpenGL(window->Handle(), SDL_GL_GetCurrentContext());
    // The shader version has to fit the context: 300 es for OpenGL ES, 330 core for desktop
    // OpenGL.
    ImGui_ImplOpenGL3_Init(window->IsGles() ? "#version 300 es" : "#version 330 core");
    // Key presses are queued with their modifiers and used up once per frame, by HandleShortcuts
    // or, during a play-test, by the test for Escape. Repeats are left out, so holding Ctrl+D
    // duplicates once.
    eventToken_ = input.AddEventListener([this](const SDL_Event& e) {
        ImGui_ImplSDL2_ProcessEvent(&e);
        // The backend reads the pointer only while the window has the keyboard: a window
        // without it (no window manager, another window typed in) still follows the mouse.
        if (e.type == SDL_MOUSEMOTION)
            ImGui::GetIO().MousePos =
                ImVec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        if (e.type == SDL_QUIT) quit_ = true;
        if (e.type == SDL_KEYDOWN && !e.key.repeat)
            keysPressed_.emplace_back(e.key.keysym.scancode, e.key.keysym.mod);
    });
    // A closed window (or a process told to end) asks before unsaved changes go: SDL's quit
    // event is held back from the game's input, which would end the run at once.
    SDL_SetEventFilter(
        [](void* self, SDL_Event* e) -> int {
            // One lets an event through and zero drops it. Only a flag is set, because SDL calls
            // the filter while it adds the event, which need not be a point where a dialog can be
            // started; the loop asks in its next turn.
            if (e->type != SDL_QUIT) return 1;
            static_cast<EditorApp*>(self)->quitAsked_ = true;
            return 0;
        },
        this);
    // Draws what the last ImGui::Render prepared, so both branches of the loop call it before the
    // frame is rendered.
    overlayToken_ = renderer_.AddOverlay(
        1 << 20, [](int, int) { ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData()); });

    // The editor's own camera and light; they belong to no level and are never saved.
    engine::SceneObject* cam = engine::SceneObject::Create("EditorCamera");
    camera_ = cam->AddComponent<engine::Camera>();
    camera_->fieldOfView = 50;
    camera_->backgroundColor = {0.62f, 0.78f, 0.92f, 1};
    cameraObject_ = cam;
    engine::SceneObject* sun = engine::SceneObject::Create("EditorSun");
    sun->GetTransform()->SetLocalEulerAngles({55, -35, 0});
    sun->AddComponent<engine::Light>()->intensity = 1.0f;
    sun_ = sun;

    const std::string root = runtime_.GetResources().Root();
    templates_ = TemplatePaths(root);
    // rfind at position 0 tests for a prefix: "Levels/Level4" is dropped, "Props/Levels/Sign"
    // would stay.
    templates_.erase(std::remove_if(templates_.begin(), templates_.end(),
                                    [](const std::string& p) {
                                        return p.rfind("Levels/", 0) == 0 ||
                                               p.rfind("Scenes/", 0) == 0;
                                    }),
                     templates_.end());
    levels_ = LevelFiles(root);
    recovery_ = RecoveryKeeper(options_.recoverySeconds);
    // Looked for before a level is opened or edited, so the list holds what earlier runs left
    // behind.
    recoveries_ = FindRecoveryCopies(root);
    askRecovery_ = !recoveries_.empty();
    for (const RecoveryCopy& c : recoveries_)
        Report("a recovery copy of " + c.level + " from " + c.when +
               " is there: File > Recover, or discard it");
    if (!options_.level.empty()) Open(options_.level);
    if (!options_.edits.empty() && session_.IsOpen()) {
        std::ostringstream log;
        const std::string error = RunEditScript(session_, options_.edits, log);
        Report(error.empty() ? "ran the edits of " + options_.edits : error);
    }
    // After the edits, so an object they add can be selected by name. A name not found ends the
    // run only if a screenshot was asked for, as the picture would lack its selection.
    if (!options_.select.empty() && session_.IsOpen()) {
        session_.selection = FindByName(session_.Doc().Root(), options_.select);
        if (!session_.selection) {
            std::fprintf(stderr, "tiptoe-edit: --select: no object called '%s' in %s\n",
                         options_.select.c_str(), session_.Doc().File().c_str());
            if (!options_.screenshot.empty()) return 1;
        }
        revealSelection_ = true;
    }
    // The edits and the selection are skipped without an open level, so nothing was reported since
    // the failed Open and status_ still holds its message.
    if (!options_.screenshot.empty() && !options_.level.empty() && !session_.IsOpen()) {
        std::fprintf(stderr, "tiptoe-edit: %s\n", status_.c_str());
        return 1;
    }

    if (options_.play) StartPlay();
    bool shotDone = false, shotOk = false;
    if (!options_.screenshot.empty())
        renderer_.RequestScreenshot(options_.screenshot, options_.screenshotFrame, [&](bool ok) {
            shotDone = true;
            shotOk = ok;
            if (!ok)
                std::fprintf(stderr, "tiptoe-edit: --screenshot: cannot write %s\n",
                             options_.screenshot.c_str());
        });

    int exitCode = 0;
    Uint64 last = SDL_GetPerformanceCounter();
    while (!quit_ && !runtime_.QuitRequested()) {
        if (quitAsked_) {
            // Cleared before asking, so one close request gives one question.
            quitAsked_ = false;
            Guarded(Pending::Quit);
        }
        const Uint64 now = SDL_GetPerformanceCounter();
        // A long pause, such as a slow load, is not made up for: after 2 seconds without a frame
        // the game advances by 0.1.
        const float dt = std::min(0.1f, static_cast<float>(now - last) /
                                            static_cast<float>(SDL_GetPerformanceFrequency()));
        last = now;
        if (playing_) {
            // The game runs whole frames; the panels still draw over it. Escape stops.
            for (const auto& key : keysPressed_)
                if (key.first == SDL_SCANCODE_ESCAPE) stopRequested_ = true;
            // Other keys belong to the game. Left in the queue, they would run as editing
            // shortcuts once the play-test stops.
            keysPressed_.clear();
            if (stopRequested_) {
                // Between frames, so no game frame runs on the level put back for editing.
                stopRequested_ = false;
                StopPlay();
                continue;
            }
            // The level's end: the game moved on to the next number. The play-test stops
            // instead of loading the next level from disk.
            if (runtime_.GetPrefs().GetInt("LevelIndex") != playNumber_) {
                StopPlay();
                Report("the level was won: play-test over");
                continue;
            }
            BeginUi();
            DrawMenu();
            DrawStatus();
            DrawUnsavedDialog();
            ImGui::Render();
            // A hidden window steps by a fixed 1/60, so 60 frames are one second of the game
            // however fast the machine draws them.
            runtime_.Step(options_.hidden ? 1.0f / 60 : dt);
        } else {
            input.BeginFrame();
            // From here to ImGui::Render is one ImGui frame, and all panels and dialogs must be
            // drawn inside it. The sync comes afterwards but before the renderer, so the picture
            // shows this frame's edits.
            BeginUi();
            HandleShortcuts();
            DrawMenu();
            DrawHierarchy();
            DrawPalette();
            DrawInspector();
            DrawCheckPanel();
            DrawStatus();
            DrawUnsavedDialog();
            DrawSaveAsDialog();
            DrawRecoveryDialog();
            HandleViewport();
            DrawOverlays();
            DrawHandles();
            ImGui::Render();
            // Edits made while a widget is held (a drag) wait for its release to rebuild.
            if (!ImGui::IsAnyItemActive() && drag_ == Drag::None && session_.IsOpen()) {
                session_.Doc().EndMerge();
                if (const std::string error = session_.Sync(); !error.empty()) Report(error);
            }
            KeepRecoveryCopy();
            UpdateCamera();
            // Step is not called while editing, so the frame count is advanced by hand.
            // Screenshots and WritePicture's file names go by it.
            runtime_.GetTime().frameCount++;
            renderer_.Render();
        }
        if (shotDone) break;
    }
    // The filter holds a pointer to this object and must be gone before the object is.
    SDL_SetEventFilter(nullptr, nullptr);
    // shotOk starts as false, so quitting before the picture was taken counts as a failure too.
    if (!options_.screenshot.empty() && !shotOk) exitCode = 1;
    // The loop can end in the middle of a play-test, for instance after its screenshot.
    if (playing_) StopPlay();
    return exitCode;
}

// The backends go first because ImGui::NewFrame reads the window size, time and input they supply.
// Each call needs one ImGui::Render after it, so the loop's early continues come before this call.
void EditorApp::BeginUi() {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
}

void EditorApp::HandleShortcuts() {
    std::vector<std::pair<int, int>> keys;
    // The queue is emptied even if the text test below returns: keys typed into a field must not
    // act as shortcuts once the field is left. F12 is handled before that test and works while
    // typing.
    keys.swap(keysPressed_);
    for (const auto& key : keys)
        if (key.first == SDL_SCANCODE_F12) WritePicture();
    if (ImGui::GetIO().WantTextInput) return;
    for (const auto& [scancode, mod] : keys) {
        const bool ctrl = (mod & KMOD_CTRL) != 0, shift = (mod & KMOD_SHIFT) != 0;
        // Scancodes name positions on the keyboard, labelled as on a US layout, so the letter
        // printed on a key can differ.
        switch (scancode) {
            case SDL_SCANCODE_Z:
                if (ctrl && (shift ? session_.Redo() : session_.Undo()))
                    Report(shift ? "redone" : "undone");
                break;
            case SDL_SCANCODE_Y:
                if (ctrl && session_.Redo()) Report("redone");
                break;
            case SDL_SCANCODE_S:
                // With no level open this falls through to SaveDoc, which does nothing then.
                if (ctrl && shift && session_.IsOpen()) {
                    saveAsFile_ = session_.Doc().File();
                    askSaveAs_ = true;
                } else if (ctrl) {
                    SaveDoc();
                }
                break;
            case SDL_SCANCODE_N:
                if (ctrl) Guarded(Pending::New);
                break;
            case SDL_SCANCODE_Q:
                if (ctrl) Guarded(Pending::Quit);
                break;
            case SDL_SCANCODE_C:
                if (ctrl) CopySelection();
                break;
            case SDL_SCANCODE_V:
                if (ctrl) Paste();
                break;
            case SDL_SCANCODE_B:
                if (ctrl) BakeDoc();
                break;
            case SDL_SCANCODE_D:
                if (ctrl) Report(session_.DuplicateSelection());
                break;
            case SDL_SCANCODE_DELETE: {
                // The list is compared by size around the deletion: with 3 entries before and 5
                // after, 2 references are reported.
                const size_t before = session_.clearedReferences.size();
                Report(session_.DeleteSelection());
                if (session_.clearedReferences.size() > before)
                    Report(std::to_string(session_.clearedReferences.size() - before) +
                           " reference(s) to what was deleted are none now: see Check");
                break;
            }
            case SDL_SCANCODE_F:
                FrameLevel();
                break;
            case SDL_SCANCODE_ESCAPE:
                brush_.clear();
                addingNodesTo_.reset();
                break;
            case SDL_SCANCODE_F5:
                StartPlay();
                break;
            default:
                break;
        }
    }
}

// The picture is taken later, so the callback holds its own copy of the name. At frame 1200 the
// file is tiptoe-edit-1200.png in the working directory.
void EditorApp::WritePicture() {
    // A picture of the window, for a level's notes or a bug report.
    const std::string file =
        "tiptoe-edit-" + std::to_string(runtime_.GetTime().frameCount) + ".png";
    renderer_.RequestScreenshot(file, runtime_.GetTime().frameCount, [this, file](bool ok) {
        Report(ok ? "wrote " + std::filesystem::absolute(file).string() : "cannot write " + file);
    });
}

void EditorApp::DrawMenu() {
    if (!ImGui::BeginMainMenuBar()) return;
    if (ImGui::BeginMenu("File")) {
        if (ImGui::MenuItem("New level", "Ctrl+N")) Guarded(Pending::New);
        if (ImGui::BeginMenu("Open level")) {
            for (const LevelFile& l : levels_) {
                if (!l.error.empty()) {
                    ImGui::MenuItem(l.path.c_str(), ShortenLongFields(l.error, 60).c_str(), false,
                                    false);
                    // A level that cannot be read is listed but disabled, with its error cut
                    // short. ImGui does not count disabled items as hovered without this flag, so
                    // the full error would not show.
                    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
                        ImGui::SetTooltip("%s", l.error.c_str());
                } else if (ImGui::MenuItem(l.path.c_str())) {
                    Guarded(Pending::Open, l.path);
                }
            }
            ImGui::EndMenu();
        }
        if (!recoveries_.empty() && ImGui::MenuItem("Recover...")) askRecovery_ = true;
        if (ImGui::MenuItem("Save", "Ctrl+S", false, session_.IsOpen())) SaveDoc();
        if (ImGui::MenuItem("Save as...", "Ctrl+Shift+S", false, session_.IsOpen())) {
            saveAsFile_ = session_.Doc().File();
            askSaveAs_ = true;
        }
        if (ImGui::MenuItem("Quit", "Ctrl+Q")) Guarded(Pending::Quit);
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Edit")) {
        const bool open = session_.IsOpen();
        if (ImGui::MenuItem("Undo", "Ctrl+Z", false, open && session_.Doc().CanUndo()))
            session_.Undo();
        if (ImGui::MenuItem("Redo", "Ctrl+Y", false, open && session_.Doc().CanRedo()))
            session_.Redo();
        if (ImGui::MenuItem("Duplicate", "Ctrl+D", false, open))
            Report(session_.DuplicateSelection());
        if (ImGui::MenuItem("Delete", "Del", false, open)) Report(session_.DeleteSelection());
        if (ImGui::MenuItem("Copy", "Ctrl+C", false, open)) CopySelection();
        if (ImGui::MenuItem("Paste", "Ctrl+V", false, open && !clipboard_.empty())) Paste();
        ImGui::MenuItem("Lock floors and walls", nullptr, &lockStatic_);
        ImGui::Separator();
        ImGui::MenuItem("Snap to grid", nullptr, &snap_);
        ImGui::SetNextItemWidth(80);
        ImGui::DragFloat("Grid", &grid_, 0.05f, 0.1f, 4.0f, "%.2f m");
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("View")) {
        ImGui::MenuItem("View cones", nullptr, &showCones_);
        ImGui::MenuItem("Trigger volumes", nullptr, &showTriggers_);
        ImGui::MenuItem("Navmesh", nullptr, &showNavmesh_);
        ImGui::MenuItem("Patrol paths", nullptr, &showPaths_);
        ImGui::MenuItem("Grid", nullptr, &showGrid_);
        ImGui::MenuItem("Check panel", nullptr, &showCheck_);
        ImGui::MenuItem("Messages", nullptr, &showMessages_);
        if (ImGui::MenuItem("Frame the level", "F")) FrameLevel();
        ImGui::EndMenu();
    }
    if (ImGui::MenuItem("Check", nullptr, false, session_.IsOpen() && !playing_)) {
        showCheck_ = true;
        RunCheck();
    }
    if (ImGui::MenuItem("Bake navmesh (Ctrl+B)", nullptr, false, session_.IsOpen() && !playing_))
        BakeDoc();
    if (!playing_ && ImGui::MenuItem("Play (F5)", nullptr, false, session_.IsOpen())) StartPlay();
    // Only asks: the loop stops the play-test at the start of its next turn, outside the ImGui
    // frame being drawn.
    if (playing_ && ImGui::MenuItem("Stop playing (Esc)")) stopRequested_ = true;
    // The checkbox works on a local copy, so that a change goes through SetBot instead of being
    // written straight into the options.
    bool bot = options_.autoplay;
    if (ImGui::Checkbox("bot plays", &bot)) SetBot(bot);
    if (session_.IsOpen())
        ImGui::TextDisabled("  %s%s", session_.Doc().File().c_str(),
                            session_.Doc().Dirty() ? "  (changed)" : "");
    ImGui::EndMainMenuBar();
}

void EditorApp::DrawStatus() {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos({vp->Pos.x + 270, vp->Pos.y + vp->Size.y - 30});
    ImGui::SetNextWindowSize({vp->Size.x - 270 - 340, 30});
    ImGui::Begin(
        "##status", nullptr,
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoBackground);
    // Later tests win: adding patrol nodes hides the brush hint, and either hides the last message
    // until Escape ends it.
    std::string line = status_;
    if (!brush_.empty()) line = "click the floor to place " + brush_ + " (Esc: stop)";
    if (addingNodesTo_) line = "click the floor to add patrol nodes (Esc: stop)";
    ImGui::TextUnformatted(line.c_str());
    ImGui::End();
}

// Finds the assets of a class by trying to load each file under the resources as that class. This
// is slow, so the list is kept per type; files added after the first call for a type are not in
// it.
const std::vector<std::string>& EditorApp::AssetsOf(std::type_index type) {
    auto it = assetLists_.find(type);
    if (it != assetLists_.end()) return it->second;
    std::vector<std::string>& out = assetLists_[type];
    namespace fs = std::filesystem;
    engine::Resources& resources = runtime_.GetResources();
    const fs::path base(resources.Root());
    std::error_code ec;
    // An error while walking the folders ends the search, and what was found so far is used.
    for (auto f = fs::recursive_directory_iterator(base, ec);
         !ec && f != fs::recursive_directory_iterator(); f.increment(ec)) {
        if (!f->is_regular_file()) continue;
        // Assets go by their path below the root, without extension and with forward slashes:
        // "Props/Chair.png" becomes "Props/Chair". Two files differing only in extension give the
        // same path, hence the search for duplicates.
        std::string path = fs::relative(f->path(), base, ec).replace_extension().generic_string();
        if (std::find(out.begin(), out.end(), path) != out.end()) continue;
        try {
            if (resources.LoadAsset(path, type)) out.push_back(path);
        } catch (const std::exception&) {
            // Not an asset of this class.
        }
    }
    // Folders are walked in no particular order, so the list is sorted for display.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace editor
