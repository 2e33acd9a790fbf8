// The editor's panels: the level's hierarchy, the inspector of the selection and the palette
// of templates.

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <iterator>
#include <map>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/spline/PathManager.h"
#include "tools/editor/ui/EditorApp.h"
#include "tools/editor/ui/FieldWidgetVisitor.h"
#include "tools/editor/ui/LayerWidgets.h"

namespace editor {

namespace {

// Tries the node's own name, then its template's path, then a fixed text. The is_string tests come
// before get because get throws on a value of another type.
std::string NodeLabel(const Json& node) {
    if (node.contains("name") && node["name"].is_string()) return node["name"].get<std::string>();
    if (node.contains("template") && node["template"].is_string())
        return node["template"].get<std::string>();
    return "(unnamed)";
}

// Source and target in DrawHierarchyNode must use the same tag, or ImGui does not offer the drop.
// ImGui allows at most 32 characters for it.
constexpr const char* kNodePayload = "TIPTOE_NODE";

// What a designer adds to a level's object: not the bot, which plays the level by itself, nor
// the main scene's one-per-scene managers.
bool AddableComponent(const std::string& type) {
    static const char* kept[] = {"Transform",       "AutoplayBot",  "GameController",
                                 "LevelController", "EventManager", "AudioManager",
                                 "ShopPanel",       "Canvas"};
    return std::find(std::begin(kept), std::end(kept), type) == std::end(kept);
}

}  // namespace

void EditorApp::DrawHierarchy() {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const float top = ImGui::GetFrameHeight();
    ImGui::SetNextWindowPos({vp->Pos.x, vp->Pos.y + top}, ImGuiCond_Once);
    ImGui::SetNextWindowSize({270, (vp->Size.y - top) * 0.6f}, ImGuiCond_Once);
    ImGui::Begin("Hierarchy");
    if (session_.IsOpen()) {
        // Edits made while the tree is drawn replace the document: walk a copy.
        const Json root = session_.Doc().Root();
        DrawHierarchyNode(root, {});
        // Cleared after the whole walk, since each ancestor of the selection needs the flag to
        // open and the selected row needs it to scroll into view.
        revealSelection_ = false;
    } else {
        ImGui::TextWrapped("File > Open level");
    }
    ImGui::End();
}

// Draws one row and calls itself for the children. The path is the list of child indices from the
// root: {} is the root and {0, 2} the third child of its first child. The root gets no check box,
// is no drag source and has no menu entries, but objects can be dropped on it.
void EditorApp::DrawHierarchyNode(const Json& node, const NodePath& path) {
    // The ID comes from the path, so siblings with equal names stay apart for ImGui. It belongs to
    // the place in the tree: after a reorder, the open state stays with the index and not with the
    // object.
    ImGui::PushID(static_cast<int>(std::hash<std::string>{}(Json(path).dump())));
    const bool hasKids =
        node.contains("children") && node["children"].is_array() && !node["children"].empty();
    const bool isTemplate = node.contains("template");
    // A node without the key counts as active. The check box flips this local copy, and the edit
    // then writes it to the document, so the row takes its new colour in the same frame.
    bool active = !node.contains("active") || node["active"] == true;
    if (!path.empty()) {
        if (ImGui::Checkbox("##on", &active))
            Report(session_.Edit([&](Json& r) { SetActive(r, path, active); }));
        ImGui::SameLine();
    }
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (path.size() < 1) flags |= ImGuiTreeNodeFlags_DefaultOpen;
    // An object picked in the view or the Check panel: its parents open to show it.
    if (revealSelection_ && session_.selection && session_.selection->size() > path.size() &&
        std::equal(path.begin(), path.end(), session_.selection->begin()))
        ImGui::SetNextItemOpen(true);
    if (!hasKids) flags |= ImGuiTreeNodeFlags_Leaf;
    if (session_.selection == path) flags |= ImGuiTreeNodeFlags_Selected;
    std::string label = NodeLabel(node);
    if (isTemplate) label += "  [" + node["template"].get<std::string>() + "]";
    if (!active)
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    // The fixed ID keeps a row open when its label changes, and "%s" keeps a percent sign in a
    // name from being read as a format. The click, drag, drop and menu calls below refer to the
    // last item drawn, so no other widget may come between them and this row.
    const bool open = ImGui::TreeNodeEx("##node", flags, "%s", label.c_str());
    if (revealSelection_ && session_.selection == path) ImGui::SetScrollHereY();
    if (!active) ImGui::PopStyleColor();
    // A click on the arrow only folds or unfolds the row and leaves the selection as it is.
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) session_.selection = path;

    // Drag an object onto another to make it that one's child.
    if (!path.empty() && ImGui::BeginDragDropSource()) {
        // ImGui copies the bytes, so passing a pointer into this call's path is enough. The size
        // is in bytes: three indices of 4 bytes make 12.
        ImGui::SetDragDropPayload(kNodePayload, path.data(), path.size() * sizeof(int));
        ImGui::Text("%s", label.c_str());
        ImGui::EndDragDropSource();
    }
    if (ImGui::BeginDragDropTarget()) {
        if (const ImGuiPayload* p = ImGui::AcceptDragDropPayload(kNodePayload)) {
            const int* ints = static_cast<const int*>(p->Data);
            // Turns the byte count back into indices: 12 bytes give a path of three ints.
            NodePath moved(ints, ints + p->DataSize / static_cast<int>(sizeof(int)));
            const std::string error = session_.MoveUnder(moved, path);
            Report(error.empty() ? "moved under " + NodeLabel(node) : error);
        }
        ImGui::EndDragDropTarget();
    }
    if (ImGui::BeginPopupContextItem()) {
        // Duplicate and Delete act on the selection, so the row under the menu has to become the
        // selection first.
        session_.selection = path;
        if (!path.empty()) {
            // Picked up by DrawInspector, which fills the name field, gives it the keyboard and
            // resets the flag.
            if (ImGui::MenuItem("Rename")) startRename_ = true;
            if (ImGui::MenuItem("Add empty child")) {
                // Filled in by the lambda while the edit runs; it becomes the selection only if
                // the edit succeeded.
                NodePath added;
                const std::string error =
                    session_.Edit([&](Json& r) { added = AddChild(r, path, "Object"); });
                if (error.empty()) session_.selection = added;
                Report(error);
            }
            if (ImGui::MenuItem("Duplicate", "Ctrl+D")) Report(session_.DuplicateSelection());
            if (ImGui::MenuItem("Delete", "Del")) Report(session_.DeleteSelection());
        }
        ImGui::EndPopup();
    }
    // ImGui reports a leaf as open too, so TreePop depends on open alone and stays outside the
    // test for children.
    if (open) {
        if (hasKids) {
            const Json& kids = node["children"];
            for (size_t i = 0; i < kids.size(); ++i) {
                NodePath child = path;
                child.push_back(static_cast<int>(i));
                DrawHierarchyNode(kids[i], child);
            }
        }
        ImGui::TreePop();
    }
    ImGui::PopID();
}

void EditorApp::DrawPalette() {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const float top = ImGui::GetFrameHeight();
    const float y = vp->Pos.y + top + (vp->Size.y - top) * 0.6f;
    ImGui::SetNextWindowPos({vp->Pos.x, y}, ImGuiCond_Once);
    ImGui::SetNextWindowSize({270, vp->Pos.y + vp->Size.y - y}, ImGuiCond_Once);
    ImGui::Begin("Templates");
    ImGui::TextDisabled("pick one, then click the floor");
    std::map<std::string, std::vector<std::string>> byFolder;
    for (const std::string& t : templates_) {
        const size_t slash = t.find('/');
        // What levels are built from; scenes' managers and characters' parts are not.
        static const char* folders[] = {"Walls", "Objects", "Guards", "Interactables"};
        // "Walls/Corner" gives "Walls". A template without a slash gives an empty folder, which is
        // not in the list, so it is left out.
        const std::string folder = slash == std::string::npos ? "" : t.substr(0, slash);
        if (std::find(std::begin(folders), std::end(folders), folder) == std::end(folders) &&
            t != "Characters/Player")
            continue;
        byFolder[slash == std::string::npos ? "" : t.substr(0, slash)].push_back(t);
    }
    for (const auto& [folder, items] : byFolder) {
        if (!ImGui::CollapsingHeader(folder.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) continue;
        // The label skips the folder and its slash, so "Walls/Corner" shows as "Corner". Templates
        // kept above all contain a slash, which keeps the offset inside the string. Choosing the
        // current brush again empties it, and clicks in the view go back to selecting.
        for (const std::string& t : items)
            if (ImGui::Selectable(t.c_str() + folder.size() + 1, brush_ == t))
                brush_ = brush_ == t ? "" : t;
    }
    ImGui::End();
}

// Shows the selected object and gathers component changes while drawing. The fields read live
// components, so additions, removals and field changes are carried out after the last widget. The
// name, layer and tag edits are made at once but ask for a late rebuild through the last argument
// of Edit.
void EditorApp::DrawInspector() {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const float top = ImGui::GetFrameHeight();
    ImGui::SetNextWindowPos({vp->Pos.x + vp->Size.x - 340, vp->Pos.y + top}, ImGuiCond_Once);
    ImGui::SetNextWindowSize({340, vp->Size.y - top}, ImGuiCond_Once);
    ImGui::Begin("Inspector");
    engine::SceneObject* o = session_.Selected();
    const Json* found = session_.selection && session_.IsOpen()
                            ? session_.Doc().Node(*session_.selection)
                            : nullptr;
    // A copy, because the edits below can replace the document while this node is still being
    // read.
    const Json copy = found ? *found : Json();
    const Json* node = found ? &copy : nullptr;
    // Both halves are needed: the live object for the values in force and the document node for
    // what the level itself says. ImGui wants an End for each Begin, so the early return calls it
    // too.
    if (!o || !node) {
        ImGui::TextDisabled("Select an object in the hierarchy or the view.");
        ImGui::End();
        return;
    }
    const NodePath path = *session_.selection;
    ImGui::PushItemWidth(-120);
    if (startRename_ || renaming_.empty()) renaming_ = NodeLabel(*node);
    if (startRename_) ImGui::SetKeyboardFocusHere();
    startRename_ = false;
    ImGui::InputText("name", &renaming_);
    if (ImGui::IsItemDeactivatedAfterEdit() && renaming_ != NodeLabel(*node))
        // Built at the end of the frame: the object's components are still drawn below.
        Report(session_.Edit([&](Json& r) { Rename(r, path, renaming_); }, {}, true));
    // While nobody types, the field follows the selected node, so a new selection shows its own
    // name. This must come after the test above, or the typed text would be overwritten before it
    // is compared and stored.
    if (!ImGui::IsItemActive()) renaming_ = NodeLabel(*node);
    // What the object has, from its template when the node does not say.
    int layer = o->Layer();
    if (LayerCombo("layer", layer))
        Report(session_.Edit([&](Json& r) { (*NodeAt(r, path))["layer"] = layer; }, "layer", true));
    // Refilled from the live object each frame. Text being typed stays in ImGui's own state, and
    // reaches the document when Enter is pressed.
    std::string tag = o->Tag();
    if (ImGui::InputText("tag", &tag, ImGuiInputTextFlags_EnterReturnsTrue))
        Report(session_.Edit([&](Json& r) { (*NodeAt(r, path))["tag"] = tag; }, {}, true));
    if (o->GetComponent<engine::PathManager>() && !node->contains("template")) {
        // The button toggles a mode that HandleViewport reads: while addingNodesTo_ holds a path,
        // left clicks in the view add nodes to it instead of selecting.
        const bool adding = addingNodesTo_ == path;
        if (ImGui::Button(adding ? "Stop adding nodes" : "Add nodes by clicking the floor"))
            addingNodesTo_ = adding ? std::nullopt : std::optional<NodePath>(path);
    }
    if (node->contains("template"))
        ImGui::TextDisabled("copy of %s", (*node)["template"].get<std::string>().c_str());
    ImGui::PopItemWidth();

    DrawPatrolNodes(*o);

    // Holds raw pointers to live components, so nothing may rebuild the objects between filling
    // this list and applying it.
    std::vector<std::pair<engine::Component*, std::vector<FieldChange>>> edits;
    int removeComponent = -1;
    int index = 0;
    for (const auto& c : o->Components()) {
        // The running number separates two components of the same type, whose headers would
        // otherwise share an ID.
        ImGui::PushID(index++);
        const auto place = session_.Live().PlaceOf(c.get());
        const bool writable = place && place->Writable();
        std::string header =
            c.get() == o->GetTransform() ? "Transform" : std::string(c->TypeName());
        if (!writable)
            header += "  (template, no id)";
        else if (place && !place->overrideId.empty())
            header += "  (template #" + place->overrideId + ")";
        // Parts a level cannot change start folded, so what it can change is in view.
        const bool open =
            ImGui::CollapsingHeader(header.c_str(), writable ? ImGuiTreeNodeFlags_DefaultOpen : 0);
        // The node's own components can go; the menu says what refers to them first.
        if (place && place->ownIndex >= 0 && ImGui::BeginPopupContextItem("##component")) {
            const Json& doc = session_.Doc().Root();
            const auto refs = ReferencesTo(doc, IdsOf(doc, path, place->ownIndex));
            if (refs.empty())
                ImGui::TextDisabled("nothing in the level refers to it");
            else
                ImGui::Text("removing it clears %zu reference(s):", refs.size());
            for (const Reference& r : refs) ImGui::BulletText("%s", r.text.c_str());
            if (ImGui::MenuItem("Remove component")) removeComponent = place->ownIndex;
            ImGui::EndPopup();
        }
        if (open) {
            ImGui::PushItemWidth(-130);
            FieldWidgetVisitor visitor(
                session_.Live(),
                [this](std::type_index t) -> const std::vector<std::string>& {
                    return AssetsOf(t);
                },
                !writable);
            // The fields as loaded: Awake may have changed the live copy's.
            auto* built = dynamic_cast<engine::Component*>(session_.Live().Pristine(c.get()));
            (built ? built : c.get())->Reflect(visitor);
            ImGui::PopItemWidth();
            // The change is filed under the live component even when the values drawn came from
            // the pristine one, since ApplyFieldChange is called with the live one.
            if (!visitor.Changes().empty()) edits.emplace_back(c.get(), visitor.Changes());
        }
        ImGui::PopID();
    }
    // Components of the node's own.
    ImGui::Separator();
    std::string added;
    ImGui::TextDisabled("right-click a component of the object's own to remove it");
    if (ImGui::BeginCombo("##add", "Add component")) {
        static std::string search;
        // The search text is static and outlives the list, so it is emptied and given the keyboard
        // in the frame the list opens.
        if (ImGui::IsWindowAppearing()) {
            search.clear();
            ImGui::SetKeyboardFocusHere();
        }
        ImGui::InputTextWithHint("##search", "search", &search);
        // Selectable stands last in the condition, so types that fail the filters are not drawn at
        // all.
        for (const std::string& type : engine::TypeRegistry::ComponentNames())
            if (AddableComponent(type) && Matches(type, search) && ImGui::Selectable(type.c_str()))
                added = type;
        ImGui::EndCombo();
    }
    // Written after the panel is drawn: a change may rebuild the live objects drawn above.
    if (!added.empty())
        Report(session_.Edit([&](Json& r) { AddComponent(r, path, added); }, {}, true));
    if (removeComponent >= 0) {
        std::vector<Reference> refs;
        const std::string error = session_.Edit(
            [&](Json& r) {
                // Collected before the removal, while the component's ids can still be found in
                // the document. The list is passed on to clearedReferences only if the edit
                // succeeded.
                refs = ReferencesTo(r, IdsOf(r, path, removeComponent));
                RemoveComponent(r, path, removeComponent);
            },
            {}, true);
        Report(error);
        if (error.empty())
            for (Reference& ref : refs) session_.clearedReferences.push_back(std::move(ref));
    }
    // Each change is applied by itself: an error is reported and the remaining changes still go
    // through.
    for (auto& [component, changes] : edits)
        for (const FieldChange& change : changes) {
            const std::string error = session_.ApplyFieldChange(*component, change);
            if (!error.empty()) Report(error);
        }
    ImGui::End();
}

}  // namespace editor
