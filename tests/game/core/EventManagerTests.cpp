/*
 * Checks the named event bus and the two components that use it, EventHandler and
 * EventManagerInvokeEvent. The Bus fixture holds a runtime, a bus in its scene and one journal to
 * which the listeners append, so comparing the journal with a list checks who ran, with what value
 * and in what order. Plain listeners are an object and a method, typed ones take a converted
 * payload, and the two kinds treat duplicates differently. Destruction and delays need frames to
 * pass, so those tests step the runtime before they look at the result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "game/core/EventHandler.h"
#include "game/core/EventManager.h"
#include "game/core/EventManagerInvokeEvent.h"

using namespace engine;
using namespace game;

namespace {

// Records the calls of its listeners in one shared journal.
class Listener : public Behaviour {
public:
    std::string name;
    // Must be set before the first event arrives, since both methods write through it unchecked;
    // Make points it at the fixture's journal.
    std::vector<std::string>* journal = nullptr;
    void Heard() { journal->push_back(name); }
    void HeardInt(int v) { journal->push_back(name + "=" + std::to_string(v)); }
};

struct Bus : ::testing::Test {
    // Declared first because members are initialised in order, and the bus below is created in
    // this runtime's scene.
    Runtime rt;
    EventManager* bus = SceneObject::Create("bus")->AddComponent<EventManager>();
    std::vector<std::string> journal;
    // Puts each listener on a scene object of its own, so a test can destroy one and leave the
    // others.
    Listener* Make(const std::string& name) {
        auto* l = SceneObject::Create(name)->AddComponent<Listener>();
        l->name = name;
        l->journal = &journal;
        return l;
    }
};

}  // namespace

TEST_F(Bus, InstanceFindsAgainAfterTheFoundOneIsDestroyed) {
    // Looks the bus up once before it is destroyed, so an instance that merely kept the old
    // pointer would fail the second check.
    EXPECT_EQ(EventManager::Instance(), bus);
    Destroy(bus->GetSceneObject());
    auto* newer = SceneObject::Create("bus2")->AddComponent<EventManager>();
    rt.Step(0.1f);
    EXPECT_EQ(EventManager::Instance(), newer);
}

TEST_F(Bus, ListenersRunInRegistrationOrderOnEveryRaise) {
    auto *a = Make("A"), *b = Make("B"), *c = Make("C");
    for (Listener* l : {a, b, c}) bus->AddListener("OnWin", {l, &Listener::Heard});
    bus->InvokeEvent("OnWin");
    bus->InvokeEvent("OnWin");
    EXPECT_EQ(journal, (std::vector<std::string>{"A", "B", "C", "A", "B", "C"}));
    bus->InvokeEvent("Nobody");  // not an error
}

TEST_F(Bus, ChangesDuringADispatchCountFromTheNextRaise) {
    auto *a = Make("A"), *b = Make("B"), *late = Make("late");
    // Edits the list while it is being raised. The first raise keeps to the list it began with,
    // self, A, B, so A runs though just removed and `late` does not. Afterwards the list is self,
    // B, late.
    bus->AddListener("OnWin", Delegate<void()>([&] {
                         journal.push_back("self");
                         bus->RemoveListener("OnWin", {a, &Listener::Heard});
                         bus->AddListener("OnWin", {late, &Listener::Heard});
                     }));
    bus->AddListener("OnWin", {a, &Listener::Heard});
    bus->AddListener("OnWin", {b, &Listener::Heard});
    bus->InvokeEvent("OnWin");
    EXPECT_EQ(journal, (std::vector<std::string>{"self", "A", "B"}));
    journal.clear();
    // Now the lambda removes A a second time: that fails in the listener and ends the dispatch
    // right there, before `late` and B.
    EXPECT_THROW(bus->InvokeEvent("OnWin"), ListenerNotFoundError);
    EXPECT_EQ(journal, (std::vector<std::string>{"self"}));
}

TEST_F(Bus, ADuplicatePlainListenerFailsAndKeepsTheFirst) {
    auto* a = Make("A");
    bus->AddListener("OnFail", {a, &Listener::Heard});
    // The same object with the same method counts as a duplicate. The failed add leaves the list
    // as it was, so the raise below reaches A once.
    EXPECT_THROW(bus->AddListener("OnFail", {a, &Listener::Heard}), DuplicateListenerError);
    bus->InvokeEvent("OnFail");
    EXPECT_EQ(journal, (std::vector<std::string>{"A"}));
}

TEST_F(Bus, RemovingEveryListenerKeepsTheNameKnown) {
    auto* a = Make("A");
    bus->AddListener("OnWin", {a, &Listener::Heard});
    bus->RemoveListener("OnWin", {a, &Listener::Heard});
    bus->InvokeEvent("OnWin");
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(bus->IsKnown("OnWin"));
    // The name is still known, so removing an absent listener from it is an error. For a name that
    // was never registered, the same call on the next line is quietly ignored.
    EXPECT_THROW(bus->RemoveListener("OnWin", {a, &Listener::Heard}), ListenerNotFoundError);
    EXPECT_NO_THROW(bus->RemoveListener("NeverRegistered", {a, &Listener::Heard}));
}

TEST_F(Bus, TypedListenersRegisterOncePerCallAndRemoversTakeOneOff) {
    auto* a = Make("A");
    // Unlike plain listeners, the same pair may be registered twice here. Each call returns a
    // remover for its own registration; the second one is discarded, so that listener stays.
    auto first = bus->AddListener<int>("OnLivesCountChanged", a, &Listener::HeardInt);
    bus->AddListener<int>("OnLivesCountChanged", a, &Listener::HeardInt);
    bus->InvokeEvent("OnLivesCountChanged", 3);
    EXPECT_EQ(journal, (std::vector<std::string>{"A=3", "A=3"}));
    journal.clear();
    // Takes off one of the two registrations. The repeated call must not take the other, which is
    // why 2 is heard exactly once below.
    first();
    first();  // a second call does nothing
    bus->InvokeEvent("OnLivesCountChanged", 2);
    EXPECT_EQ(journal, (std::vector<std::string>{"A=2"}));
}

TEST_F(Bus, AnIntListenerWithoutPayloadFailsAfterEarlierListenersRan) {
    auto* a = Make("A");
    bus->AddListener("OnLivesCountChanged", {a, &Listener::Heard});
    bus->AddListener<int>("OnLivesCountChanged", a, &Listener::HeardInt);
    auto* b = Make("B");
    bus->AddListener("OnLivesCountChanged", {b, &Listener::Heard});
    // The order is A, the int listener, B. A needs no payload and runs, the empty payload cannot
    // become an int, and the error leaves the raise before B is reached.
    EXPECT_THROW(bus->InvokeEvent("OnLivesCountChanged"), InvalidPayloadCastError);
    EXPECT_EQ(journal, (std::vector<std::string>{"A"}));
}

TEST(EventPayload, ConvertResultFollowsTheValueConversions) {
    using P = EventManager::Payload;
    EXPECT_EQ(EventManager::ConvertResult<int>(P(7)), 7);
    // Text and numbers convert both ways: "42" gives 42, and further down 5 gives "5".
    EXPECT_EQ(EventManager::ConvertResult<int>(P(std::string("42"))), 42);
    EXPECT_EQ(EventManager::ConvertResult<float>(P(3)), 3.f);
    EXPECT_EQ(EventManager::ConvertResult<std::string>(P(5)), "5");
    // An empty payload becomes null when a pointer is asked for, but an int has no such value, so
    // the same payload throws below.
    EXPECT_EQ(EventManager::ConvertResult<Listener*>(P()), nullptr);
    EXPECT_THROW(EventManager::ConvertResult<int>(P(std::string("many"))), InvalidPayloadCastError);
    EXPECT_THROW(EventManager::ConvertResult<int>(P()), InvalidPayloadCastError);
    struct Pair {
        int a;
    };
    // There is no way from an int to this struct, and the call fails rather than returning a
    // default one.
    EXPECT_THROW(EventManager::ConvertResult<Pair>(P(1)), InvalidPayloadCastError);
}

TEST_F(Bus, ADestroyedListenerIsNeverCalled) {
    auto* a = Make("A");
    auto* b = Make("B");
    bus->AddListener("OnWin", {a, &Listener::Heard});
    bus->AddListener<int>("OnWin", b, &Listener::HeardInt);
    Destroy(a->GetSceneObject());
    Destroy(b->GetSceneObject());
    rt.Step(0.1f);
    // The payload is an int so that a failed conversion cannot be what keeps B silent.
    bus->InvokeEvent("OnWin", 1);
    EXPECT_TRUE(journal.empty());
    // A new listener may even reuse the old one's memory: it registers afresh.
    auto* c = Make("C");
    EXPECT_NO_THROW(bus->AddListener("OnWin", {c, &Listener::Heard}));
    bus->InvokeEvent("OnWin", 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"C"}));
}

TEST_F(Bus, DelayedHandlersRunOncePerRaiseAfterTheirDelay) {
    auto* o = SceneObject::Create("handler");
    auto* target = o->AddComponent<Listener>();
    target->name = "react";
    target->journal = &journal;
    auto* handler = o->AddComponent<EventHandler>();  // awakened with no events yet
    handler->events = {"OnWin"};
    handler->useDelay = true;
    handler->delayTime = 2;
    handler->action.AddListener(Delegate<void()>([&] {
        journal.push_back("at " + std::to_string(Time::TimeSinceStart()));
    }));
    // The handler woke with an empty list and so registered nothing; it is added by hand.
    bus->AddListener("OnWin", {handler, &EventHandler::OnInvoke});
    // A quarter second is exact in binary, so frame times land on 1.0 and 2.0 without drift. The
    // 24 frames cover 6 seconds, enough for an unwanted extra run to show up.
    const float dt = 0.25f;
    // The second raise comes while the first delay is still running. Both must finish on their
    // own: 1 + 2 = 3 and 2 + 2 = 4.
    std::vector<double> raises = {1.0, 2.0};
    for (int frame = 1; frame <= 24; ++frame) {
        rt.Step(dt);
        double now = Time::TimeSinceStart();
        for (double r : raises)
            if (std::abs(now - r) < 1e-6) bus->InvokeEvent("OnWin");
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"at 3.000000", "at 4.000000"}));
}

TEST_F(Bus, HandlerRegistrationStopsAtARepeatedName) {
    auto o = SceneObject::CreateDetached("h");
    auto* handler = o->AddComponent<EventHandler>();
    handler->events = {"A", "B", "A", "C"};
    LogCapture log;
    // Adoption wakes the handler, which registers A and B, fails on the second A and never gets to
    // C. The failure is logged as one error and does not escape from Adopt.
    rt.GetScene().Adopt(std::move(o));
    EXPECT_EQ(bus->ListenerCount("A"), 1u);
    EXPECT_EQ(bus->ListenerCount("B"), 1u);
    EXPECT_EQ(bus->ListenerCount("C"), 0u);
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(Bus, InvokeEventsRaisesTheListInOrder) {
    auto* inv = SceneObject::Create("inv")->AddComponent<EventManagerInvokeEvent>();
    // The two names have separate listeners, so the order in the journal comes from this list.
    inv->events = {"OnWin", "OnFail"};
    bus->AddListener("OnWin", Delegate<void()>([&] { journal.push_back("win"); }));
    bus->AddListener("OnFail", Delegate<void()>([&] { journal.push_back("fail"); }));
    inv->InvokeEvents();
    EXPECT_EQ(journal, (std::vector<std::string>{"win", "fail"}));
}
