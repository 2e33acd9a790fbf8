// The panel under the level: the Check (what would make the level play wrong, each line
// selecting its culprit, and the bots' runs) and the Messages (the last messages in full).

#include <imgui.h>

#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "tools/editor/ui/EditorApp.h"

namespace editor {

// Called after a successful save as well as by hand. The new findings replace the old list, which
// then stays as it is while the level is edited, so it can be older than the document. checked_
// lets the panel tell a level not checked yet from one with an empty list. Without an open level
// nothing changes.
void EditorApp::RunCheck() {
    if (!session_.IsOpen()) return;
    findings_ = CheckLevel(session_);
    checked_ = true;
    for (const Finding& f : findings_) engine::Log::Info("tiptoe-edit: check: " + f.text);
}

namespace {

// Unfinished and Failed share the amber of the default case: neither gave a win or a loss.
ImVec4 StateColour(BotRun::State s) {
    switch (s) {
        case BotRun::State::Won:
            return {0.5f, 1, 0.5f, 1};
        case BotRun::State::Lost:
            return {1, 0.5f, 0.4f, 1};
        case BotRun::State::Running:
            return {0.8f, 0.8f, 0.8f, 1};
        default:
            return {1, 0.8f, 0.3f, 1};
    }
}

const char* StateName(BotRun::State s) {
    switch (s) {
        case BotRun::State::Won:
            return "won";
        case BotRun::State::Lost:
            return "lost";
        case BotRun::State::Running:
            return "playing...";
        case BotRun::State::Unfinished:
            return "still playing at the end";
        case BotRun::State::Failed:
            return "failed";
    }
    // Reached only by a value outside the enumerators. The switch has no default case, so a
    // compiler can warn when a new state is left out.
    return "?";
}

}  // namespace

void EditorApp::DrawCheckPanel() {
    if (!showCheck_ && !showMessages_) return;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const float height = 210;
    // Placed once, so the user can move and resize it afterwards. In a 1280 by 800 viewport it
    // starts at x 270 and y 800 - 210 - 30 = 560, and is 1280 - 270 - 340 = 670 wide: right above
    // the status line, which uses the same side margins.
    ImGui::SetNextWindowPos({vp->Pos.x + 270, vp->Pos.y + vp->Size.y - height - 30},
                            ImGuiCond_Once);
    ImGui::SetNextWindowSize({vp->Size.x - 270 - 340, height}, ImGuiCond_Once);
    ImGui::Begin("Level", nullptr, ImGuiWindowFlags_NoCollapse);
    // Begin needs its End even on this early way out, while EndTabBar may only follow a
    // BeginTabBar that returned true.
    if (!ImGui::BeginTabBar("##panels")) return ImGui::End();
    const bool messagesFirst = showMessages_;
    if (ImGui::BeginTabItem("Check", nullptr, messagesFirst ? 0 : 0)) {
        if (ImGui::Button("Check now") && session_.IsOpen()) RunCheck();
        ImGui::SameLine();
        ImGui::SetNextItemWidth(90);
        ImGui::InputInt("runs", &botRunCount_);
        // The field accepts any number, so it is clamped right after the input: Start gets 1 to
        // 12.
        botRunCount_ = std::clamp(botRunCount_, 1, 12);
        for (int careless = 0; careless < 2; ++careless) {
            ImGui::SameLine();
            auto& bots = careless ? carelessBots_ : carefulBots_;
            const bool running = bots && bots->Running();
            const char* label = careless ? "Careless bot" : "Careful bot";
            // The temporary string with "(stop)" lives until the whole condition is evaluated, so
            // its c_str() is valid during the call.
            if (ImGui::Button(running ? (std::string(label) + " (stop)").c_str() : label) &&
                session_.IsOpen()) {
                if (running) {
                    bots->Stop();
                    Report(std::string(label) + ": stopped");
                } else {
                    // Made at the first start, so a bot that was never started has a null pointer;
                    // hence the null tests before each use.
                    if (!bots)
                        bots = std::make_unique<BotRuns>(options_.game,
                                                         runtime_.GetResources().Root());
                    const std::string error =
                        bots->Start(session_.Doc(), careless != 0, botRunCount_);
                    Report(error.empty()
                               ? std::string(label) + ": " + std::to_string(botRunCount_) +
                                     " run(s) started in the background"
                               : error);
                }
            }
        }
        ImGui::Separator();
        ImGui::BeginChild("##findings");
        if (!checked_)
            ImGui::TextDisabled("Not checked yet: Check now (a save checks too).");
        else if (findings_.empty())
            ImGui::TextColored({0.5f, 1, 0.5f, 1}, "The check finds nothing wrong.");
        for (size_t i = 0; i < findings_.size(); ++i) {
            const Finding& f = findings_[i];
            // The index keeps two findings with the same text apart, as ImGui would otherwise give
            // both rows one ID.
            ImGui::PushID(static_cast<int>(i));
            // Without the test of f.node, a finding that has no node would look selected whenever
            // nothing is selected.
            const bool selected = f.node && session_.selection == f.node;
            if (ImGui::Selectable(f.text.c_str(), selected) && f.node && session_.IsOpen()) {
                // The list can be older than the document: a node deleted since the check is not
                // found here, and the click then does nothing.
                if (session_.Doc().Node(*f.node)) {
                    session_.selection = f.node;
                    group_.clear();
                    revealSelection_ = true;
                }
            }
            ImGui::PopID();
        }
        // Both bots' summaries first, then each run.
        const BotRuns* all[] = {carefulBots_.get(), carelessBots_.get()};
        // Set at the first summary, so one line is drawn above the summaries however many bots
        // have results.
        bool separated = false;
        for (const BotRuns* bots : all) {
            if (!bots || bots->Results().empty()) continue;
            if (!separated) ImGui::Separator();
            separated = true;
            ImGui::TextUnformatted(bots->Summary().c_str());
        }
        for (const BotRuns* bots : all) {
            if (!bots || bots->Results().empty()) continue;
            ImGui::Separator();
            ImGui::TextDisabled("%s bot", bots->Careless() ? "careless" : "careful");
            for (const BotRun& r : bots->Results()) {
                ImGui::Text("  seed %d:", r.seed);
                ImGui::SameLine();
                ImGui::TextColored(StateColour(r.state), "%s", StateName(r.state));
                // Lives and time are shown only for a game that reached its end.
                if (r.state == BotRun::State::Won || r.state == BotRun::State::Lost) {
                    ImGui::SameLine();
                    ImGui::Text("lives lost %d, %d s", r.livesLost, r.seconds);
                }
                if (!r.error.empty()) {
                    ImGui::SameLine();
                    // Given as an argument of "%s", because a percent sign in the error would
                    // otherwise be read as a format.
                    ImGui::TextWrapped("%s", r.error.c_str());
                }
            }
        }
        ImGui::EndChild();
        ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Messages", nullptr,
                            messagesFirst ? ImGuiTabItemFlags_SetSelected : 0)) {
        // The request ends once the tab is drawn. Left set, it would select this tab again every
        // frame and the user could not change to Check.
        showMessages_ = false;
        DrawMessages();
        ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
    ImGui::End();
}

void EditorApp::DrawMessages() {
    if (ImGui::Button("Copy all")) {
        std::string all;
        for (const std::string& m : messages_) all += m + "\n";
        ImGui::SetClipboardText(all.c_str());
    }
    ImGui::SameLine();
    if (ImGui::Button("Clear")) messages_.clear();
    ImGui::BeginChild("##messages");
    for (const std::string& m : messages_) ImGui::TextWrapped("%s", m.c_str());
    // A view already at the bottom follows new messages; one scrolled up to read older ones is
    // left where it is.
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
}

}  // namespace editor
