/*
 * Turns a controller file into a checked, ready-to-play state machine and answers lookups on it.
 * Loading parses the JSON, picks the class from its type text, fills the fields through Reflect
 * and then runs Validate, which either throws an AssetError or replaces names by indices and
 * builds the clip list. Validation has to follow reading, since the Find methods and the stored
 * indices work from tables it builds. An override holds no states of its own: it borrows the
 * machine of its base controller and swaps clips by name when asked.
 */
#include "engine/anim/RuntimeAnimatorController.h"

#include <algorithm>
#include <filesystem>

#include "engine/anim/AnimAssetFiles.h"
#include "engine/anim/AnimatorOverrideController.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Resources.h"

namespace engine {

TIPTOE_ASSET(AnimatorController);
TIPTOE_ASSET(AnimatorOverrideController);

namespace {
// Controllers are cached once, under the common base, whichever class a field asks for.
std::shared_ptr<Asset> LoadShared(const std::string& file) {
    // The file's own type text picks the class, not the class the caller asked for, so the asset
    // returned here can be either kind of controller.
    const std::string path = anim_files::PathOf(file);
    if (path.empty()) return RuntimeAnimatorController::LoadFile(file);
    // Asking for the base type leads to the loader registered for it, LoadFile. Passing one of the
    // derived types here would lead back into this function.
    return Resources::Current().LoadAsset(path, typeid(RuntimeAnimatorController));
}

// The constant exists for its initialiser, which registers the loaders during static
// initialisation; its value is not used.
[[maybe_unused]] const bool kControllerLoaders = [] {
    Resources::RegisterLoader(typeid(RuntimeAnimatorController), {".json"},
                              &RuntimeAnimatorController::LoadFile);
    Resources::RegisterLoader(typeid(AnimatorController), {".json"}, &LoadShared);
    Resources::RegisterLoader(typeid(AnimatorOverrideController), {".json"}, &LoadShared);
    return true;
}();

using Type = AnimatorControllerParameterType;
using Mode = AnimatorConditionMode;

bool ModeFits(Mode mode, Type type) {
    switch (type) {
        case Type::Bool:
            return mode == Mode::If || mode == Mode::IfNot;
        case Type::Trigger:
            return mode == Mode::If;
        case Type::Float:
            return mode == Mode::Greater || mode == Mode::Less;
        case Type::Int:
            // Ints take the four comparing modes, so the two boolean tests are excluded instead of
            // listing the rest.
            return mode != Mode::If && mode != Mode::IfNot;
    }
    return false;
}

const char* ModesFor(Type type) {
    switch (type) {
        case Type::Bool:
            return "If or IfNot";
        case Type::Trigger:
            return "If";
        case Type::Float:
            return "Greater or Less";
        case Type::Int:
            return "Greater, Less, Equals or NotEqual";
    }
    return "";
}

void CollectClip(std::vector<std::shared_ptr<AnimationClip>>& clips,
                 std::shared_ptr<AnimationClip> clip) {
    // Duplicates are found by pointer, so two separate clip objects with the same name both stay
    // in the list. Order is that of first use, and a state without a clip adds nothing.
    if (clip && std::find(clips.begin(), clips.end(), clip) == clips.end())
        clips.push_back(std::move(clip));
}
}  // namespace

std::shared_ptr<Asset> RuntimeAnimatorController::LoadFile(const std::string& file) {
    nlohmann::json j = anim_files::Parse(file);
    // Anything but an object with a string "type" gives an empty type, which ends in the
    // AssetError below and not in a JSON exception.
    const std::string type = j.is_object() && j.contains("type") && j["type"].is_string()
                                 ? j["type"].get<std::string>()
                                 : "";
    std::shared_ptr<RuntimeAnimatorController> made;
    anim_files::Resolver resolver(file);
    JsonReader reader(j, file, type, resolver);
    if (type == "AnimatorController") {
        auto c = std::make_shared<AnimatorController>();
        reader.ReadInto(*c);
        c->Validate(file, type);
        made = c;
    } else if (type == "AnimatorOverrideController") {
        auto c = std::make_shared<AnimatorOverrideController>();
        reader.ReadInto(*c);
        c->Validate(file, type);
        made = c;
    } else {
        throw AssetError(
            file + ": type: expected \"AnimatorController\" or \"AnimatorOverrideController\"");
    }
    // The asset is named after the file without folder or extension: "Animations/Guard.json"
    // becomes "Guard".
    made->SetName(std::filesystem::path(file).stem().string());
    return made;
}

void AnimatorController::Reflect(FieldVisitor& v) {
    RuntimeAnimatorController::Reflect(v);
    v("parameters", parameters);
    v("layers", layers);
}

int AnimatorController::FindParameter(const std::string& name) const {
    auto it = parameterIndex_.find(name);
    return it == parameterIndex_.end() ? -1 : it->second;
}

int AnimatorController::FindState(int layer, const std::string& name) const {
    // The bound is the size of the index, not of layers, so before Validate has run every lookup
    // gives -1.
    if (layer < 0 || layer >= static_cast<int>(stateIndex_.size())) return -1;
    auto it = stateIndex_[layer].find(name);
    return it == stateIndex_[layer].end() ? -1 : it->second;
}

// Run this again after changing parameters, layers or states, because the stored indices are
// positions in those vectors. A throw can leave the object partly filled in; LoadFile then lets go
// of it.
void AnimatorController::Validate(const std::string& file, const std::string& where) {
    auto fail = [&](const std::string& field, const std::string& problem) {
        // Builds messages such as "Guard.json: AnimatorController.layers[0].weight: must be
        // between 0 and 1". It throws, so code after a failed check can rely on the condition.
        throw AssetError(file + ": " + (where.empty() ? field : where + "." + field) + ": " +
                         problem);
    };
    // Without clearing, a second run would report each existing name as a duplicate.
    parameterIndex_.clear();
    for (size_t i = 0; i < parameters.size(); ++i) {
        const std::string at = "parameters[" + std::to_string(i) + "].name";
        if (parameters[i].name.empty()) fail(at, "a parameter needs a name");
        if (!parameterIndex_.emplace(parameters[i].name, static_cast<int>(i)).second)
            fail(at, "a second parameter called '" + parameters[i].name + "'");
    }
    if (layers.empty()) fail("layers", "a controller needs at least one layer");
    stateIndex_.assign(layers.size(), {});
    for (size_t l = 0; l < layers.size(); ++l) {
        AnimatorControllerLayer& layer = layers[l];
        const std::string at = "layers[" + std::to_string(l) + "]";
        if (layer.states.empty()) fail(at + ".states", "a layer needs at least one state");
        // The test is written as a negated range so that NaN, which fails every comparison, is
        // refused too. The transition checks below do the same.
        if (!(layer.weight >= 0 && layer.weight <= 1))
            fail(at + ".weight", "must be between 0 and 1");
        // All state names of the layer are indexed before any transition is checked, so a
        // transition can name a state that comes later in the file.
        for (size_t s = 0; s < layer.states.size(); ++s) {
            const std::string name = layer.states[s].name;
            const std::string sat = at + ".states[" + std::to_string(s) + "].name";
            if (name.empty()) fail(sat, "a state needs a name");
            if (!stateIndex_[l].emplace(name, static_cast<int>(s)).second)
                fail(sat, "a second state called '" + name + "' in layer '" + layer.name + "'");
        }
        // An empty name means state 0, which exists because an empty layer was refused above.
        layer.defaultIndex =
            layer.defaultState.empty() ? 0 : FindState(static_cast<int>(l), layer.defaultState);
        if (layer.defaultIndex < 0)
            fail(at + ".defaultState",
                 "no state called '" + layer.defaultState + "' in layer '" + layer.name + "'");

        auto checkTransition = [&](AnimatorStateTransition& t, const std::string& tat) {
            // Destinations are looked up in the transition's own layer, so layers may reuse state
            // names. With states Idle and Walk, a transition to Walk stores 1.
            t.destinationIndex = FindState(static_cast<int>(l), t.destination);
            if (t.destinationIndex < 0)
                fail(tat + ".destination",
                     "no state called '" + t.destination + "' in layer '" + layer.name + "'");
            if (t.conditions.empty() && !t.hasExitTime)
                fail(tat,
                     "a transition without conditions needs an exit time, or it fires every frame");
            if (!(t.duration >= 0)) fail(tat + ".duration", "must not be negative");
            if (!(t.exitTime >= 0)) fail(tat + ".exitTime", "must not be negative");
            if (!(t.offset >= 0 && t.offset <= 1)) fail(tat + ".offset", "must be between 0 and 1");
            for (size_t c = 0; c < t.conditions.size(); ++c) {
                AnimatorCondition& cond = t.conditions[c];
                const std::string cat = tat + ".conditions[" + std::to_string(c) + "]";
                cond.parameterIndex = FindParameter(cond.parameter);
                if (cond.parameterIndex < 0)
                    fail(cat + ".parameter", "no parameter called '" + cond.parameter + "'");
                const Type type = parameters[cond.parameterIndex].type;
                // An Equals test on a Float parameter called Speed fails with "'Speed' is a Float
                // parameter: use Greater or Less".
                if (!ModeFits(cond.mode, type))
                    fail(cat + ".mode", "'" + cond.parameter + "' is a " +
                                            EnumNames<Type>().NameOf(static_cast<int>(type)) +
                                            " parameter: use " + ModesFor(type));
            }
        };
        for (size_t s = 0; s < layer.states.size(); ++s) {
            AnimatorState& state = layer.states[s];
            const std::string sat = at + ".states[" + std::to_string(s) + "]";
            // Zero and negative speeds pass; infinities and NaN do not.
            if (!std::isfinite(state.speed)) fail(sat + ".speed", "must be a finite number");
            // Reset first, so a state whose speed parameter was removed does not keep an old
            // index.
            state.speedParameterIndex = -1;
            if (!state.speedParameter.empty()) {
                state.speedParameterIndex = FindParameter(state.speedParameter);
                if (state.speedParameterIndex < 0)
                    fail(sat + ".speedParameter",
                         "no parameter called '" + state.speedParameter + "'");
                if (parameters[state.speedParameterIndex].type != Type::Float)
                    fail(sat + ".speedParameter",
                         "'" + state.speedParameter + "' is not a Float parameter");
            }
            for (size_t t = 0; t < state.transitions.size(); ++t)
                checkTransition(state.transitions[t],
                                sat + ".transitions[" + std::to_string(t) + "]");
        }
        for (size_t t = 0; t < layer.anyStateTransitions.size(); ++t)
            checkTransition(layer.anyStateTransitions[t],
                            at + ".anyStateTransitions[" + std::to_string(t) + "]");
    }
    clips_.clear();
    for (const auto& layer : layers)
        for (const auto& state : layer.states) CollectClip(clips_, state.clip);
}

// --- Overrides -------------------------------------------------------------------------------

void AnimatorOverrideController::Reflect(FieldVisitor& v) {
    RuntimeAnimatorController::Reflect(v);
    v("controller", controller);
    v("overrides", overrides);
}

const AnimatorController& AnimatorOverrideController::Machine() const {
    // Stands in when no controller is set, so the returned reference stays valid; it has no layers
    // and no parameters.
    static const AnimatorController empty;
    return controller ? *controller : empty;
}

std::shared_ptr<AnimationClip> AnimatorOverrideController::ClipOf(
    const AnimatorState& state) const {
    // The first override with a clip whose original matches wins. The name compared is that of the
    // base clip and the result is not looked up again: with Walk to RifleWalk and RifleWalk to
    // Run, a state playing Walk gets RifleWalk.
    if (state.clip)
        for (const AnimationClipOverride& o : overrides)
            if (o.clip && o.original == state.clip->GetName()) return o.clip;
    return state.clip;
}

void AnimatorOverrideController::Validate(const std::string& file, const std::string& where) {
    auto fail = [&](const std::string& field, const std::string& problem) {
        throw AssetError(file + ": " + (where.empty() ? field : where + "." + field) + ": " +
                         problem);
    };
    // Must come first, as the checks below dereference the controller.
    if (!controller)
        fail("controller", "an override needs the controller it overrides, as \"@path\"");
    for (size_t i = 0; i < overrides.size(); ++i) {
        const std::string at = "overrides[" + std::to_string(i) + "]";
        // This list is filled by the base controller's own Validate, so the base has to be
        // validated before its override.
        const auto& base = controller->animationClips();
        if (std::none_of(base.begin(), base.end(),
                         [&](const auto& c) { return c->GetName() == overrides[i].original; }))
            fail(at + ".original",
                 "the controller plays no clip called '" + overrides[i].original + "'");
        if (!overrides[i].clip) fail(at + ".clip", "missing: the clip to play instead");
    }
    clips_.clear();
    // Collected through ClipOf, so replaced clips are absent unless something still plays them,
    // and two base clips swapped for the same clip appear once.
    for (const auto& layer : controller->layers)
        for (const auto& state : layer.states) CollectClip(clips_, ClipOf(state));
}

}  // namespace engine
