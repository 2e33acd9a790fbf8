/*
 * Registers task types under a name and a C++ type, and implements the base task's lookups.
 * Registrars add entries during static initialisation; later lookups read the same table. Scene
 * and variable access goes through the owner, giving null while none is set.
 */
#include "engine/bt/Task.h"

#include <algorithm>
#include <unordered_map>

namespace engine {

namespace {
struct TaskTypes {
    std::vector<TaskType> types;
    std::unordered_map<std::type_index, std::string> names;
};
// Constructed on first use, so registrars in other .cpp files can run in any order.
TaskTypes& TheTaskTypes() {
    static TaskTypes r;
    return r;
}
}  // namespace

void TaskRegistry::Add(TaskType t) {
    TaskTypes& r = TheTaskTypes();
    // Must precede the moves below, which empty t.
    r.names[t.type] = t.name;
    auto it = std::find_if(r.types.begin(), r.types.end(),
                           [&](const TaskType& e) { return e.name == t.name; });
    if (it != r.types.end())
        *it = std::move(t);
    else
        r.types.push_back(std::move(t));
}

const TaskType* TaskRegistry::Find(std::string_view name) {
    // Points into the vector: adding a new name later can invalidate it.
    for (const auto& t : TheTaskTypes().types)
        if (t.name == name) return &t;
    return nullptr;
}

std::string_view TaskRegistry::NameOf(const std::type_index& type) {
    const auto& names = TheTaskTypes().names;
    auto it = names.find(type);
    return it == names.end() ? std::string_view() : std::string_view(it->second);
}

void Task::Reflect(FieldVisitor& v) {
    v("name", friendlyName_);
}

std::string_view Task::TypeName() const {
    // Dereferencing yields the most derived class; empty if unregistered.
    return TaskRegistry::NameOf(typeid(*this));
}

SceneObject* Task::GetSceneObject() const {
    return owner_ ? owner_->GetSceneObject() : nullptr;
}

Transform* Task::GetTransform() const {
    return owner_ ? owner_->GetTransform() : nullptr;
}

SharedVariable* Task::GetVariable(std::string_view name) const {
    return owner_ ? owner_->GetVariable(name) : nullptr;
}

void Composite::Reflect(FieldVisitor& v) {
    ParentTask::Reflect(v);
    v("abort", abortType);
}

}  // namespace engine
