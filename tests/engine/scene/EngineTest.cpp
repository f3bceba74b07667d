/*
 * Drives the engine frame by frame and checks which component hooks run, in what order and how
 * often. Small test components do the watching: a `Recorder` appends "label.hook" to the shared
 * list `gCalls`, and tests clear that list just before the stretch they judge. Others create, show
 * or destroy objects from inside a hook, where the engine has to put the effect off or fit it into
 * the running frame. Further tests cover copying, delayed calls by name, scene loading and the
 * state a load must not carry over. Physics advances in steps of 0.02 s, so the frame lengths
 * passed in decide how many steps show up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Invariants.h"
#include "engine/services/Log.h"

using namespace tovrel;

namespace {
// Shared by all recorders, so the order of entries across objects can be checked. The fixture
// empties it before each test.
std::vector<std::string> gCalls;

class Recorder : public Component {
    TOVREL_COMPONENT(Recorder)
public:
    // The label seen by `onCreate` on an active object, because that hook runs inside
    // `addComponent`, before the caller can set another.
    std::string label = "r";
    // Describing the label is what lets a copied object carry it over.
    void describe(Describer& d) override { d.field("label", label); }
    void onCreate() override { gCalls.push_back(label + ".create"); }
    void onStart() override { gCalls.push_back(label + ".start"); }
    void onPhysicsStep() override { gCalls.push_back(label + ".physics"); }
    void onFrame() override { gCalls.push_back(label + ".frame"); }
    void onAfterFrame() override { gCalls.push_back(label + ".after"); }
    void onDestroy() override { gCalls.push_back(label + ".destroy"); }
};

class Early : public Recorder {
    TOVREL_COMPONENT(Early)
public:
    // Lower values run earlier, so this component goes ahead of plain recorders however late it is
    // created.
    int order() const override { return -10; }
};

// Holds one reference of each kind a copy has to redirect: an object, a component and a list of
// objects, with a plain number beside them.
class Linker : public Component {
    TOVREL_COMPONENT(Linker)
public:
    Handle<Object> target;
    Handle<Recorder> recorder;
    std::vector<Handle<Object>> many;
    float speed = 1;
    void describe(Describer& d) override {
        d.field("target", target);
        d.field("recorder", recorder);
        d.field("many", many);
        d.field("speed", speed, range(0, 10));
    }
};

class Ticker : public Component {
    TOVREL_COMPONENT(Ticker)
public:
    std::vector<float> at;
    // Delayed calls look a method up by this registered name, not by its C++ name; a name that
    // isn't registered is reported.
    void describe(Describer& d) override { d.method("tick", this, &Ticker::tick); }
    // Keeps the engine's time at each call, from which the tests take both the number of calls and
    // their spacing.
    void tick() { at.push_back(engine().time().time()); }
};

struct EngineFixture : ::testing::Test {
    Engine engine;
    void SetUp() override {
        gCalls.clear();
        engine.resetScene("Test");
    }
    // The label is set after the component is attached, so on an active object the create entry
    // reads "r.create" and later ones carry the label.
    Recorder& add(const std::string& label, Object* parent = nullptr) {
        auto& c = engine.createObject(label, parent).addComponent<Recorder>();
        c.label = label;
        return c;
    }
};
}  // namespace

TEST_F(EngineFixture, HooksRunInFrameOrderAcrossFrames) {
    Recorder& a = add("a");
    // Creation happens when the component is attached; its label was set afterwards.
    EXPECT_EQ(gCalls, std::vector<std::string>{"r.create"});
    gCalls.clear();
    (void)a;
    engine.frame(0.02f);  // exactly one physics step
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a.start", "a.physics", "a.frame", "a.after"}));
    gCalls.clear();
    // The 0.01 s is kept for the next frame. The start hook isn't repeated.
    engine.frame(0.01f);  // no physics step this frame
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a.frame", "a.after"}));
    gCalls.clear();
    engine.frame(0.03f);  // 0.04 accumulated: two steps
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a.physics", "a.physics", "a.frame", "a.after"}));
}

TEST_F(EngineFixture, OrderValueRunsFirstThenCreationOrder) {
    add("first");
    add("second");
    auto& e = engine.createObject("early").addComponent<Early>();
    e.label = "early";
    gCalls.clear();
    // Too short for a physics step, so the list holds no physics entries. Each phase goes through
    // all components before the next phase begins, and the order value applies within each phase.
    engine.frame(0.001f);
    EXPECT_EQ(gCalls,
              (std::vector<std::string>{"early.start", "first.start", "second.start", "early.frame", "first.frame",
                                        "second.frame", "early.after", "first.after", "second.after"}));
}

TEST_F(EngineFixture, InactiveObjectsAreCreatedWhenFirstActivated) {
    Object& parent = engine.createObject("parent");
    parent.setActive(false);
    gCalls.clear();
    // Under an inactive parent, attaching doesn't run the create hook. The label is therefore in
    // place by the time it does run, and the entry reads "child.create".
    auto& c = engine.createObject("child", &parent).addComponent<Recorder>();
    c.label = "child";
    engine.frame(0.001f);
    EXPECT_TRUE(gCalls.empty());
    EXPECT_FALSE(c.object().activeInHierarchy());
    // Activation runs the create hook at once, without a frame; the start hook waits for the next
    // frame.
    parent.setActive(true);
    EXPECT_EQ(gCalls, std::vector<std::string>{"child.create"});
    engine.frame(0.001f);
    // The list wasn't cleared, so the create entry from the activation still leads it.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"child.create", "child.start", "child.frame", "child.after"}));
}

namespace {
// Shows an object from its set-up.
class Shower : public Component {
    TOVREL_COMPONENT(Shower)
public:
    Object* target = nullptr;
    // Needs `target` set before the first frame; it is used without a check.
    void onStart() override { target->setActive(true); }
};
}  // namespace

TEST_F(EngineFixture, AComponentWaitingOnAnInactiveObjectOrDisabledStartsAsSoonAsItCan) {
    // Created while active, hidden before its first frame: it waits, frame after frame.
    Recorder& waiting = add("waiting");
    waiting.object().setActive(false);
    Recorder& disabled = add("disabled");
    disabled.enabled = false;
    gCalls.clear();
    for (int i = 0; i < 3; ++i) engine.frame(0.001f);
    EXPECT_TRUE(gCalls.empty());

    // Shown by another component's set-up: it starts in the same frame, before the frame's hooks.
    engine.createObject("shower").addComponent<Shower>().target = &waiting.object();
    // The shower was created after the waiting object, so the engine has to notice a component
    // that becomes ready while start hooks are running.
    engine.frame(0.001f);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"waiting.start", "waiting.frame", "waiting.after"}));

    // Enabled by code between frames: it starts in the next one.
    gCalls.clear();
    disabled.enabled = true;
    engine.frame(0.001f);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"disabled.start", "waiting.frame", "disabled.frame", "waiting.after",
                                                "disabled.after"}));
}

namespace {
class Destroyer : public Component {
    TOVREL_COMPONENT(Destroyer)
public:
    Handle<Object> victim;
    bool victimSeenAlive = false;
    void onFrame() override {
        // The handle turns empty once the victim is gone, so later frames do nothing.
        if (victim) {
            engine().destroy(*victim);
            victimSeenAlive = static_cast<bool>(victim);  // deferred: still there in this phase
        }
    }
};
}  // namespace

TEST_F(EngineFixture, DestroyIsDeferredToPhaseEndAndEmptiesHandles) {
    // Created before the victim, so its frame hook runs first and the victim is already marked
    // when its own turn comes.
    auto& d = engine.createObject("d").addComponent<Destroyer>();
    Recorder& v = add("v");
    add("child", &v.object());
    Handle<Object> victim(&v.object());
    Handle<Recorder> comp(&v);
    d.victim = victim;
    gCalls.clear();
    engine.frame(0.001f);
    EXPECT_TRUE(d.victimSeenAlive);
    EXPECT_FALSE(victim);
    EXPECT_FALSE(comp);
    EXPECT_EQ(comp.get(), nullptr);
    // The victim got its start but no frame after it was destroyed; both destroy hooks ran.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"v.start", "child.start", "v.destroy", "child.destroy"}));
    // Only "d" is left: the child went with its parent.
    EXPECT_EQ(engine.scene().roots().size(), 1u);
}

TEST_F(EngineFixture, CopyRemapsReferencesInsideTheSubtree) {
    Object& outside = engine.createObject("outside");
    Object& tmpl = engine.createObject("template");
    Object& part = engine.createObject("part", &tmpl);
    auto& rec = part.addComponent<Recorder>();
    rec.label = "tmplRec";
    auto& link = tmpl.addComponent<Linker>();
    link.target = Handle<Object>(&part);
    link.recorder = Handle<Recorder>(&rec);
    // One reference leads outside the copied tree and one to its root, so both rules for
    // redirecting meet in a single list.
    link.many = {Handle<Object>(&outside), Handle<Object>(&tmpl)};
    link.speed = 7;
    tmpl.tag = "T";
    tmpl.layer = 5;

    gCalls.clear();
    Object& copy = engine.instantiate(tmpl, Vec3(1, 2, 3), quatFromEuler({0, 90, 0}));
    auto* clink = copy.getComponent<Linker>();
    ASSERT_NE(clink, nullptr);
    EXPECT_EQ(clink->speed, 7);
    EXPECT_EQ(copy.tag, "T");
    EXPECT_EQ(copy.layer, 5);
    Object* cpart = copy.find("part");
    ASSERT_NE(cpart, nullptr);
    EXPECT_NE(cpart, &part);
    // The copy must point at its own part; a link left on the template's part would tie the two
    // trees together.
    EXPECT_EQ(clink->target.get(), cpart);
    EXPECT_EQ(clink->recorder.get(), cpart->getComponent<Recorder>());
    EXPECT_EQ(cpart->getComponent<Recorder>()->label, "tmplRec");
    EXPECT_EQ(clink->many[0].get(), &outside);  // outside the subtree: unchanged
    EXPECT_EQ(clink->many[1].get(), &copy);
    EXPECT_NEAR(copy.transform().position().y, 2, 1e-6);
    // Created once, with its fields already copied.
    EXPECT_EQ(gCalls, std::vector<std::string>{"tmplRec.create"});
}

TEST_F(EngineFixture, DelayedCallsFollowTheTimeScaleAndCancel) {
    // How the expected counts come about: at scale 1, 120 frames are 2 s, with calls at 0.5, 0.75
    // and so on up to 2.0, which makes 7. At 0.05 the same frames are only 0.1 s of scaled time,
    // too little for the first call. 1000 frames at 0.05 are about 0.83 s, enough for the calls at
    // 0.5 and 0.75. At 0 time stands still.
    struct Case {
        float scale;
        int frames;
        size_t expected;
    };
    // Once at 0.5 s, then every 0.25 s: at 60 fps over 2 s of real time.
    for (Case c : {Case{1.0f, 120, 7}, Case{0.05f, 120, 0}, Case{0.0f, 120, 0}, Case{0.05f, 1000, 2}}) {
        engine.resetScene("Test");
        engine.time().reset();
        auto& t = engine.createObject("t").addComponent<Ticker>();
        engine.time().timeScale = c.scale;
        t.invokeRepeating("tick", 0.5f, 0.25f);
        for (int i = 0; i < c.frames; ++i) engine.frame(1.0f / 60.0f);
        EXPECT_EQ(t.at.size(), c.expected) << "scale " << c.scale << " frames " << c.frames;
        // Calls happen on frames, so a gap can be off by up to one frame; the extra 1e-4 is for
        // rounding.
        for (size_t i = 1; i < t.at.size(); ++i) EXPECT_NEAR(t.at[i] - t.at[i - 1], 0.25f, 1.0f / 60.0f + 1e-4f);
        t.cancelInvoke();
        size_t before = t.at.size();
        // At normal speed 60 frames make one second, long enough for about four more calls if the
        // cancel had missed one.
        engine.time().timeScale = 1;
        for (int i = 0; i < 60; ++i) engine.frame(1.0f / 60.0f);
        EXPECT_EQ(t.at.size(), before);
    }
}

TEST_F(EngineFixture, DelayedCallOfDestroyedComponentIsDropped) {
    auto& t = engine.createObject("t").addComponent<Ticker>();
    t.invoke("tick", 0.1f);
    EXPECT_EQ(engine.time().pendingCalls(), 1u);
    engine.destroy(t.object());
    // Twenty frames are a third of a second, well past the 0.1 s at which the call was due.
    for (int i = 0; i < 20; ++i) engine.frame(1.0f / 60.0f);
    EXPECT_EQ(engine.time().pendingCalls(), 0u);
}

TEST_F(EngineFixture, AMisspeltDelayedCallIsReportedWhenScheduledAndNeverScheduled) {
    auto& t = engine.createObject("t").addComponent<Ticker>();
    std::vector<std::string> reported;
    // Collects the messages so the test can go on and inspect them. The handler refers to a local
    // list, so it is taken off again before that list goes out of scope.
    setInvariantHandler([&](const std::string& m) { reported.push_back(m); });
    t.invoke("tock", 0.1f);
    t.invokeRepeating("tikc", 0, 0.1f);
    t.invoke("tick", 0.1f);
    setInvariantHandler({});
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_NE(reported[0].find("tock"), std::string::npos) << reported[0];
    EXPECT_NE(reported[0].find("Ticker"), std::string::npos) << reported[0];
    EXPECT_NE(reported[1].find("tikc"), std::string::npos) << reported[1];
    // Only the correctly spelt call is waiting.
    EXPECT_EQ(engine.time().pendingCalls(), 1u);
    for (int i = 0; i < 20; ++i) engine.frame(1.0f / 60.0f);
    EXPECT_EQ(t.at.size(), 1u);
}

#ifdef NDEBUG
TEST_F(EngineFixture, AReleaseBuildLogsAMisspeltDelayedCallOnceAndCarriesOn) {
    auto& t = engine.createObject("t").addComponent<Ticker>();
    log::setStderr(false);
    log::startCapture();
    t.invoke("tock", 0.1f);
    // Runs past the moment the call would have been due. A single line in the log then means that
    // the report came from scheduling and nothing was added later.
    for (int i = 0; i < 20; ++i) engine.frame(1.0f / 60.0f);
    const auto lines = log::stopCapture();
    log::setStderr(true);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("tock"), std::string::npos) << lines[0];
}
#else
// Only debug builds check these; release builds compile the checks away.
class SpawnsWhenDestroyed : public Component {
    TOVREL_COMPONENT(SpawnsWhenDestroyed)
public:
    // Adds a child to the very object being destroyed, which changes the tree in the middle of its
    // removal.
    void onDestroy() override { engine().createObject("late", &object()); }
};

class DestroysTwice : public Component {
    TOVREL_COMPONENT(DestroysTwice)
public:
    Handle<Object> target;
    void onFrame() override {
        if (!target) return;
        // The reference stays good for both calls because the object is removed only after the
        // hook has returned.
        Object& t = *target;
        engine().destroy(t);
        engine().destroy(t);  // still there: destroys wait for the end of the phase
    }
};

TEST_F(EngineFixture, DebugBuildsReportEmptyHandlesDoubleDestroysAndTreeEditsInOnDestroy) {
    std::vector<std::string> reported;
    setInvariantHandler([&](const std::string& m) { reported.push_back(m); });
    Object& o = engine.createObject("o");
    Handle<Object> h(o);
    engine.createObject("twice").addComponent<DestroysTwice>().target = h;
    engine.frame(1.0f / 60.0f);
    ASSERT_FALSE(h);
    (void)h.operator->();
    engine.createObject("spawner").addComponent<SpawnsWhenDestroyed>();
    // No frame runs before the handler is taken off, so the third report shows that a destroy
    // asked for between frames runs its hooks at once.
    engine.destroy(*engine.findRoot("spawner"));
    setInvariantHandler({});
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_NE(reported[0].find("destroyed twice"), std::string::npos) << reported[0];
    EXPECT_NE(reported[1].find("empty handle"), std::string::npos) << reported[1];
    EXPECT_NE(reported[2].find("onDestroy"), std::string::npos) << reported[2];
}
#endif

TEST_F(EngineFixture, SceneLoadReplacesAtFrameEndAndKeepsPersistentObjects) {
    engine.scenes().add("A", [](Engine& e, Scene&) { e.createObject("inA").addComponent<Recorder>().label = "A"; });
    engine.scenes().add("B", [](Engine& e, Scene&) { e.createObject("inB").tag = "InB"; });
    // Fails halfway, with one object already made, to show that a failed build leaves nothing
    // behind.
    engine.scenes().add("Broken", [](Engine& e, Scene&) {
        e.createObject("half");
        throw SceneLoadError("bad field");
    });
    ASSERT_TRUE(engine.loadSceneNow("A"));
    Object& music = engine.createObject("music");
    music.tag = "IN_GAME_MUSIC";
    engine.dontDestroyOnLoad(music);
    Handle<Object> inA(engine.findRoot("inA"));
    ASSERT_TRUE(inA);

    // Only queues the load; the scene is exchanged at the end of the next frame.
    EXPECT_TRUE(engine.loadScene("B"));
    EXPECT_TRUE(inA);  // not before the frame ends
    engine.frame(0.01f);
    EXPECT_FALSE(inA);
    EXPECT_EQ(engine.activeSceneName(), "B");
    EXPECT_NE(engine.findWithTag("InB"), nullptr);
    EXPECT_EQ(engine.findWithTag("IN_GAME_MUSIC"), &music);
    EXPECT_TRUE(music.persistent());

    tovrel::log::setStderr(false);
    tovrel::log::startCapture();
    // The builder's exception turns into a false result and a log line, and the scene that was
    // active stays.
    EXPECT_FALSE(engine.loadSceneNow("Broken"));
    EXPECT_FALSE(engine.loadScene("Nope"));
    auto lines = log::stopCapture();
    tovrel::log::setStderr(true);
    EXPECT_EQ(engine.activeSceneName(), "B");
    EXPECT_EQ(engine.findRoot("half"), nullptr);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("bad field"), std::string::npos);
    EXPECT_FALSE(engine.canLoadScene("Nope"));
    // This asks only whether the name is registered, not whether the build would succeed.
    EXPECT_TRUE(engine.canLoadScene("Broken"));

    // The pending name handed straight back: the slot is cleared before the build reads it.
    ASSERT_TRUE(engine.loadScene("A"));
    ASSERT_TRUE(engine.loadSceneNow(engine.pendingSceneLoad()));
    EXPECT_EQ(engine.activeSceneName(), "A");
    // Nothing may stay queued, or the next frame would load the scene a second time.
    EXPECT_EQ(engine.pendingSceneLoad(), "");
    EXPECT_NE(engine.findRoot("inA"), nullptr);
}

// A level played after another must step its physics as it does when it is the first scene: the
// stored runs are found that way. A frame of 1/60 s leaves 1/60 s short of a 0.02 s step behind.
TEST_F(EngineFixture, ASceneLoadedAfterAnotherStepsItsPhysicsAsAFreshEngineDoes) {
    // Plays "A" for the given number of frames, then counts the physics steps "B" gets in each of
    // its first six frames.
    auto physicsStepsPerFrame = [](Engine& e, int playedBefore) {
        e.scenes().add("A", [](Engine& en, Scene&) { en.createObject("a").addComponent<Recorder>().label = "A"; });
        e.scenes().add("B", [](Engine& en, Scene&) { en.createObject("b").addComponent<Recorder>().label = "B"; });
        EXPECT_TRUE(e.loadSceneNow("A"));
        for (int f = 0; f < playedBefore; ++f) e.frame(1.0f / 60.0f);
        EXPECT_TRUE(e.loadSceneNow("B"));
        std::vector<int> steps;
        for (int f = 0; f < 6; ++f) {
            gCalls.clear();
            e.frame(1.0f / 60.0f);
            steps.push_back(static_cast<int>(std::count(gCalls.begin(), gCalls.end(), "B.physics")));
        }
        return steps;
    };
    const auto fresh = physicsStepsPerFrame(engine, 0);
    // The first frame brings 0.0167 s, short of a step. The second makes 0.0333 s: one step, with
    // 0.0133 s left. The following frames each reach 0.02 s once, and six frames make 0.1 s, which
    // is five steps.
    EXPECT_EQ(fresh, (std::vector<int>{0, 1, 1, 1, 1, 1}));
    // One, two and five frames leave different remainders: about 0.0167, 0.0133 and 0.0033 s. Any
    // of them carried over would bring "B" to 0.02 s in its first frame and give a step where a
    // fresh engine has none.
    for (int before : {1, 2, 5}) {
        Engine other;
        EXPECT_EQ(physicsStepsPerFrame(other, before), fresh) << before << " frames of the scene before";
    }
}

// A level ends slowed down (or is left paused); the next one must not take its first frame at
// that speed.
TEST_F(EngineFixture, ASceneLoadedFromASlowedOrPausedOneStartsAtNormalSpeed) {
    for (float left : {0.05f, 0.0f}) {
        Engine e;
        e.scenes().add("A", [](Engine& en, Scene&) { en.createObject("a").addComponent<Recorder>().label = "A"; });
        e.scenes().add("B", [](Engine& en, Scene&) { en.createObject("b").addComponent<Recorder>().label = "B"; });
        ASSERT_TRUE(e.loadSceneNow("A"));
        for (int f = 0; f < 3; ++f) e.frame(1.0f / 60.0f);
        e.time().timeScale = left;
        ASSERT_TRUE(e.loadSceneNow("B"));
        EXPECT_EQ(e.time().timeScale, 1.0f) << "left at " << left;
        std::vector<int> steps;
        for (int f = 0; f < 4; ++f) {
            gCalls.clear();
            e.frame(1.0f / 60.0f);
            steps.push_back(static_cast<int>(std::count(gCalls.begin(), gCalls.end(), "B.physics")));
        }
        // The same pattern as at full speed. At a scale of 0.05 four frames would add up to about
        // 0.003 s and give no step at all.
        EXPECT_EQ(steps, (std::vector<int>{0, 1, 1, 1})) << "left at " << left;
    }
}

namespace {
class Spawner : public Component {
    TOVREL_COMPONENT(Spawner)
public:
    void onStart() override {
        auto& r = engine().createObject("spawned").addComponent<Recorder>();
        r.label = "spawned";
    }
};
}  // namespace

// The start hook of "s" creates the recorder after the frame has begun, yet its own start must
// still come in this frame, ahead of its frame hook. The create entry reads "r.create" because the
// label is set afterwards.
TEST_F(EngineFixture, ComponentsCreatedInSetUpStartBeforeTheirFirstFrame) {
    engine.createObject("s").addComponent<Spawner>();
    gCalls.clear();
    engine.frame(0.001f);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"r.create", "spawned.start", "spawned.frame", "spawned.after"}));
}

TEST(ComponentRegistryTest, CreatesByName) {
    ComponentRegistry reg;
    reg.add<Recorder>();
    EXPECT_TRUE(reg.has("Recorder"));
    EXPECT_NE(reg.create("Recorder"), nullptr);
    // An unknown name gives null, not an exception.
    EXPECT_EQ(reg.create("Nope"), nullptr);
}

namespace {
class SelfDestroyer : public Component {
    TOVREL_COMPONENT(SelfDestroyer)
public:
    void onCreate() override { engine().destroy(object()); }
};
}  // namespace

// The builder goes on adding a component and a child to the object after attaching the one that
// destroys it, so the object has to outlast the builder. By the time `loadSceneNow` returns it
// must be gone, without a frame in between.
TEST_F(EngineFixture, DestroyingItsOwnObjectFromCreationDuringALoadIsSafe) {
    engine.scenes().add("S", [](Engine& e, Scene&) {
        Object& o = e.createObject("doomed");
        o.addComponent<SelfDestroyer>();
        o.addComponent<Recorder>().label = "later";
        e.createObject("child", &o).addComponent<Recorder>().label = "child";
        e.createObject("kept").addComponent<Recorder>().label = "kept";
    });
    gCalls.clear();
    ASSERT_TRUE(engine.loadSceneNow("S"));
    EXPECT_EQ(engine.findRoot("doomed"), nullptr);
    ASSERT_NE(engine.findRoot("kept"), nullptr);
    // Those created before the destroy was applied also get their destroy hook.
    engine.frame(0.001f);
    // Counts single entries instead of comparing the whole list, so the create and destroy hooks
    // of the doomed objects don't matter here.
    EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "kept.start"), 1);
    EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "later.start"), 0);
}

namespace {
class Rescheduler : public Component {
    TOVREL_COMPONENT(Rescheduler)
public:
    int runs = 0;
    void describe(Describer& d) override { d.method("again", this, &Rescheduler::again); }
    void again() {
        ++runs;
        // Due immediately, while the engine is still working through the calls of this frame.
        invoke("again", 0);
    }
};
}  // namespace

// A call scheduled while calls are running has to wait for the next frame. If it ran in the same
// pass, the chain would never end and the first frame would not return.
TEST_F(EngineFixture, ACallThatReschedulesItselfAtOnceRunsOncePerFrame) {
    auto& r = engine.createObject("r").addComponent<Rescheduler>();
    r.invoke("again", 0);
    for (int i = 0; i < 5; ++i) engine.frame(1.0f / 60.0f);
    EXPECT_EQ(r.runs, 5);
}
