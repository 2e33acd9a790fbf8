// The inspector's patrol rows: what a guard does at each node of its path, and its node list
// (each node's shared settings or its own waits and turns) to edit in place.

#include <imgui.h>

#include "engine/core/SceneObject.h"
#include "game/guards/SplineMoveController.h"
#include "tools/editor/PatrolNodes.h"
#include "tools/editor/ui/EditorApp.h"
#include "tools/editor/ui/FieldWidgetVisitor.h"

namespace editor {

void EditorApp::DrawPatrolNodes(engine::SceneObject& guard) {
    auto* controller = guard.GetComponent<game::SplineMoveController>();
    if (!controller) return;
    // The fields as loaded: Awake has set up (and copied) the live copy's node settings.
    auto* built = dynamic_cast<game::SplineMoveController*>(session_.Live().Pristine(controller));
    game::SplineMoveController& shown = built ? *built : *controller;
    if (!ImGui::CollapsingHeader("Patrol nodes", ImGuiTreeNodeFlags_DefaultOpen)) return;
    const auto rows = PatrolNodeRows(shown);
    if (rows.empty()) ImGui::TextDisabled("no node settings: the guard walks without stopping");
    if (ImGui::BeginTable("##nodes", 2, ImGuiTableFlags_RowBg)) {
        ImGui::TableSetupColumn("node", ImGuiTableColumnFlags_WidthFixed);
        ImGui::TableSetupColumn("does", ImGuiTableColumnFlags_WidthStretch);
        for (const PatrolNodeRow& row : rows) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::Text("node %d", row.nodeIndex);
            ImGui::TextDisabled("%s", row.source.c_str());
            ImGui::TableNextColumn();
            ImGui::TextWrapped("%s", row.text.c_str());
        }
        ImGui::EndTable();
    }
    const auto place = session_.Live().PlaceOf(controller);
    const bool writable = place && place->Writable();
    ImGui::PushID("patrol");
    ImGui::PushItemWidth(-130);
    FieldWidgetVisitor visitor(
        session_.Live(),
        [this](std::type_index t) -> const std::vector<std::string>& { return AssetsOf(t); },
        !writable);
    ImGui::SetNextItemOpen(true, ImGuiCond_Once);
    visitor("splineEvents", shown.splineEvents);
    ImGui::PopItemWidth();
    ImGui::PopID();
    if (!writable)
        ImGui::TextDisabled("the template's patrol controller has no id to override it by");
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("A node's own events are used in place of its settings.");
    ImGui::PopStyleColor();
    for (const FieldChange& change : visitor.Changes())
        Report(session_.ApplyFieldChange(*controller, change));
}

}  // namespace editor
