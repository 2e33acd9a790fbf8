#pragma once

// tiptoe-edit's window: the game's renderer draws the open level from an editor camera, and
// Dear ImGui panels draw over it as one of the renderer's overlays. The level itself never
// runs while it is edited (no Start, no Update); a play-test runs a copy of it in the game's
// main scene and puts the level back as it was afterwards.

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "tools/editor/BotRuns.h"
#include "tools/editor/EditorSession.h"
#include "tools/editor/LevelCheck.h"
#include "tools/editor/NewLevel.h"
#include "tools/editor/Recovery.h"

struct SDL_Window;

namespace engine {
class Camera;
class Renderer;
class Runtime;
class SceneObject;
class Template;
}  // namespace engine

namespace editor {

struct EditorOptions {
    std::string level;       // file or resources path; empty opens nothing
    std::string screenshot;  // write this frame as PNG and quit
    int screenshotFrame = 10;
    std::string select;  // name of an object to select at the start
    bool hidden = false;
    bool autoplay = false;        // play-tests are played by the bot
    bool play = false;            // start a play-test at once
    std::string edits;            // scripted edits made in the window at the start
    double recoverySeconds = 30;  // a recovery copy at most this long after a change
    std::string game;             // the game's binary, for the bots
};

class EditorApp {
public:
    EditorApp(engine::Runtime& runtime, EditorOptions options);
    ~EditorApp();
    // Runs until the window closes; the exit code.
    int Run();

private:
    // Frame parts.
    void BeginUi();
    void DrawMenu();
    void DrawHierarchy();
    void DrawHierarchyNode(const Json& node, const NodePath& path);
    void DrawInspector();
    // A guard's patrol: a row per node with what it does there, and the node list to edit.
    void DrawPatrolNodes(engine::SceneObject& guard);
    void DrawPalette();
    void DrawStatus();
    void DrawOverlays();
    void HandleShortcuts();
    // F12: the window as a PNG in the working folder.
    void WritePicture();
    void HandleViewport();
    void UpdateCamera();
    void FrameLevel();

    // Play-tests.
    void StartPlay();
    void StopPlay();
    void SetBot(bool on);

    // Work that would drop unsaved changes asks first: save, discard or cancel.
    enum class Pending { None, Quit, Open, New };
    void Guarded(Pending what, const std::string& argument = {});
    void RunPending();
    void DrawUnsavedDialog();
    void DrawSaveAsDialog();
    void DrawRecoveryDialog();
    void KeepRecoveryCopy();
    void NewLevel();

    // The Check panel and the bots.
    void RunCheck();
    void DrawCheckPanel();
    void DrawMessages();

    // Handles on the selection: move along X or Z or on the ground, turn, scale.
    enum class Handle { None, MoveX, MoveZ, MoveFree, Turn, Scale };
    Handle HandleUnderMouse() const;
    // Where the handles stand: the selection's origin, or the middle of a multi-selection.
    engine::Vector3 HandleCentre() const;
    void DrawHandles();
    void DragHandle();
    // Selects the document's objects whose origin is inside the screen rectangle.
    void SelectInBox(float x0, float y0, float x1, float y1);
    bool Locked(const engine::SceneObject* object) const;
    void CopySelection();
    void Paste();

    void Report(const std::string& message);
    void Open(const std::string& level);
    // Saves in place; a level never saved asks where. True when it was saved.
    bool SaveDoc();
    void BakeDoc();
    std::optional<engine::Vector3> GroundPoint() const;
    engine::SceneObject* Pick() const;
    // The patrol node under the pointer, if any.
    std::optional<NodePath> PickPathNode() const;
    const std::vector<std::string>& AssetsOf(std::type_index type);

    engine::Runtime& runtime_;
    engine::Renderer& renderer_;
    EditorOptions options_;
    EditorSession session_;
    engine::Ref<engine::SceneObject> cameraObject_, sun_;
    engine::Camera* camera_ = nullptr;
    int overlayToken_ = 0, eventToken_ = 0;
    bool quit_ = false;
    bool quitAsked_ = false;  // the window was closed (or the process told to end)

    // Camera orbit about a point of the ground.
    engine::Vector3 focus_{0, 0, 0};
    float yaw_ = 0, pitch_ = 55, distance_ = 16;

    // Tools.
    std::string brush_;                      // template to drop at the next click on the floor
    std::optional<NodePath> addingNodesTo_;  // a patrol path that clicks on the floor extend
    float grid_ = 0.5f;
    bool snap_ = true;
    enum class Drag { None, Handle, Box, Orbit, Pan } drag_ = Drag::None;
    Handle handle_ = Handle::None;
    engine::Vector3 dragStartGround_{0};
    std::vector<std::pair<NodePath, engine::Vector3>> dragStartPositions_;
    // The whole selection as a turn or a scale began, and the point it turns about.
    std::vector<EditorSession::GroupStart> dragStartGroup_;
    engine::Vector3 dragPivot_{0};
    float dragStartAngle_ = 0;
    float boxStartX_ = 0, boxStartY_ = 0;
    bool lockStatic_ = true;
    bool revealSelection_ = false;  // the hierarchy opens down to the selection once
    // Further selected objects besides session_.selection (Shift/Ctrl click, box select).
    std::vector<NodePath> group_;
    std::vector<Json> clipboard_;
    engine::Vector3 dragOffset_{0};
    float dragStartYaw_ = 0, dragStartMouseX_ = 0;
    bool showCones_ = true, showTriggers_ = true, showNavmesh_ = true, showPaths_ = true,
         showGrid_ = true;
    std::string renaming_;
    bool startRename_ = false;

    // Keys pressed since the last frame, with their modifiers: a tap shorter than a frame
    // still counts.
    std::vector<std::pair<int, int>> keysPressed_;
    std::string status_;
    std::vector<std::string> templates_;
    std::vector<LevelFile> levels_;
    std::map<std::type_index, std::vector<std::string>> assetLists_;
    std::vector<engine::Vector3> navLines_;  // the baked navmesh's polygon edges, in pairs
    int navRevision_ = -1;

    // Asking before changes are lost.
    Pending pending_ = Pending::None;
    std::string pendingArgument_;
    bool askUnsaved_ = false, askSaveAs_ = false, saveThenPending_ = false;
    std::string saveAsFile_;
    RecoveryKeeper recovery_;
    std::vector<RecoveryCopy> recoveries_;
    bool askRecovery_ = false;

    std::vector<Finding> findings_;
    bool checked_ = false, showCheck_ = true, showMessages_ = false;
    int botRunCount_ = 5;
    std::unique_ptr<BotRuns> carefulBots_, carelessBots_;
    std::deque<std::string> messages_;

    // A play-test: the level as built from the document, served in place of its file.
    int playNumber_ = 0;
    engine::Ref<engine::SceneObject> bot_;
    bool playing_ = false;
    bool stopRequested_ = false;
    std::shared_ptr<engine::Template> playLevel_;
};

}  // namespace editor
