#pragma once

// A behaviour tree asset (assets/Trees/<Name>.json): the declared shared variables with their
// defaults, and the task tree as JSON. Every BehaviorTree component that uses the asset builds
// its own task instances from it, so task state is per owner. The file is checked completely
// when it loads (task types, fields, variable bindings); the format is in docs/bt.md.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/bt/SharedVariable.h"
#include "engine/core/Asset.h"

namespace engine {

class Task;
class BehaviorTree;

class ExternalBehaviorTree : public Asset {
public:
    using FindVariable = std::function<SharedVariable*(std::string_view name)>;

    // Parses a tree file's content; throws AssetError naming `file` and the field.
    static std::shared_ptr<ExternalBehaviorTree> FromJson(const nlohmann::json& content,
                                                          const std::string& file);
    // Reads and parses a file; throws AssetError on any fault.
    static std::shared_ptr<ExternalBehaviorTree> FromFile(const std::string& file);

    // Declared variables with their default values, in file order.
    const std::vector<std::unique_ptr<SharedVariable>>& Variables() const { return variables_; }
    // The "name" in the file, else the asset's name.
    std::string TreeName() const;
    const std::string& File() const { return file_; }

    // A fresh task tree; shared fields written "{Name}" in the file are bound to the variables
    // `find` gives. Throws AssetError when a binding does not fit.
    std::unique_ptr<Task> Build(const FindVariable& find) const;

private:
    std::string file_;
    std::string treeName_;
    nlohmann::json root_;
    std::vector<std::unique_ptr<SharedVariable>> variables_;
    std::vector<std::shared_ptr<Asset>> pins_;
};

}  // namespace engine
