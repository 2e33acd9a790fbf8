/*
 * Draws reflected values as ImGui widgets and gathers what the user alters in changes_. The
 * methods share path_: Scope pushes a name step, ListField an index step, and a changed widget
 * copies the whole path into its record, so the record must be made while those steps are still
 * pushed. The live value is already altered by then, and the caller reads Changes() after the
 * visit to bring the document in line. References can need more than a value, since their target
 * may have no id yet; such a record carries a function that makes one. In read-only mode the value
 * widgets are disabled, but lists and structs still open.
 */
#include "tools/editor/ui/FieldWidgetVisitor.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"
#include "tools/editor/FieldCodec.h"
#include "tools/editor/LiveLevel.h"
#include "tools/editor/ui/LayerWidgets.h"

namespace editor {

using engine::Vector2;
using engine::Vector3;

// The path step and the ImGui id are pushed as a pair. The id keeps widgets with fixed labels,
// such as "##b" in the Value leaf, apart from those of the next field.
FieldWidgetVisitor::Scope::Scope(FieldWidgetVisitor& visitor, std::string_view name) : v(visitor) {
    v.path_.emplace_back(std::in_place_type<std::string>, name);
    ImGui::PushID(static_cast<int>(std::hash<std::string_view>{}(name)));
}

// Must run after the field's widgets and before an enclosing scope ends. A step left on path_
// would put later changes under the wrong field.
FieldWidgetVisitor::Scope::~Scope() {
    ImGui::PopID();
    v.path_.pop_back();
}

// An empty name means a list item, so the last step of path_ has to be the index ListField pushed;
// std::get throws if it is a name. Index 3 gives "[3]".
std::string FieldWidgetVisitor::Label(std::string_view name) const {
    if (!name.empty()) return std::string(name);
    // A list item: its index (appended, as GCC 12 at -O3 misreads `"[" + text` as an
    // overlapping copy).
    std::string label = "[";
    label += std::to_string(std::get<size_t>(path_.back()));
    label += ']';
    return label;
}

// Copies path_ as it stands now. ListField is the one caller that sets whole, after a resize; the
// two members left empty here are filled by RefField, which builds its record itself when a target
// is picked.
void FieldWidgetVisitor::Changed(Json token, bool whole) {
    changes_.push_back({path_, std::move(token), whole, {}, nullptr});
}

// Each leaf: a step for its name (list items already have their index as the last step).
#define FIELD_WIDGET_SCOPE(name)                       \
    std::optional<Scope> scope;                        \
    if (!(name).empty()) scope.emplace(*this, (name)); \
    const std::string label = Label(name);             \
    ImGui::BeginDisabled(readOnly_)

void FieldWidgetVisitor::Leaf(std::string_view name, bool& v) {
    FIELD_WIDGET_SCOPE(name);
    if (ImGui::Checkbox(label.c_str(), &v)) Changed(v);
    ImGui::EndDisabled();
}

void FieldWidgetVisitor::Leaf(std::string_view name, int& v) {
    FIELD_WIDGET_SCOPE(name);
    // A layer mask is a plain int to reflection, so the field's name decides which widget it gets.
    const bool changed = IsLayerMaskField(name) ? LayerMaskCombo(label.c_str(), v)
                                                : ImGui::DragInt(label.c_str(), &v);
    if (changed) Changed(v);
    ImGui::EndDisabled();
}

void FieldWidgetVisitor::Leaf(std::string_view name, float& v) {
    FIELD_WIDGET_SCOPE(name);
    // Limits of 0 and 0 tell ImGui not to clamp. The format shows three significant digits.
    if (ImGui::DragFloat(label.c_str(), &v, 0.05f, 0, 0, "%.3g")) Changed(Token(v));
    ImGui::EndDisabled();
}

void FieldWidgetVisitor::Leaf(std::string_view name, double& v) {
    FIELD_WIDGET_SCOPE(name);
    if (ImGui::InputDouble(label.c_str(), &v)) Changed(v);
    ImGui::EndDisabled();
}

void FieldWidgetVisitor::Leaf(std::string_view name, std::string& v) {
    FIELD_WIDGET_SCOPE(name);
    // Long texts (baked data) are shown, not typed into.
    if (v.size() > 200) {
        ImGui::LabelText(label.c_str(), "%zu characters", v.size());
    } else if (ImGui::InputText(label.c_str(), &v)) {
        Changed(v);
    }
    ImGui::EndDisabled();
}

void FieldWidgetVisitor::Leaf(std::string_view name, Vector2& v) {
    FIELD_WIDGET_SCOPE(name);
    // ImGui writes through a pointer to the first float, so this relies on the components lying
    // next to each other in memory. The other vector leaves and the colour do the same.
    if (ImGui::DragFloat2(label.c_str(), &v.x, 0.05f, 0, 0, "%.3g")) Changed(Token(v));
    ImGui::EndDisabled();
}

void FieldWidgetVisitor::Leaf(std::string_view name, Vector3& v) {
    FIELD_WIDGET_SCOPE(name);
    if (ImGui::DragFloat3(label.c_str(), &v.x, 0.05f, 0, 0, "%.3g")) Changed(Token(v));
    ImGui::EndDisabled();
}

void FieldWidgetVisitor::Leaf(std::string_view name, glm::vec4& v) {
    FIELD_WIDGET_SCOPE(name);
    if (ImGui::DragFloat4(label.c_str(), &v.x, 0.05f, 0, 0, "%.3g")) Changed(Token(v));
    ImGui::EndDisabled();
}

// Edited as three angles in degrees. The live field gets the quaternion and the document gets the
// angles. The angles are worked out from the quaternion again on the next visit, so the same turn
// may then show as different numbers.
void FieldWidgetVisitor::Leaf(std::string_view name, engine::Quaternion& v) {
    FIELD_WIDGET_SCOPE(name);
    Vector3 e = engine::math::ToEuler(v);
    // Brings angles above 180 to the negative side: 350 shows as -10, so a small turn either way
    // reads as a small number around zero.
    for (int i = 0; i < 3; ++i)
        if (e[i] > 180) e[i] -= 360;
    if (ImGui::DragFloat3(label.c_str(), &e.x, 0.5f, 0, 0, "%.1f")) {
        v = engine::math::Euler(e);
        Changed(Token(e));
    }
    ImGui::EndDisabled();
}

void FieldWidgetVisitor::Leaf(std::string_view name, engine::Color& v) {
    FIELD_WIDGET_SCOPE(name);
    if (ImGui::ColorEdit4(label.c_str(), &v.r)) Changed(Token(v));
    ImGui::EndDisabled();
}

void FieldWidgetVisitor::Leaf(std::string_view name, engine::Value& v) {
    FIELD_WIDGET_SCOPE(name);
    // The order must match the alternatives of engine::Value, because index() is used directly as
    // the position in this table.
    static const char* kinds[] = {"none", "bool", "int", "float", "text", "object"};
    int kind = static_cast<int>(v.index());
    ImGui::SetNextItemWidth(70);
    bool changed = false;
    // Five of the six kinds are offered: an object can be shown but not chosen here. Picking the
    // kind the value already has changes nothing.
    if (ImGui::Combo((label + "##kind").c_str(), &kind, kinds, 5) &&
        kind != static_cast<int>(v.index())) {
        // A new kind starts from its default and the old content is dropped. The type of the
        // literal selects the alternative, so 0 makes an int and 0.0f a float. The default case is
        // text, the last kind on offer.
        switch (kind) {
            case 0:
                v = std::monostate{};
                break;
            case 1:
                v = false;
                break;
            case 2:
                v = 0;
                break;
            case 3:
                v = 0.0f;
                break;
            default:
                v = std::string();
                break;
        }
        changed = true;
    }
    ImGui::SameLine();
    // At most one of these pointers is set. They are taken after the switch, so a newly chosen
    // kind shows its own widget in the same frame.
    if (auto* b = std::get_if<bool>(&v)) changed |= ImGui::Checkbox("##b", b);
    if (auto* i = std::get_if<int>(&v)) changed |= ImGui::DragInt("##i", i);
    if (auto* f = std::get_if<float>(&v)) changed |= ImGui::DragFloat("##f", f, 0.05f);
    if (auto* s = std::get_if<std::string>(&v)) changed |= ImGui::InputText("##s", s);
    if (auto* r = std::get_if<engine::Ref<engine::Object>>(&v)) {
        std::string id = live_.IdOf(r->Get());
        ImGui::Text("%s", id.empty() ? "(object)" : ("#" + id).c_str());
    }
    if (changed) Changed(Token(v, live_));
    ImGui::EndDisabled();
}

void FieldWidgetVisitor::EnumField(std::string_view name, int& v, const engine::EnumInfo& info) {
    FIELD_WIDGET_SCOPE(name);
    // The live field holds the number, while the document gets the member's name. A number without
    // a name shows as "?". If two members share a number, picking the other name records nothing,
    // as the value stays the same.
    const char* current = info.NameOf(v);
    if (ImGui::BeginCombo(label.c_str(), current ? current : "?")) {
        for (const auto& [member, value] : info.members) {
            if (ImGui::Selectable(member.c_str(), value == v) && value != v) {
                v = value;
                Changed(member);
            }
        }
        ImGui::EndCombo();
    }
    ImGui::EndDisabled();
}

namespace {
// A component reads as its object's name and its type, such as "North gate > Door". Null gives
// "?", as both casts then fail.
std::string NameOf(const engine::Object* o) {
    if (auto* so = dynamic_cast<const engine::SceneObject*>(o)) return so->GetName();
    if (auto* c = dynamic_cast<const engine::Component*>(o))
        return c->GetSceneObject()->GetName() + " > " + std::string(c->TypeName());
    return "?";
}
}  // namespace

bool Matches(const std::string& text, const std::string& search) {
    if (search.empty()) return true;
    // Takes unsigned char because std::tolower is undefined for negative values, which a plain
    // char can hold for bytes above 127.
    auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
    std::string t(text.size(), ' '), s(search.size(), ' ');
    std::transform(text.begin(), text.end(), t.begin(), lower);
    std::transform(search.begin(), search.end(), s.begin(), lower);
    return t.find(s) != std::string::npos;
}

// The search box at the top of an open picker; one picker is open at a time.
static const std::string& SearchBox() {
    // Shared by the reference and asset pickers, and cleared when a popup appears so that one
    // picker's text does not filter the next. Call it between BeginCombo and EndCombo, since
    // IsWindowAppearing asks about the current window.
    static std::string search;
    if (ImGui::IsWindowAppearing()) {
        search.clear();
        ImGui::SetKeyboardFocusHere();
    }
    ImGui::InputTextWithHint("##search", "search", &search);
    return search;
}

void FieldWidgetVisitor::RefField(std::string_view name, engine::RefBase& ref,
                                  const engine::RefKind& kind) {
    FIELD_WIDGET_SCOPE(name);
    engine::Object* current = ref.GetObject();
    std::string shown = current ? NameOf(current) : "(none)";
    if (const Json token = ObjectToken(current, live_); token.is_string())
        shown += "  " + token.get<std::string>();
    if (ImGui::BeginCombo(label.c_str(), shown.c_str())) {
        if (ImGui::Selectable("(none)", !current) && current) {
            ref.SetObject(nullptr);
            Changed(nullptr);
        }
        const std::string& search = SearchBox();
        // What the field can name: the document's objects, and their own components.
        std::vector<
            std::pair<std::string, std::pair<engine::Object*, std::function<std::string(Json&)>>>>
            options;
        for (const auto& [so, path] : live_.Nodes()) {
            auto* obj = const_cast<engine::SceneObject*>(so);
            // The functions built below may run after this loop has ended, so they hold the path
            // and index by value.
            NodePath p = path;
            // An object stands for its component of the field's class ("#door" for a Door).
            engine::Object* adapted = kind.adapt(obj);
            if (adapted)
                options.push_back({NameOf(adapted),
                                   {adapted, [p](Json& root) { return EnsureId(root, p, -1); }}});
            for (const auto& c : so->Components()) {
                auto place = live_.PlaceOf(c.get());
                // Leaves out components without an own index, the one already listed through its
                // object, and those the field's class does not accept as they are.
                if (!place || place->ownIndex < 0 || c.get() == adapted ||
                    kind.adapt(c.get()) != c.get())
                    continue;
                const int index = place->ownIndex;
                options.push_back({NameOf(c.get()), {c.get(), [p, index](Json& root) {
                                                         return EnsureId(root, p, index);
                                                     }}});
            }
        }
        std::sort(options.begin(), options.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [text, target] : options) {
            if (!Matches(text, search)) continue;
            // Objects may share a name; the pointer gives each row its own ImGui id.
            ImGui::PushID(target.first);
            if (ImGui::Selectable(text.c_str(), target.first == current) &&
                target.first != current) {
                ref.SetObject(target.first);
                const std::string id = live_.IdOf(target.first);
                // A target with the id "door" is recorded as "#door" with no function. One without
                // an id gets a null token and the function that calls EnsureId on the document
                // root.
                changes_.push_back({path_, id.empty() ? Json() : Json("#" + id), false,
                                    id.empty() ? target.second : nullptr, target.first});
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::EndDisabled();
}

void FieldWidgetVisitor::AssetField(std::string_view name, const engine::AssetSlot& slot) {
    FIELD_WIDGET_SCOPE(name);
    // Holding the pointer keeps the asset alive through slot.set(nullptr), as the list below still
    // reads its path.
    std::shared_ptr<engine::Asset> current = slot.get();
    const std::string shown = current ? "@" + current->Path() : "(none)";
    if (ImGui::BeginCombo(label.c_str(), shown.c_str())) {
        if (ImGui::Selectable("(none)", !current) && current) {
            slot.set(nullptr);
            Changed(nullptr);
        }
        const std::string& search = SearchBox();
        for (const std::string& path : assets_(slot.type)) {
            if (!Matches(path, search)) continue;
            if (ImGui::Selectable(path.c_str(), current && current->Path() == path)) {
                auto a = engine::Resources::Current().LoadAsset(path, slot.type);
                // An asset that fails to load, or that the slot refuses, records nothing. Paths
                // are listed bare but recorded with a leading "@".
                if (a && slot.set(a)) Changed("@" + path);
            }
        }
        ImGui::EndCombo();
    }
    ImGui::EndDisabled();
}

void FieldWidgetVisitor::ListField(std::string_view name, size_t size,
                                   const std::function<void(size_t)>& resize,
                                   const std::function<void(size_t)>& element) {
    std::optional<Scope> scope;
    if (!name.empty()) scope.emplace(*this, name);
    // The count is shown but is no part of the tree node's id: adding an element keeps the
    // list open.
    const std::string label = Label(name) + " (" + std::to_string(size) + ")###" + Label(name);
    // The items of a closed list are not visited at all.
    if (!ImGui::TreeNode(label.c_str())) return;
    for (size_t i = 0; i < size; ++i) {
        path_.emplace_back(std::in_place_index<1>, i);
        ImGui::PushID(static_cast<int>(i));
        element(i);
        ImGui::PopID();
        path_.pop_back();
    }
    // The buttons come after the items, so a resize cannot invalidate the loop above. The item
    // steps are popped by now, so path_ ends at the list itself, which is what a whole change has
    // to name.
    ImGui::BeginDisabled(readOnly_);
    if (ImGui::SmallButton("+")) {
        resize(size + 1);
        Changed(nullptr, true);
    }
    ImGui::SameLine();
    // Without the size check, size - 1 would wrap round to a huge size_t.
    if (size > 0 && ImGui::SmallButton("-")) {
        resize(size - 1);
        Changed(nullptr, true);
    }
    ImGui::EndDisabled();
    ImGui::TreePop();
}

// The body calls back into this visitor, which is how paths nest: "speed" in item 2 of "nodes" is
// recorded as nodes, 2, speed.
void FieldWidgetVisitor::StructField(std::string_view name, const std::function<void()>& body) {
    std::optional<Scope> scope;
    if (!name.empty()) scope.emplace(*this, name);
    if (!ImGui::TreeNode(Label(name).c_str())) return;
    body();
    ImGui::TreePop();
}

}  // namespace editor
