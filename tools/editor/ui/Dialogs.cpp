// The editor's questions and its side panels: save, discard or cancel before unsaved changes
// go; where to save; which recovery copy to take back; the Check panel with the bots; the
// messages.

#include <SDL.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <filesystem>

#include "engine/core/Asset.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "tools/editor/NewLevel.h"
#include "tools/editor/ui/EditorApp.h"

namespace editor {

namespace fs = std::filesystem;

// The way in for whatever would replace or close the open level. It stores the action, then either
// runs it at once or, with unsaved changes, leaves it pending until DrawUnsavedDialog has an
// answer. A later call replaces an action still waiting.
void EditorApp::Guarded(Pending what, const std::string& argument) {
    pending_ = what;
    pendingArgument_ = argument;
    if (session_.IsOpen() && session_.Doc().Dirty()) {
        askUnsaved_ = true;
        Report("unsaved changes in " + session_.Doc().File() + ": save, discard or cancel?");
        return;
    }
    RunPending();
}

void EditorApp::RunPending() {
    // Taken out before it runs, so one request is carried out once.
    const Pending what = pending_;
    pending_ = Pending::None;
    // With nothing pending the level stays open, and its recovery copy must stay with it.
    if (what != Pending::None && session_.IsOpen() && session_.Doc().Dirty())
        // The changes are thrown away on purpose: so is their recovery copy.
        recovery_.Forget(session_.Doc());
    switch (what) {
        case Pending::Quit:
            if (playing_) StopPlay();
            quit_ = true;
            break;
        case Pending::Open:
            Open(pendingArgument_);
            break;
        case Pending::New:
            NewLevel();
            break;
        case Pending::None:
            break;
    }
}

// Does not ask about unsaved changes, so it is to be reached through Guarded. The file name is
// only reserved in the document: nothing is written until the first save. A failure returns before
// the old level's findings are cleared.
void EditorApp::NewLevel() {
    const std::string file = NextFreeLevelFile(runtime_.GetResources().Root());
    try {
        session_.NewLevel(file);
    } catch (const engine::AssetError& e) {
        return Report(e.what());
    }
    group_.clear();
    findings_.clear();
    checked_ = false;
    FrameLevel();
    Report("new level (not saved yet; Ctrl+S saves it as " + file + ")");
}

// askUnsaved_ carries the request here because ImGui derives a popup's ID from the window and ID
// stack in use: OpenPopup called from inside the File menu would not match the BeginPopupModal
// below.
void EditorApp::DrawUnsavedDialog() {
    if (askUnsaved_) {
        ImGui::OpenPopup("Unsaved changes");
        askUnsaved_ = false;
    }
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, {0.5f, 0.5f});
    if (!ImGui::BeginPopupModal("Unsaved changes", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    const char* doing = pending_ == Pending::Quit   ? "quitting"
                        : pending_ == Pending::Open ? "opening another level"
                                                    : "making a new level";
    ImGui::Text("%s has changes that are not saved.",
                session_.IsOpen() ? session_.Doc().File().c_str() : "The level");
    ImGui::Text("Save them before %s?", doing);
    ImGui::Spacing();
    if (ImGui::Button("Save", {110, 0})) {
        ImGui::CloseCurrentPopup();
        // A level without a file needs a name first. The action stays in pending_, and
        // saveThenPending_ tells the Save as dialog to run it after the save.
        if (session_.Doc().NeverSaved()) {
            saveThenPending_ = true;
            saveAsFile_ = session_.Doc().File();
            askSaveAs_ = true;
        } else if (SaveDoc()) {
            RunPending();
        } else {
            // The save failed, so the action is dropped and the level with its changes stays open.
            pending_ = Pending::None;
        }
    }
    ImGui::SameLine();
    if (ImGui::Button("Discard", {110, 0})) {
        ImGui::CloseCurrentPopup();
        Report("changes discarded");
        // The document is still dirty here, which is how RunPending knows to remove the recovery
        // copy too.
        RunPending();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel", {110, 0}) ||
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) {
        ImGui::CloseCurrentPopup();
        pending_ = Pending::None;
        Report("cancelled");
    }
    ImGui::EndPopup();
}

void EditorApp::DrawSaveAsDialog() {
    if (askSaveAs_) {
        ImGui::OpenPopup("Save as");
        askSaveAs_ = false;
        // Only a level never saved keeps the name the caller put in. For a saved one the next free
        // level file is offered instead.
        if (saveAsFile_.empty() || !session_.Doc().NeverSaved())
            saveAsFile_ = NextFreeLevelFile(runtime_.GetResources().Root());
    }
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, {0.5f, 0.5f});
    if (!ImGui::BeginPopupModal("Save as", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::TextUnformatted("File (the game plays Levels/Level<number> Variant.json):");
    ImGui::SetNextItemWidth(620);
    // Only in the first frame: done in each, it would keep pulling the keyboard back to the field.
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    const bool enter =
        ImGui::InputText("##file", &saveAsFile_, ImGuiInputTextFlags_EnterReturnsTrue);
    const bool exists = fs::exists(saveAsFile_);
    if (exists && saveAsFile_ != session_.Doc().File())
        ImGui::TextColored({1, 0.7f, 0.3f, 1}, "That file is there: saving replaces it.");
    if (!LevelNumberOf(saveAsFile_))
        ImGui::TextDisabled("Not a numbered level: the game will not list it (play-tests can).");
    if (ImGui::Button("Save", {110, 0}) || enter) {
        ImGui::CloseCurrentPopup();
        const fs::path dir = fs::path(saveAsFile_).parent_path();
        std::error_code ec;
        // A bare name such as "Level5.json" has an empty parent path and skips the test. With the
        // error code, a folder that cannot be examined counts as missing instead of throwing.
        if (!dir.empty() && !fs::is_directory(dir, ec)) {
            Report(saveAsFile_ + ": the folder " + dir.string() + " does not exist");
            pending_ = Pending::None;
        } else {
            try {
                // The old name is read before the save. Both recovery copies, the one under the
                // old name and the document's own, are removed only after Save returned: if it
                // throws, they are still there.
                const std::string old = session_.Doc().File();
                session_.Save(saveAsFile_);
                if (old != saveAsFile_) fs::remove(RecoveryFileOf(old), ec);
                recovery_.Forget(session_.Doc());
                // Read again so that a new file appears in the Open level menu.
                levels_ = LevelFiles(runtime_.GetResources().Root());
                RunCheck();
                Report("saved " + saveAsFile_ +
                       (findings_.empty()
                            ? "; the check finds nothing"
                            : "; the check finds " + std::to_string(findings_.size()) +
                                  " thing(s), see Check"));
                // Goes on with the quit, open or new level that led here; a plain Save as has
                // nothing to go on with.
                if (saveThenPending_) RunPending();
            } catch (const engine::AssetError& e) {
                Report(e.what());
                pending_ = Pending::None;
            }
        }
        saveThenPending_ = false;
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel", {110, 0})) {
        ImGui::CloseCurrentPopup();
        saveThenPending_ = false;
        pending_ = Pending::None;
    }
    ImGui::EndPopup();
}

void EditorApp::DrawRecoveryDialog() {
    if (askRecovery_ && !recoveries_.empty()) ImGui::OpenPopup("Recover unsaved work");
    askRecovery_ = false;
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, {0.5f, 0.5f});
    if (!ImGui::BeginPopupModal("Recover unsaved work", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    ImGui::TextUnformatted("The editor ended without saving these levels:");
    ImGui::Spacing();
    for (size_t i = 0; i < recoveries_.size(); ++i) {
        // A copy, so it stays valid when an erase below takes its entry out of the list.
        const RecoveryCopy c = recoveries_[i];
        ImGui::PushID(static_cast<int>(i));
        ImGui::Text("%s  (%s)%s", c.level.c_str(), c.when.c_str(),
                    fs::exists(c.level) ? "" : "  new level");
        ImGui::SameLine();
        if (ImGui::Button("Restore")) {
            try {
                // The copy's file is not removed here, as the restored work is unsaved again. If
                // the copy cannot be read, its entry stays in the list and the dialog stays open.
                session_.Adopt(Recover(c));
                group_.clear();
                FrameLevel();
                Report("restored the unsaved work on " + c.level + " (save to keep it)");
                recoveries_.erase(recoveries_.begin() + static_cast<long>(i));
                ImGui::CloseCurrentPopup();
            } catch (const engine::AssetError& e) {
                Report(e.what());
            }
        }
        ImGui::SameLine();
        if (ImGui::Button("Discard")) {
            std::error_code ec;
            fs::remove(c.copy, ec);
            Report("discarded the recovery copy of " + c.level);
            // The next entry moves into this place and is passed over until the next frame: after
            // discarding entry 0 of three, the former entry 1 is not drawn for one frame.
            recoveries_.erase(recoveries_.begin() + static_cast<long>(i));
        }
        ImGui::PopID();
    }
    ImGui::Spacing();
    // Later keeps the list and the files, and File > Recover opens the dialog again.
    if (ImGui::Button("Later", {110, 0}) || recoveries_.empty()) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

// Runs in each editing frame but not during a play-test. The keeper is given seconds, so 12500
// ticks become 12.5. A copy that cannot be written is reported and editing goes on.
void EditorApp::KeepRecoveryCopy() {
    try {
        const double now = static_cast<double>(SDL_GetTicks64()) / 1000.0;
        const std::string written =
            recovery_.Tick(session_.IsOpen() ? &session_.Doc() : nullptr, now);
        if (!written.empty()) engine::Log::Info("tiptoe-edit: recovery copy " + written);
    } catch (const engine::AssetError& e) {
        Report(e.what());
    }
}

}  // namespace editor
