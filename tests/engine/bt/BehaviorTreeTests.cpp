/*
 * Runs behaviour trees described in JSON and checks the order in which their tasks start, update
 * and end. Two small tasks serve as leaves: one reads a flag, the other writes its life into a
 * journal that the fixture clears before each test. A test builds a tree with TreeOf or loads one
 * from the fixtures, attaches it with MakeGuard and steps the runtime frame by frame. It then
 * compares the journal, the labels of the active tasks or the result the root ended with.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/bt/BehaviorTree.h"
#include "engine/bt/Composites.h"
#include "engine/bt/Task.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"

using namespace engine;
using nlohmann::json;

namespace {

std::vector<std::string>& Journal() {
    // One list serves every tree in the process, so lines from several owners end up in one
    // sequence.
    static std::vector<std::string> j;
    return j;
}

// Succeeds while its flag is set.
class TestCheck : public Conditional {
public:
    // A shared field takes either a plain value or the name of a tree variable in braces, such as
    // {Seen}.
    SharedBool flag;
    void Reflect(FieldVisitor& v) override {
        // The base class adds its own fields first. A key in the JSON that no visitor call names
        // is rejected as "no such field".
        Conditional::Reflect(v);
        v("flag", flag);
    }
    TaskStatus OnUpdate() override {
        return flag.GetValue() ? TaskStatus::Success : TaskStatus::Failure;
    }
};

// Runs `ticks` updates (-1: forever), then finishes with `succeed`; writes what happens to it.
class TestAction : public Action {
public:
    std::string label;
    int ticks = 1;
    bool succeed = true;
    SharedSceneObject target;
    SharedInt counter;
    void Reflect(FieldVisitor& v) override {
        Action::Reflect(v);
        v("label", label);
        v("ticks", ticks);
        v("succeed", succeed);
        v("target", target);
        v("counter", counter);
    }
    void OnAwake() override { Journal().push_back("awake:" + label); }
    void OnStart() override {
        // The same task object can be started many times, as under a Repeater, so the count
        // restarts here. Otherwise a two-tick action would finish its second run after one update,
        // with the count at 3.
        done_ = 0;
        Journal().push_back("start:" + label);
    }
    TaskStatus OnUpdate() override {
        // When the field is bound, this write lands in the tree variable, which is how a test
        // counts updates from outside.
        counter.SetValue(counter.GetValue() + 1);
        if (target.GetValue()) Journal().push_back(label + " sees " + target.GetValue()->GetName());
        // A negative ticks stops the test before the count is touched, so the task runs until
        // something ends it. With ticks at 2, the first update counts 1 and keeps running, the
        // second counts 2 and finishes. With 1 it finishes on its first update.
        if (ticks >= 0 && ++done_ >= ticks)
            return succeed ? TaskStatus::Success : TaskStatus::Failure;
        return TaskStatus::Running;
    }
    void OnEnd() override { Journal().push_back("end:" + label); }

private:
    int done_ = 0;
};

// The JSON helpers below refer to both tasks by these names in their "type" fields.
TIPTOE_TASK(TestCheck);
TIPTOE_TASK(TestAction);

json Act(const std::string& label, int ticks = 1, bool succeed = true) {
    // A braced list of pairs that each begin with a string becomes a JSON object, not an array.
    return {{"type", "TestAction"}, {"label", label}, {"ticks", ticks}, {"succeed", succeed}};
}
json Check(bool value) {
    return {{"type", "TestCheck"}, {"flag", value}};
}
json Parent(const std::string& type, std::vector<json> children, const std::string& abort = "") {
    json j = {{"type", type}, {"children", children}};
    // The key is written only when a test asks for an abort type, so the same helper can build
    // parents that accept none, such as a Parallel.
    if (!abort.empty()) j["abort"] = abort;
    return j;
}

std::shared_ptr<ExternalBehaviorTree> TreeOf(json root, json variables = json::array()) {
    // No file is read: "test.json" is the name that error messages begin with. A malformed tree
    // throws AssetError from here.
    return ExternalBehaviorTree::FromJson(
        {{"type", "ExternalBehaviorTree"}, {"variables", variables}, {"root", root}}, "test.json");
}

struct Guard {
    SceneObject* object;
    BehaviorTree* tree;
    std::vector<std::string> ends;  // root results
};

Guard MakeGuard(std::shared_ptr<ExternalBehaviorTree> asset, bool restart = false) {
    Guard g;
    g.object = SceneObject::Create("Guard");
    g.tree = g.object->AddComponent<BehaviorTree>();
    // The asset is set after the component was added but before the first step, and it is in that
    // step that the tree starts. Tests use the gap to subscribe to events or write variables.
    // Several guards may hold the same asset.
    g.tree->externalBehavior = std::move(asset);
    g.tree->restartWhenComplete = restart;
    return g;
}

std::vector<std::string> Labels(const BehaviorTree& tree) {
    std::vector<std::string> out;
    // The cast skips composites and checks, so a Sequence running "chase" yields just that one
    // label.
    for (Task* t : tree.GetActiveTasks())
        if (auto* a = dynamic_cast<TestAction*>(t)) out.push_back(a->label);
    return out;
}

class BehaviorTreeTest : public ::testing::Test {
protected:
    void SetUp() override { Journal().clear(); }
    // As a member it is built before SetUp and torn down after each test, so no scene objects pass
    // from one test to the next.
    Runtime rt{RuntimeOptions{TIPTOE_FIXTURES "/bt"}};
};

}  // namespace

TEST_F(BehaviorTreeTest, CompositesAndDecoratorsFollowTheirDefinitions) {
    struct Case {
        const char* what;
        json root;
        std::vector<std::string> journal;  // after three frames, OnAwake lines left out
        TaskStatus result;
    };
    // Each case has to end within three frames. The Repeater with a count of 3 needs all of them,
    // one child run a frame. In the Parallel case "short" fails in the second frame, and only then
    // is "long" ended, which is why its end line comes last.
    const std::vector<Case> cases = {
        {"sequence runs children in order until one fails",
         Parent("Sequence", {Act("a"), Check(false), Act("b")}),
         {"start:a", "end:a"},
         TaskStatus::Failure},
        {"sequence succeeds when all succeed",
         Parent("Sequence", {Check(true), Act("a"), Act("b")}),
         {"start:a", "end:a", "start:b", "end:b"},
         TaskStatus::Success},
        {"selector stops at the first success",
         Parent("Selector", {Check(false), Act("a"), Act("b")}),
         {"start:a", "end:a"},
         TaskStatus::Success},
        {"selector tries the next child after a failure",
         Parent("Selector", {Act("a", 1, false), Act("b", 2)}),
         {"start:a", "end:a", "start:b", "end:b"},
         TaskStatus::Success},
        {"selector fails when all fail",
         Parent("Selector", {Check(false), Act("a", 1, false)}),
         {"start:a", "end:a"},
         TaskStatus::Failure},
        {"inverter",
         Parent("Inverter", {Act("a", 1, false)}),
         {"start:a", "end:a"},
         TaskStatus::Success},
        {"return failure",
         Parent("ReturnFailure", {Act("a")}),
         {"start:a", "end:a"},
         TaskStatus::Failure},
        {"repeater runs its child once per tick, count times",
         json{{"type", "Repeater"}, {"count", 3}, {"children", {Act("a")}}},
         {"start:a", "end:a", "start:a", "end:a", "start:a", "end:a"},
         TaskStatus::Success},
        {"repeater until failure",
         json{{"type", "Repeater"},
              {"repeatForever", true},
              {"endOnFailure", true},
              {"children", {Act("a", 1, false)}}},
         {"start:a", "end:a"},
         TaskStatus::Failure},
        {"parallel fails at once and interrupts the others",
         Parent("Parallel", {Act("long", -1), Act("short", 2, false)}),
         {"start:long", "start:short", "end:short", "end:long"},
         TaskStatus::Failure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Journal().clear();
        Guard g = MakeGuard(TreeOf(c.root));
        std::vector<TaskStatus> results;
        // The listener is added before the first step because some of these trees finish in that
        // very frame.
        g.tree->onBehaviorEnd.Add([&](TaskStatus s) { results.push_back(s); });
        for (int i = 0; i < 3; ++i) rt.Step(1 / 60.f);
        std::vector<std::string> journal;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        for (auto& line : Journal())
            if (line.rfind("awake:", 0) != 0) journal.push_back(line);
        EXPECT_EQ(journal, c.journal);
        ASSERT_EQ(results.size(), 1u);  // the root ran to its end once and the tree stopped
        EXPECT_EQ(results[0], c.result);
        EXPECT_FALSE(g.tree->IsRunning());
        // The guard goes before the next case, so that its tree cannot write into that case's
        // journal.
        Destroy(g.object);
    }
}

TEST_F(BehaviorTreeTest, LowerPriorityAbortInterruptsThePatrolWhenTheVictimIsSeen) {
    auto asset = Resources::Load<ExternalBehaviorTree>("Trees/Watchful");
    ASSERT_TRUE(asset);
    Guard g = MakeGuard(asset);
    rt.Step(1 / 60.f);
    EXPECT_EQ(Labels(*g.tree), std::vector<std::string>{"patrol"});
    EXPECT_EQ(g.tree->GetBehaviorName(), "Watchful");
    rt.Step(1 / 60.f);
    // Clearing here leaves only the lines of the switch itself for the check below.
    Journal().clear();

    g.tree->SetVariableValue("Seen", true);
    rt.Step(1 / 60.f);
    EXPECT_EQ(Labels(*g.tree), std::vector<std::string>{"chase"});
    // The interrupted branch is ended before the new one starts, so the two never overlap.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"end:patrol", "start:chase"}));

    // LowerPriority alone does not watch the condition while its own branch runs.
    g.tree->SetVariableValue("Seen", false);
    rt.Step(1 / 60.f);
    EXPECT_EQ(Labels(*g.tree), std::vector<std::string>{"chase"});
}

TEST_F(BehaviorTreeTest, AbortTypesDecideWhichBranchTheConditionInterrupts) {
    // Selector[ Sequence(abort)[check {Seen}, chase], patrol ]: the condition flips on while
    // patrolling, then off while chasing.
    struct Case {
        const char* abort;
        const char* afterOn;
        const char* afterOff;
    };
    // None and Self do not watch the condition from the patrol branch, so turning it on changes
    // nothing there. LowerPriority and Both do, and jump to the chase. Once chasing, only Both
    // also watches its own branch and falls back when the condition fails.
    const std::vector<Case> cases = {
        {"None", "patrol", "patrol"},
        {"LowerPriority", "chase", "chase"},
        {"Self", "patrol", "patrol"},
        {"Both", "chase", "patrol"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.abort);
        json seq = Parent("Sequence",
                          {{{"type", "TestCheck"}, {"flag", "{Seen}"}}, Act("chase", -1)}, c.abort);
        // Seen is declared without a value and reads false at first, so the opening frame fails
        // the check and reaches the patrol.
        Guard g = MakeGuard(TreeOf(Parent("Selector", {seq, Act("patrol", -1)}),
                                   json::array({{{"name", "Seen"}, {"type", "SharedBool"}}})));
        rt.Step(1 / 60.f);
        ASSERT_EQ(Labels(*g.tree), std::vector<std::string>{"patrol"});
        g.tree->SetVariableValue("Seen", true);
        rt.Step(1 / 60.f);
        EXPECT_EQ(Labels(*g.tree), std::vector<std::string>{c.afterOn});
        // Turning the condition off says something only if the chase is running, so the None and
        // Self rows stop before this.
        if (std::string(c.afterOn) == "chase") {
            g.tree->SetVariableValue("Seen", false);
            rt.Step(1 / 60.f);
            EXPECT_EQ(Labels(*g.tree), std::vector<std::string>{c.afterOff});
        }
        Destroy(g.object);
        rt.Step(1 / 60.f);
    }
}

TEST_F(BehaviorTreeTest, SelfAbortEndsTheRunningTaskWhenItsConditionFails) {
    json seq =
        Parent("Sequence", {{{"type", "TestCheck"}, {"flag", "{Seen}"}}, Act("chase", -1)}, "Self");
    Guard g = MakeGuard(
        TreeOf(seq, json::array({{{"name", "Seen"}, {"type", "SharedBool"}, {"value", true}}})));
    std::vector<TaskStatus> results;
    g.tree->onBehaviorEnd.Add([&](TaskStatus s) { results.push_back(s); });
    rt.Step(1 / 60.f);
    rt.Step(1 / 60.f);
    EXPECT_EQ(Labels(*g.tree), std::vector<std::string>{"chase"});
    Journal().clear();
    g.tree->SetVariableValue("Seen", false);
    rt.Step(1 / 60.f);
    EXPECT_EQ(Journal(), std::vector<std::string>{"end:chase"});
    // The abort makes the Sequence fail. It is the root, so the whole tree ends with that result
    // and no task stays active.
    EXPECT_EQ(results, std::vector<TaskStatus>{TaskStatus::Failure});
    EXPECT_TRUE(g.tree->GetActiveTasks().empty());
}

TEST_F(BehaviorTreeTest, ConditionUnderInverterIsWatchedToo) {
    // With Calm true the check succeeds, the Inverter turns that into a failure and the Selector
    // moves on to the patrol. With Calm false the inverted result becomes a success, and that
    // change is what must interrupt the patrol.
    json guarded = Parent(
        "Sequence",
        {Parent("Inverter", {{{"type", "TestCheck"}, {"flag", "{Calm}"}}}), Act("chase", -1)},
        "LowerPriority");
    Guard g = MakeGuard(
        TreeOf(Parent("Selector", {guarded, Act("patrol", -1)}),
               json::array({{{"name", "Calm"}, {"type", "SharedBool"}, {"value", true}}})));
    rt.Step(1 / 60.f);
    EXPECT_EQ(Labels(*g.tree), std::vector<std::string>{"patrol"});
    g.tree->SetVariableValue("Calm", false);
    rt.Step(1 / 60.f);
    EXPECT_EQ(Labels(*g.tree), std::vector<std::string>{"chase"});
}

TEST_F(BehaviorTreeTest, VariablesWrittenFromCodeAreSeenByTasksAndBack) {
    auto asset = Resources::Load<ExternalBehaviorTree>("Trees/Watchful");
    ASSERT_TRUE(asset);
    Guard g = MakeGuard(asset);
    auto* player = SceneObject::Create("Player");
    // Written before the tree has started (as a game component's Awake would).
    EXPECT_TRUE(g.tree->SetVariableValue("Target", player));
    EXPECT_TRUE(g.tree->SetVariableValue("Seen", true));
    rt.Step(1 / 60.f);
    rt.Step(1 / 60.f);
    // The action writes this line on every update while its target is set, so it is the newest
    // entry after the second frame.
    EXPECT_EQ(Journal().back(), "chase sees Player");
    EXPECT_EQ(g.tree->GetVariable("Target")->ToString(), "Player");

    // A task's write lands in the tree variable.
    g.tree->SetVariableValue("Seen", false);
    g.tree->DisableBehavior();
    // The same variable object is read after the restart and again at the end, so disabling and
    // enabling the tree must not replace it.
    auto* steps = g.tree->GetVariable<SharedInt>("Steps");
    ASSERT_TRUE(steps);
    // The count is zeroed while the tree is off, so the earlier frames drop out and the two steps
    // below give exactly 2.
    steps->SetValue(0);
    g.tree->EnableBehavior();
    rt.Step(1 / 60.f);
    rt.Step(1 / 60.f);
    EXPECT_EQ(steps->GetValue(), 2);

    // Clearing, wrong types and unknown names.
    EXPECT_TRUE(g.tree->SetVariableValue("Target", nullptr));
    EXPECT_EQ(g.tree->GetVariable("Target")->ToString(), "null");
    // A value of the wrong type is refused and not converted: text does not become a bool, and 7.5
    // is not cut down to 7 for an integer variable.
    EXPECT_FALSE(g.tree->SetVariableValue("Seen", std::string("yes")));
    EXPECT_FALSE(g.tree->SetVariableValue("Nobody", 1));
    EXPECT_FALSE(g.tree->SetVariableValue("Steps", 7.5f));
    EXPECT_TRUE(g.tree->SetVariableValue("Steps", 7));
    EXPECT_EQ(steps->GetValue(), 7);
    Destroy(player);
    rt.Step(1 / 60.f);
}

TEST_F(BehaviorTreeTest, SceneValuesFillVariablesAndDestroyedObjectsReadAsNull) {
    auto asset = Resources::Load<ExternalBehaviorTree>("Trees/Watchful");
    ASSERT_TRUE(asset);
    Guard g = MakeGuard(asset);
    auto* player = SceneObject::Create("Player");
    // The entries are applied when the tree starts, in the step below. "Missing" is the third,
    // hence index 2 in the message, and its error does not stop the others: Target is still
    // filled.
    g.tree->variables = {{"Target", Ref<Object>(player)}, {"Seen", true}, {"Missing", 3}};
    LogCapture log;
    rt.Step(1 / 60.f);
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_TRUE(log.Contains("variables[2]: no variable 'Missing'"));
    EXPECT_EQ(g.tree->GetVariable("Target")->GetObject(), player);
    Destroy(player);
    rt.Step(1 / 60.f);
    // Nobody cleared the variable; it reads null because the object it refers to is gone.
    EXPECT_EQ(g.tree->GetVariable("Target")->GetObject(), nullptr);
}

TEST_F(BehaviorTreeTest, OnEndRunsWhenTheTreeIsDisabledOrPaused) {
    Guard g = MakeGuard(TreeOf(Parent("Sequence", {Act("walk", -1)})));
    rt.Step(1 / 60.f);
    Journal().clear();

    // A pause keeps the task active and calls no OnEnd, so enabling later carries on in the middle
    // of the task with no new start line.
    g.tree->DisableBehavior(/*pause=*/true);
    rt.Step(1 / 60.f);
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(Labels(*g.tree), std::vector<std::string>{"walk"});
    g.tree->EnableBehavior();
    rt.Step(1 / 60.f);
    EXPECT_TRUE(Journal().empty());  // resumed, not restarted

    g.tree->SetEnabled(false);
    // The end line is there before any further step, so OnEnd runs inside SetEnabled.
    EXPECT_EQ(Journal(), std::vector<std::string>{"end:walk"});
    EXPECT_TRUE(g.tree->GetActiveTasks().empty());
    Journal().clear();
    g.tree->SetEnabled(true);
    rt.Step(1 / 60.f);
    // There is a start line but no awake line: switching the component off and on restarts the
    // tree with the tasks it already has.
    EXPECT_EQ(Journal(), std::vector<std::string>{"start:walk"});
    Journal().clear();
    g.tree->DisableBehavior();
    EXPECT_EQ(Journal(), std::vector<std::string>{"end:walk"});
    rt.Step(1 / 60.f);
    // Another frame adds nothing: the task is not ended twice, and a tree stopped from code does
    // not start again by itself.
    EXPECT_EQ(Journal(), std::vector<std::string>{"end:walk"});
}

TEST_F(BehaviorTreeTest, EachOwnerHasItsOwnTasksAwakenedOnce) {
    auto asset = TreeOf(Parent("Sequence", {Act("a", -1)}));
    Guard g1 = MakeGuard(asset), g2 = MakeGuard(asset);
    rt.Step(1 / 60.f);
    rt.Step(1 / 60.f);
    // Two frames and two owners give two lines, one for each owner and none for the second frame.
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "awake:a"), 2);
    // Separate task objects keep per-run state, such as the tick count, from being shared between
    // guards that use one asset.
    EXPECT_NE(g1.tree->GetActiveTasks()[0], g2.tree->GetActiveTasks()[0]);
    EXPECT_EQ(g1.tree->GetActiveTasks()[0]->Owner(), g1.tree);
    EXPECT_EQ(g1.tree->GetActiveTasks()[0]->GetSceneObject(), g1.object);
}

TEST_F(BehaviorTreeTest, BrokenTreeFilesNameTheFileAndTheField) {
    const json seen = json::array({{{"name", "Seen"}, {"type", "SharedBool"}}});
    struct Case {
        json root;
        json variables;
        const char* message;
    };
    // The expected texts give the path through the tree first, then the task type and field, as in
    // "root.children[0] > TestCheck.flag".
    const std::vector<Case> cases = {
        {{{"type", "Wander"}}, json::array(), "test.json: root.type: unknown task type 'Wander'"},
        {Parent("Sequence", {{{"type", "TestCheck"}, {"flag", "{Victim}"}}}), seen,
         "test.json: root.children[0] > TestCheck.flag: no variable 'Victim' in this tree"},
        {Parent("Sequence", {{{"type", "TestAction"}, {"counter", "{Seen}"}}}), seen,
         "test.json: root.children[0] > TestAction.counter: variable 'Seen' is a SharedBool, this "
         "field takes a SharedInt"},
        {Parent("Sequence", {{{"type", "TestAction"}, {"ticks", "{Seen}"}}}), seen,
         "test.json: root.children[0] > TestAction.ticks: only a shared field can be bound"},
        {{{"type", "TestAction"}, {"speed", 3}},
         json::array(),
         "test.json: root > TestAction.speed: no such field"},
        {{{"type", "Inverter"}},
         json::array(),
         "test.json: root.children: a Inverter takes exactly 1"},
        {Parent("Sequence", {}, "Sideways"), json::array(),
         "test.json: root > Sequence.abort: 'Sideways' is not one of"},
        {Parent("Parallel", {Act("a")}, "Self"), json::array(),
         "test.json: root.abort: a Parallel takes no conditional abort"},
        {Parent("TestAction", {Act("a")}), json::array(),
         "test.json: root.children: a TestAction has no children"},
        {Check(true), json::array({{{"name", "X"}, {"type", "SharedColour"}}}),
         "test.json: variables[0].type: unknown shared variable type 'SharedColour'"},
        {Check(true), json::array({{{"name", "X"}, {"type", "SharedInt"}, {"value", "many"}}}),
         "test.json: variables[0].value: expected an integer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            // The result is not needed, as the call must throw. ADD_FAILURE records the failure
            // without leaving the loop, so the remaining cases still run.
            TreeOf(c.root, c.variables);
            ADD_FAILURE() << "accepted";
        } catch (const AssetError& e) {
            // Only the beginning has to match, because a message may go on, for example with the
            // list of accepted abort names.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

TEST_F(BehaviorTreeTest, ABrokenFileLoadsAsNoneWithOneErrorLine) {
    LogCapture log;
    // FromJson throws on a bad tree, but loading through Resources turns the same kind of mistake
    // into a null result and one logged line.
    EXPECT_FALSE(Resources::Load<ExternalBehaviorTree>("Trees/Broken"));
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("Trees/Broken.json: root.children[1] > TestAction.label"),
              std::string::npos)
        << log.Errors()[0];
}
