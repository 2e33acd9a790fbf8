/*
 * Creates state behaviours by class name from a table of factories, and copies them by writing
 * their reflected fields to JSON and reading them back into a new object. A slot uses the same
 * table while it is read from a file, then passes the visitor on to the behaviour it holds.
 */
#include "engine/anim/StateMachineBehaviour.h"

#include <map>

#include "engine/anim/AnimAssetFiles.h"
#include "engine/core/JsonFields.h"

namespace engine {

namespace {
// A local static is built on first use, so registrars that run during static initialisation in
// other files find it ready.
std::map<std::string, StateBehaviourRegistry::Factory, std::less<>>& Factories() {
    static std::map<std::string, StateBehaviourRegistry::Factory, std::less<>> f;
    return f;
}
}  // namespace

void StateBehaviourRegistry::Add(std::string name, Factory make) {
    Factories().insert_or_assign(std::move(name), std::move(make));
}

std::unique_ptr<StateMachineBehaviour> StateBehaviourRegistry::Create(std::string_view name) {
    auto it = Factories().find(name);
    if (it == Factories().end()) return nullptr;
    std::unique_ptr<StateMachineBehaviour> b = it->second();
    b->typeName_ = it->first;
    return b;
}

std::unique_ptr<StateMachineBehaviour> StateBehaviourRegistry::Clone(
    StateMachineBehaviour& original) {
    std::unique_ptr<StateMachineBehaviour> copy = Create(original.TypeName());
    // A behaviour whose type name is not registered cannot be copied.
    if (!copy) return nullptr;
    // Fields travel through their JSON form, as when they were loaded: only reflected state
    // is copied, never listeners someone added to the original.
    nlohmann::json fields = JsonWriter::Write(original);
    anim_files::Resolver resolver("");
    JsonReader reader(fields, "", original.TypeName(), resolver);
    reader.ReadInto(*copy);
    return copy;
}

void StateBehaviourSlot::Reflect(FieldVisitor& v) {
    v("type", type);
    if (auto* reader = dynamic_cast<JsonReader*>(&v)) {
        // `type` has been read just above, so the right object exists before its own fields are
        // read into it. Writers skip this and visit what is there.
        if (!behaviour || behaviour->TypeName() != type) {
            behaviour = StateBehaviourRegistry::Create(type);
            if (!behaviour) reader->Fail("type", "no state behaviour called '" + type + "'");
        }
    }
    if (behaviour) behaviour->Reflect(v);
}

}  // namespace engine
