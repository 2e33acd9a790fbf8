#pragma once

// The inspector: a field visitor that draws one widget per reflected field, so every
// component is editable without editor code of its own. A widget edits the live field at
// once and records where the new value goes in the document; the caller writes the edits.

#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Reflection.h"
#include "tools/editor/DocumentOps.h"

namespace editor {

// Whether `text` holds `search`, ignoring case (an empty search matches everything).
bool Matches(const std::string& text, const std::string& search);

class LiveLevel;

// Candidates for "@" fields: every asset path of a class, listed once per class.
using AssetLister = std::function<const std::vector<std::string>&(std::type_index type)>;

class FieldWidgetVisitor : public engine::FieldVisitor {
public:
    FieldWidgetVisitor(const LiveLevel& live, AssetLister assets, bool readOnly)
        : live_(live), assets_(std::move(assets)), readOnly_(readOnly) {}
    const std::vector<FieldChange>& Changes() const { return changes_; }

    void Leaf(std::string_view name, bool& v) override;
    void Leaf(std::string_view name, int& v) override;
    void Leaf(std::string_view name, float& v) override;
    void Leaf(std::string_view name, double& v) override;
    void Leaf(std::string_view name, std::string& v) override;
    void Leaf(std::string_view name, engine::Vector2& v) override;
    void Leaf(std::string_view name, engine::Vector3& v) override;
    void Leaf(std::string_view name, glm::vec4& v) override;
    void Leaf(std::string_view name, engine::Quaternion& v) override;
    void Leaf(std::string_view name, engine::Color& v) override;
    void Leaf(std::string_view name, engine::Value& v) override;
    void EnumField(std::string_view name, int& v, const engine::EnumInfo& info) override;
    void RefField(std::string_view name, engine::RefBase& ref,
                  const engine::RefKind& kind) override;
    void AssetField(std::string_view name, const engine::AssetSlot& slot) override;
    void ListField(std::string_view name, size_t size, const std::function<void(size_t)>& resize,
                   const std::function<void(size_t)>& element) override;
    void StructField(std::string_view name, const std::function<void()>& body) override;

private:
    // Pushes the step of this field (a name, or the index of a list item) while it is drawn.
    struct Scope {
        Scope(FieldWidgetVisitor& v, std::string_view name);
        ~Scope();
        FieldWidgetVisitor& v;
    };
    std::string Label(std::string_view name) const;
    void Changed(Json token, bool whole = false);

    const LiveLevel& live_;
    AssetLister assets_;
    bool readOnly_;
    FieldPath path_;
    std::vector<size_t> nextIndex_;  // per open list: the index of the next item
    std::vector<FieldChange> changes_;
};

}  // namespace editor
