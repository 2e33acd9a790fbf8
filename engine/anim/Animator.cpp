/*
 * Plays an AnimatorController on the transforms at and below its object. Binding turns the
 * controller into parameters, a run per layer and a table of bones; Evaluate() then steps the
 * layers, takes transitions, blends the sampled clips over the rest pose, writes the bones and
 * delivers the clips' events last. The calls for parameters and states pass through Sync(), so a
 * changed controller is bound before they look anything up. evaluating_ holds off binding while a
 * step or the exit callbacks of a binding run, because both work on layers_ and the bound tables.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/IAnimationEventReceiver.h"
#include "engine/anim/StateMachineBehaviour.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"

namespace engine {

TIPTOE_COMPONENT(Animator);

using ParamType = AnimatorControllerParameterType;

Animator::Animator() = default;
Animator::~Animator() = default;

void Animator::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("runtimeAnimatorController", runtimeAnimatorController);
    v("speed", speed);
    v("updateMode", updateMode);
    v("humanBones", humanBones);
}

void Animator::OnEnable() {
    if (Scene* scene = GetScene()) scene->GetRuntime().Get<AnimationSystem>().Register(this);
}

void Animator::OnDisable() {
    // With no system found there is no list to leave.
    if (Scene* scene = GetScene())
        if (auto* system = scene->GetRuntime().Find<AnimationSystem>()) system->Unregister(this);
}

// A fault can come back every frame, so a line is logged only the first time its key appears. The
// key starts with the sort of fault ("path|", "kind|", "name|", "play|"), so a parameter and a
// state of the same name don't silence each other.
void Animator::LogOnce(const std::string& key, const std::string& line) {
    if (std::find(logged_.begin(), logged_.end(), key) != logged_.end()) return;
    logged_.push_back(key);
    Log::Error(line);
}

// --- Binding ---------------------------------------------------------------------------------

const AnimatorController* Animator::Machine() const {
    return boundMachine_;
}

// Assigning runtimeAnimatorController does nothing by itself; the binding happens in the next call
// that comes through here.
void Animator::Sync() {
    // A callback inside an animate step may exchange the controller: it takes effect at the
    // next step, never under the step's feet.
    if (!evaluating_ && runtimeAnimatorController != bound_) Rebind();
}

// Leaves the old states, carries the parameters over, rebuilds the layers and then looks up the
// bones. When the new controller gives the same machine object as the old one, only the clips and
// bones are looked up again: states, play times and parameters go on as they were.
void Animator::Rebind() {
    if (evaluating_) return;
    const AnimatorController* machine =
        runtimeAnimatorController ? &runtimeAnimatorController->Machine() : nullptr;
    const bool sameMachine = machine && machine == boundMachine_;
    if (!sameMachine) {
        // The old machine's playing states are left; what their behaviours do meanwhile
        // (set a parameter) must not start another binding.
        evaluating_ = true;
        // Must run before boundMachine_ and the layers change, as Exit() reads the old ones
        // through InfoOf(). A layer that has not started is passed over because its state was
        // never entered.
        for (size_t l = 0; l < layers_.size(); ++l)
            if (layers_[l].started) {
                if (layers_[l].inTransition) Exit(static_cast<int>(l), layers_[l].next);
                Exit(static_cast<int>(l), layers_[l].current);
            }
        evaluating_ = false;
        // Parameters keep their values by name and kind.
        std::vector<Param> old = std::move(params_);
        params_.clear();
        if (machine) {
            // params_ follows the order of machine->parameters, since conditions and
            // speedParameterIndex index it directly. A default gives way only to an old value of
            // the same name and type: a Float "pace" at 3 is kept, while an Int "pace" does not
            // stand in for a Float.
            for (const AnimatorControllerParameter& p : machine->parameters) {
                Param made{p.name, p.type, p.defaultFloat, p.defaultInt, p.defaultBool};
                for (const Param& o : old)
                    if (o.name == p.name && o.type == p.type) made = o;
                params_.push_back(made);
            }
        } else {
            params_ = std::move(old);  // nothing to check them against: keep them for later
        }
    }
    // Both are set before ResetLayers() and BindBones(), which read them.
    bound_ = runtimeAnimatorController;
    boundMachine_ = machine;
    if (!sameMachine) ResetLayers();
    BindBones();
}

// Puts every layer at its default state, to be entered by the first step. Behaviours are cloned,
// so what one keeps in its fields belongs to this animator and not to the controller's own copy.
void Animator::ResetLayers() {
    layers_.clear();
    const AnimatorController* m = Machine();
    if (!m) return;
    layers_.resize(m->layers.size());
    for (size_t l = 0; l < m->layers.size(); ++l) {
        const AnimatorControllerLayer& layer = m->layers[l];
        LayerRun& run = layers_[l];
        run.current.state = layer.defaultIndex;
        // One list per state, even when it stays empty: Enter(), Exit() and Evaluate() index it by
        // state.
        run.behaviours.resize(layer.states.size());
        for (size_t s = 0; s < layer.states.size(); ++s)
            for (const StateBehaviourSlot& slot : layer.states[s].behaviours)
                if (slot.behaviour)
                    if (auto copy = StateBehaviourRegistry::Clone(*slot.behaviour))
                        run.behaviours[s].push_back(std::move(copy));
    }
}

// Gathers the transforms that the clips animate into bones_, each one once, and gives every clip a
// list of bone indices in the order of its tracks. A track whose path is not found gets -1 rather
// than being left out, because SampleState() reads track k and index k together. Two clips that
// both move "Hips" share one bone, so their poses can be blended index by index.
void Animator::BindBones() {
    std::vector<Bone> old = std::move(bones_);
    bones_.clear();
    trackBones_.clear();
    Transform* root = GetTransform();
    if (bound_ && root) {
        for (const auto& clip : bound_->animationClips()) {
            std::vector<int> indices;
            for (const BoneTrack& track : clip->tracks) {
                Transform* t = track.path.empty() ? root : root->Find(track.path);
                if (!t) {
                    LogOnce("path|" + clip->GetName() + "|" + track.path,
                            "Animator on '" + GetSceneObject()->GetName() + "': clip '" +
                                clip->GetName() + "' animates '" + track.path +
                                "', which is not below it");
                    indices.push_back(-1);
                    continue;
                }
                auto it = std::find_if(bones_.begin(), bones_.end(),
                                       [&](const Bone& b) { return b.transform == t; });
                if (it == bones_.end()) {
                    Bone b;
                    b.transform = t;
                    // A bone bound before keeps the rest pose it had then, not its animated one.
                    auto was = std::find_if(old.begin(), old.end(),
                                            [&](const Bone& o) { return o.transform == t; });
                    b.rest = was != old.end() ? was->rest
                                              : BonePose{t->LocalRotation(), t->LocalPosition()};
                    bones_.push_back(b);
                    it = bones_.end() - 1;
                }
                // A flag is set once some clip has keys for that channel. ApplyPose() writes only
                // flagged channels, so a bone that is only rotated keeps the position other code
                // gives it.
                it->rotation = it->rotation || !track.rotation.empty();
                it->position = it->position || !track.position.empty();
                indices.push_back(static_cast<int>(it - bones_.begin()));
            }
            trackBones_.emplace_back(clip.get(), std::move(indices));
        }
    }
    stateClips_.clear();
    if (const AnimatorController* m = Machine()) {
        stateClips_.resize(m->layers.size());
        for (size_t l = 0; l < m->layers.size(); ++l)
            for (const AnimatorState& state : m->layers[l].states) {
                StateClip sc;
                // The clip comes from bound_, not from the machine, so two controllers with the
                // same machine can play different clips in the same state.
                sc.clip = bound_->ClipOf(state).get();
                for (size_t i = 0; i < trackBones_.size(); ++i)
                    if (trackBones_[i].first == sc.clip) sc.tracks = static_cast<int>(i);
                stateClips_[l].push_back(sc);
            }
    }
    // Bones no clip animates any more go back to rest.
    for (const Bone& o : old) {
        if (!o.transform) continue;
        if (std::any_of(bones_.begin(), bones_.end(),
                        [&](const Bone& b) { return b.transform == o.transform; }))
            continue;
        // Only channels that were animated are put back; the others were never written here.
        if (o.rotation) o.transform->SetLocalRotation(o.rest.rotation);
        if (o.position) o.transform->SetLocalPosition(o.rest.position);
    }
}

// --- Parameters ------------------------------------------------------------------------------

Animator::Param* Animator::FindParam(const std::string& name, ParamType type, const char* action) {
    // Names are checked against the controller assigned now, even if no step has run since it was
    // assigned.
    Sync();
    for (Param& p : params_) {
        if (p.name != name) continue;
        // A trigger may be read as a bool but not set as one: GetBool() tells whether it is
        // pending, while SetBool() on it logs the mismatch.
        if (p.type == type || (type == ParamType::Bool && p.type == ParamType::Trigger &&
                               std::string(action) == "get"))
            return &p;
        LogOnce("kind|" + name,
                "Animator on '" + GetSceneObject()->GetName() + "': parameter '" + name +
                    "' is a " + EnumNames<ParamType>().NameOf(static_cast<int>(p.type)) +
                    ", not a " + EnumNames<ParamType>().NameOf(static_cast<int>(type)));
        return nullptr;
    }
    if (!Machine()) {
        // No controller yet: remember the value; binding one keeps it if the name fits.
        if (std::string(action) == "get") return nullptr;
        params_.push_back({name, type});
        // Points into params_, so it holds only until the list changes; the callers use it at
        // once.
        return &params_.back();
    }
    LogOnce("name|" + name, "Animator on '" + GetSceneObject()->GetName() +
                                "': no parameter called '" + name + "'");
    return nullptr;
}

void Animator::SetBool(const std::string& name, bool value) {
    if (Param* p = FindParam(name, ParamType::Bool, "set")) p->b = value;
}
void Animator::SetFloat(const std::string& name, float value) {
    if (Param* p = FindParam(name, ParamType::Float, "set")) p->f = value;
}
void Animator::SetInteger(const std::string& name, int value) {
    if (Param* p = FindParam(name, ParamType::Int, "set")) p->i = value;
}
void Animator::SetTrigger(const std::string& name) {
    // Stays set over any number of steps until a transition that tests it is taken or
    // ResetTrigger() clears it.
    if (Param* p = FindParam(name, ParamType::Trigger, "set")) p->b = true;
}
void Animator::ResetTrigger(const std::string& name) {
    if (Param* p = FindParam(name, ParamType::Trigger, "set")) p->b = false;
}
// The getters answer false or 0 when the name is missing or of another kind. With no controller
// bound, a missing name is not logged.
bool Animator::GetBool(const std::string& name) {
    Param* p = FindParam(name, ParamType::Bool, "get");
    return p && p->b;
}
float Animator::GetFloat(const std::string& name) {
    Param* p = FindParam(name, ParamType::Float, "get");
    return p ? p->f : 0.f;
}
int Animator::GetInteger(const std::string& name) {
    Param* p = FindParam(name, ParamType::Int, "get");
    return p ? p->i : 0;
}
// Before a controller is bound this also finds names that a setter has only remembered.
bool Animator::HasParameter(const std::string& name) {
    Sync();
    return std::any_of(params_.begin(), params_.end(),
                       [&](const Param& p) { return p.name == name; });
}

// --- States ----------------------------------------------------------------------------------

const AnimationClip* Animator::ClipOf(int layer, int state) const {
    if (state < 0 || layer >= static_cast<int>(stateClips_.size())) return nullptr;
    return stateClips_[layer][state].clip;
}

// A state without a clip counts as one second long, so exit times work for it too: after 0.5 s it
// is halfway.
float Animator::LengthOf(int layer, int state) const {
    auto clip = ClipOf(layer, state);
    return clip ? clip->length : 1.f;
}

AnimatorStateInfo Animator::InfoOf(int layer, const StatePlay& play) const {
    AnimatorStateInfo info;
    if (!Machine() || play.state < 0) return info;
    const AnimatorState& s = Machine()->layers[layer].states[play.state];
    auto clip = ClipOf(layer, play.state);
    info.name = s.name;
    info.stateIndex = play.state;
    info.length = clip ? clip->length : 1.f;
    // Not wrapped: 3 s into a clip of 2 s gives 1.5, so the whole part counts finished loops.
    info.normalizedTime = static_cast<float>(play.time / info.length);
    info.loop = clip && clip->loop;
    // The state's own rate; the animator's speed is not part of it.
    info.speed = s.speed * (s.speedParameterIndex >= 0 ? params_[s.speedParameterIndex].f : 1.f);
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) {
    Sync();
    if (layer < 0 || layer >= static_cast<int>(layers_.size())) return {};
    return InfoOf(layer, layers_[layer].current);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) {
    Sync();
    if (layer < 0 || layer >= static_cast<int>(layers_.size()) || !layers_[layer].inTransition)
        return {};
    return InfoOf(layer, layers_[layer].next);
}

bool Animator::IsInTransition(int layer) {
    Sync();
    return layer >= 0 && layer < static_cast<int>(layers_.size()) && layers_[layer].inTransition;
}

int Animator::LayerCount() {
    Sync();
    return static_cast<int>(layers_.size());
}

void Animator::Play(const std::string& stateName, int layer, float normalizedTime) {
    Sync();
    const AnimatorController* m = Machine();
    if (!m) return;
    // A negative layer means the first layer, in order, that has a state of this name. Only that
    // one switches, at once and without a crossfade.
    for (int l = 0; l < static_cast<int>(layers_.size()); ++l) {
        if (layer >= 0 && l != layer) continue;
        const int s = m->FindState(l, stateName);
        if (s < 0) continue;
        Switch(l, s, normalizedTime, 0);
        return;
    }
    LogOnce("play|" + stateName, "Animator on '" + GetSceneObject()->GetName() +
                                     "': no state called '" + stateName + "'");
}

void Animator::Enter(int layer, const StatePlay& play) {
    if (play.state < 0) return;
    // Taken once before the loop, so all behaviours of the state get the same picture even if one
    // of them switches the state.
    const AnimatorStateInfo info = InfoOf(layer, play);
    for (auto& b : layers_[layer].behaviours[play.state]) b->OnStateEnter(*this, info, layer);
}

void Animator::Exit(int layer, const StatePlay& play) {
    if (play.state < 0) return;
    const AnimatorStateInfo info = InfoOf(layer, play);
    for (auto& b : layers_[layer].behaviours[play.state]) b->OnStateExit(*this, info, layer);
}

// Leaves what plays (at once, or by a crossfade of `duration` seconds) for `state`.
void Animator::Switch(int layer, int state, float normalizedTime, float duration) {
    LayerRun& run = layers_[layer];
    StatePlay target;
    target.state = state;
    // Both times are set, so the jump itself does not count as time played. A start of 0.25 in a
    // clip of 2 s puts both at 0.5 s.
    target.time = target.prevTime = normalizedTime * LengthOf(layer, state);
    if (!run.started) {
        // Nothing has been entered yet: the first step enters this state.
        run.current = target;
        run.inTransition = false;
        return;
    }
    if (duration <= 0) {
        if (run.inTransition) Exit(layer, run.next);
        run.inTransition = false;
        // The new state is in place before any callback runs, so a behaviour that asks for the
        // current state in OnStateExit is told the new one. The copy keeps the old play for its
        // own info.
        const StatePlay left = run.current;
        run.current = target;
        Exit(layer, left);
        Enter(layer, run.current);
        return;
    }
    // From here both states play and both are entered. The old one stays current, and gets its
    // OnStateExit only when Evaluate() finds the duration used up.
    run.next = target;
    run.inTransition = true;
    run.transitionTime = 0;
    run.transitionDuration = duration;
    Enter(layer, run.next);
}

// Every condition must hold. An empty list holds too, so a transition can go by its exit time
// alone.
bool Animator::ConditionsHold(const AnimatorStateTransition& t) const {
    for (const AnimatorCondition& c : t.conditions) {
        const Param& p = params_[c.parameterIndex];
        const float v = p.type == ParamType::Int ? static_cast<float>(p.i) : p.f;
        bool ok = false;
        switch (c.mode) {
            case AnimatorConditionMode::If:
                ok = p.b;
                break;
            case AnimatorConditionMode::IfNot:
                ok = !p.b;
                break;
            case AnimatorConditionMode::Greater:
                ok = v > c.threshold;
                break;
            case AnimatorConditionMode::Less:
                ok = v < c.threshold;
                break;
            case AnimatorConditionMode::Equals:
                // Rounded, not cut: a threshold that arrives as 1.9999 matches the integer 2,
                // where a plain cast would give 1.
                ok = p.i == static_cast<int>(std::lround(c.threshold));
                break;
            case AnimatorConditionMode::NotEqual:
                ok = p.i != static_cast<int>(std::lround(c.threshold));
                break;
        }
        if (!ok) return false;
    }
    return true;
}

bool Animator::ExitTimePassed(const AnimatorStateTransition& t, int layer,
                              const StatePlay& play) const {
    if (!t.hasExitTime) return true;
    const double length = LengthOf(layer, play.state);
    const double before = play.prevTime / length, now = play.time / length;
    auto clip = ClipOf(layer, play.state);
    // With exitTime 0.9, a step from 0.85 to 0.95 compares floor(-0.05) = -1 with floor(0.05) = 0
    // and passes; the next one, 0.95 to 1.05, compares 0 with 0 and does not. From 1.85 to 1.95 it
    // passes again. Conditions must hold in that very step, so one that comes true just after the
    // mark waits for the next loop.
    if (clip && clip->loop && t.exitTime < 1) {
        // A looping state passes the fraction once per loop; the transition may go at each.
        return std::floor(before - t.exitTime) < std::floor(now - t.exitTime);
    }
    // Here the mark stays passed, so a condition that comes true later can still start the
    // transition. For a looping clip an exitTime of 2.5 means two and a half loops.
    return now >= t.exitTime;
}

void Animator::StartTransition(int layer, const AnimatorStateTransition& t) {
    // Only the triggers this transition tests are used up. That happens before Switch(), whose
    // callbacks may set the same trigger again; clearing it afterwards would lose that.
    for (const AnimatorCondition& c : t.conditions)
        if (params_[c.parameterIndex].type == ParamType::Trigger)
            params_[c.parameterIndex].b = false;
    // The offset is a fraction of the destination's length, the duration is in seconds.
    Switch(layer, t.destinationIndex, t.offset, t.duration);
}

// Takes at most one transition. Those from any state come before the current state's own, and
// within a list the earlier one wins when several could go.
bool Animator::TryTransitions(int layer) {
    const AnimatorControllerLayer& def = Machine()->layers[layer];
    // Refers into layers_, which StartTransition() may change, so the loops return right after
    // calling it.
    const StatePlay& current = layers_[layer].current;
    for (const AnimatorStateTransition& t : def.anyStateTransitions) {
        if (t.destinationIndex == current.state && !t.canTransitionToSelf) continue;
        if (ConditionsHold(t) && ExitTimePassed(t, layer, current)) {
            StartTransition(layer, t);
            return true;
        }
    }
    for (const AnimatorStateTransition& t : def.states[current.state].transitions) {
        if (ConditionsHold(t) && ExitTimePassed(t, layer, current)) {
            StartTransition(layer, t);
            return true;
        }
    }
    return false;
}

void Animator::Advance(int layer, StatePlay& play, float dt) {
    play.prevTime = play.time;
    if (play.state < 0) return;
    const AnimatorState& s = Machine()->layers[layer].states[play.state];
    const float rate =
        s.speed * (s.speedParameterIndex >= 0 ? params_[s.speedParameterIndex].f : 1.f);
    const double step = static_cast<double>(dt) * rate;
    // prevTime already equals time, so a step that is not finite leaves the state where it is with
    // nothing passed.
    if (!std::isfinite(step)) return;
    play.time = std::max(0.0, play.time + step);
    if (auto clip = ClipOf(layer, play.state)) {
        std::vector<const AnimationEvent*> passed;
        clip->CollectEvents(play.prevTime, play.time, passed);
        // Names are copied because handlers run after the step and may by then have exchanged the
        // controller and its clips. Both states of a crossfade queue their events, whatever the
        // layer's weight.
        for (const AnimationEvent* e : passed) pendingEvents_.push_back(e->name);
    }
}

void Animator::Evaluate(float dt) {
    Sync();
    if (!Machine()) return;
    evaluating_ = true;
    const float step = dt * speed;
    for (int l = 0; l < static_cast<int>(layers_.size()); ++l) {
        LayerRun& run = layers_[l];
        // Entering waits for the first step, so a Play() before it chooses the starting state
        // without the default one being entered and left.
        if (!run.started) {
            run.started = true;
            Enter(l, run.current);
        }
        Advance(l, run.current, step);
        if (run.inTransition) {
            Advance(l, run.next, step);
            // The crossfade runs at the animator's speed but not at the states' own: 0.2 s takes
            // 0.1 s of frame time at speed 2.
            run.transitionTime += step;
            if (run.transitionTime >= run.transitionDuration) {
                // The incoming state was entered when the crossfade began, so only the old one
                // gets a callback here.
                const StatePlay left = run.current;
                run.current = run.next;
                run.inTransition = false;
                Exit(l, left);
            }
        }
        // Comes after Advance(), because an exit time is tested against the span just played. A
        // running crossfade is not interrupted, but when one ended in this step the new state's
        // transitions are tried straight away.
        if (!run.inTransition) TryTransitions(l);
        // Reads current.state afresh: after a transition without duration, the update already goes
        // to the new state.
        if (!run.behaviours[run.current.state].empty()) {
            const AnimatorStateInfo info = InfoOf(l, run.current);
            for (auto& b : run.behaviours[run.current.state]) b->OnStateUpdate(*this, info, l);
        }
    }
    ApplyPose();
    // Cleared before the events go out, so a controller exchanged by a handler can be bound by the
    // next call that needs it.
    evaluating_ = false;
    DeliverEvents();
}

// --- Pose --------------------------------------------------------------------------------------

void Animator::SampleState(int layer, const StatePlay& play, std::vector<BonePose>& pose) const {
    if (play.state < 0) return;
    const StateClip& sc = stateClips_[layer][play.state];
    if (!sc.clip || sc.tracks < 0) return;
    const AnimationClip* clip = sc.clip;
    const auto* it = &trackBones_[sc.tracks];
    const float t = clip->LocalTime(play.time);
    for (size_t k = 0; k < clip->tracks.size(); ++k) {
        const int bone = it->second[k];
        if (bone < 0) continue;
        const BoneTrack& track = clip->tracks[k];
        // The pose arrives filled in, and a channel without keys keeps what it had.
        if (!track.rotation.empty()) pose[bone].rotation = clip->SampleRotation(track, t);
        if (!track.position.empty()) pose[bone].position = clip->SamplePosition(track, t);
    }
}

void Animator::ApplyPose() {
    if (bones_.empty()) return;
    pose_.resize(bones_.size());
    // Starts from rest in every step, not from the transforms, so the blends of earlier steps
    // don't add up.
    for (size_t i = 0; i < bones_.size(); ++i) pose_[i] = bones_[i].rest;
    for (int l = 0; l < static_cast<int>(layers_.size()); ++l) {
        const LayerRun& run = layers_[l];
        // The lowest layer counts in full, whatever weight it is given.
        const float weight = l == 0 ? 1.f : Machine()->layers[l].weight;
        if (weight <= 0) continue;
        // A layer starts from what the layers below made; bones its clips leave alone pass.
        layerPose_ = pose_;
        SampleState(l, run.current, layerPose_);
        if (run.inTransition) {
            // Sampled over the same base as the current state, not over its pose, so a bone that
            // only one of them moves fades to or from what lies below. If the base has x = 0, the
            // current state 4 and w is 0.25, the result is 3.
            nextPose_ = pose_;
            SampleState(l, run.next, nextPose_);
            const float w = run.transitionDuration > 0
                                ? math::Clamp01(run.transitionTime / run.transitionDuration)
                                : 1.f;
            for (size_t i = 0; i < layerPose_.size(); ++i) {
                layerPose_[i].rotation =
                    math::Slerp(layerPose_[i].rotation, nextPose_[i].rotation, w);
                layerPose_[i].position =
                    math::LerpVector(layerPose_[i].position, nextPose_[i].position, w);
            }
        }
        if (weight >= 1) {
            // A full layer replaces the result; the swap saves a copy, and layerPose_ is filled
            // anew for the next layer.
            std::swap(pose_, layerPose_);
            continue;
        }
        for (size_t i = 0; i < pose_.size(); ++i) {
            pose_[i].rotation = math::Slerp(pose_[i].rotation, layerPose_[i].rotation, weight);
            pose_[i].position = math::LerpVector(pose_[i].position, layerPose_[i].position, weight);
        }
    }
    for (size_t i = 0; i < bones_.size(); ++i) {
        Transform* t = bones_[i].transform.Get();
        if (!t) continue;
        if (bones_[i].rotation) t->SetLocalRotation(pose_[i].rotation);
        if (bones_[i].position) t->SetLocalPosition(pose_[i].position);
    }
}

void Animator::DeliverEvents() {
    if (pendingEvents_.empty()) return;
    // Taken out of the member first, so events queued while the handlers run don't change the list
    // being walked.
    std::vector<std::string> events = std::move(pendingEvents_);
    pendingEvents_.clear();
    SceneObject* owner = GetSceneObject();
    for (const std::string& name : events) {
        // A handler may switch this object off or add components: look again for every event.
        if (!IsActiveAndEnabled()) return;
        // Gathered before the first call, as a handler may change the component list. A receiver
        // destroyed by an earlier one leaves an empty Ref and is skipped.
        std::vector<Ref<Component>> receivers;
        for (const auto& c : owner->Components())
            if (dynamic_cast<IAnimationEventReceiver*>(c.get())) receivers.emplace_back(c.get());
        for (const Ref<Component>& c : receivers)
            if (c) dynamic_cast<IAnimationEventReceiver*>(c.Get())->OnAnimationEvent(name);
    }
}

// --- Humanoid bones ------------------------------------------------------------------------------

Transform* Animator::GetBoneTransform(HumanBodyBones bone) {
    // An entry in humanBones goes first, then the cached result, then a search for an object named
    // like the enum value.
    const int index = static_cast<int>(bone);
    if (index < 0 || index >= static_cast<int>(HumanBodyBones::LastBone)) return nullptr;
    for (const HumanBone& h : humanBones)
        if (h.bone == bone && h.transform) return h.transform.Get();
    Ref<Transform>& cached = boneCache_[index];
    // A cached bone counts only while it is still below this object; once moved elsewhere it is
    // searched for again.
    if (cached && cached->IsChildOf(GetTransform())) return cached.Get();
    const char* name = EnumNames<HumanBodyBones>().NameOf(index);
    // The search takes an empty cache to mean "not found yet", which makes the first match win.
    // Without a match it stays empty and the next call searches again.
    cached = nullptr;
    if (!name || !GetSceneObject()) return nullptr;
    GetSceneObject()->ForEachInHierarchy([&](SceneObject* o) {
        if (!cached && o->GetName() == name) cached = o->GetTransform();
    });
    return cached.Get();
}

}  // namespace engine
