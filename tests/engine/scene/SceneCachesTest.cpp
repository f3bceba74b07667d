// What the engine remembers between frames (systems by type, components by type, the hooks a type
// overrides, active-in-hierarchy, world matrices) must give the answer a fresh look-up would.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Engine.h"

using namespace tovrel;

namespace {
// Hooks append here in the order the engine calls them, so the order itself can be compared. It is
// shared by the whole process and must be cleared before a test drives a frame.
std::vector<std::string> gCalls;

class FrameOnly : public Component {
    TOVREL_COMPONENT(FrameOnly)
public:
    void onFrame() override { gCalls.push_back("frameOnly.frame"); }
};

class StepsBase : public Component {
    TOVREL_COMPONENT(StepsBase)
public:
    // The name is asked for at run time, so a StepsDerived running this inherited body logs
    // "StepsDerived.physics".
    void onPhysicsStep() override { gCalls.push_back(std::string(typeName()) + ".physics"); }
};

// Overrides nothing itself: the base's hook still counts.
class StepsDerived : public StepsBase {
    TOVREL_COMPONENT(StepsDerived)
};

// No TOVREL_COMPONENT of its own: it reports the base's name but must get its own hook.
class UndeclaredSubclass : public FrameOnly {
public:
    void onAfterFrame() override { gCalls.push_back("undeclared.after"); }
};

class Silent : public Component {
    TOVREL_COMPONENT(Silent)
};

// Not a Component, so a look-up by this type has to cross from a component to its other base.
struct Listener {
    virtual ~Listener() = default;
    virtual int id() const = 0;
};

// The Listener part sits after the Component part, so finding it moves the pointer.
class Both : public Component, public Listener {
    TOVREL_COMPONENT(Both)
public:
    int id() const override { return 7; }
};

struct First : EngineSystem {};
struct Second : EngineSystem {};
struct Interface : EngineSystem {};
struct Impl : Interface {};

// The reference answer, with nothing remembered: one inactive flag between the object and its root
// is enough for false. With top off and mid and leaf on, leaf gives false.
bool activeByWalk(const Object& o) {
    for (const Object* p = &o; p; p = p->parent())
        if (!p->activeSelf()) return false;
    return true;
}

// Visits the parent before its children and walks the live child list, so fn must not add or
// remove children.
void forEach(Object& o, const std::function<void(Object&)>& fn) {
    fn(o);
    for (auto& c : o.children()) forEach(*c, fn);
}

// The reference matrix, rebuilt from the root down. Scale applies first, then rotation, then
// translation, then the parent's matrix. The caller compares bytes, so the grouping of the
// products matters too: float multiplication is not associative.
Mat4 matrixByHand(const Object& o) {
    const Transform& t = o.transform();
    Mat4 local = glm::translate(Mat4(1), t.localPosition) * glm::mat4_cast(t.localRotation) *
                 glm::scale(Mat4(1), t.localScale);
    return o.parent() ? matrixByHand(*o.parent()) * local : local;
}

// top/mid/leaf and a second root, other; each test edits it step by step.
struct SceneCachesTree : ::testing::Test {
    Engine e;
    // A member only so that the reset runs between building the engine and creating the objects:
    // initialisers run in declaration order, and the comma expression yields true.
    bool sceneReset = (e.resetScene("T"), true);
    Object& top = e.createObject("top");
    Object& mid = e.createObject("mid", &top);
    Object& leaf = e.createObject("leaf", &mid);
    Object& other = e.createObject("other");

    using Steps = std::vector<std::pair<std::string, std::function<void()>>>;
    // Steps build on each other and are not undone. Since check also reads the remembered values,
    // each step starts with them filled in, and an edit that fails to refresh them shows up under
    // that step's name.
    void eachStep(const Steps& steps, const std::function<void()>& check) {
        for (const auto& [what, step] : steps) {
            SCOPED_TRACE(what);
            step();
            check();
        }
    }
};
}  // namespace

TEST(SceneCachesTest, SystemsAreFoundByTypeAndAliasPerEngine) {
    Engine a;
    a.addSystem(std::make_unique<First>());
    Impl& impl = a.addSystem(std::make_unique<Impl>());
    // One object answers to both types, so both look-ups below must give the same pointer.
    a.aliasSystem<Interface>(impl);
    EXPECT_NE(a.system<First>(), nullptr);
    EXPECT_EQ(a.system<Second>(), nullptr);
    EXPECT_EQ(a.system<Interface>(), &impl);
    EXPECT_EQ(a.system<Impl>(), &impl);

    // Both engines are alive here. An answer remembered by type alone, not by engine, would leak
    // First from a into b.
    Engine b;
    EXPECT_EQ(b.system<First>(), nullptr);
    EXPECT_EQ(b.system<Interface>(), nullptr);
    Second& second = b.addSystem(std::make_unique<Second>());
    EXPECT_EQ(b.system<Second>(), &second);
    // a was asked for Second before b gained one, and its answer must stay null.
    EXPECT_EQ(a.system<Second>(), nullptr);
}

TEST(SceneCachesTest, ComponentsAreFoundByTheirOwnTypeBasesAndOtherInterfaces) {
    Engine e;
    e.resetScene("T");
    Object& o = e.createObject("o");
    auto& silent = o.addComponent<Silent>();
    // Added before the plain StepsBase on purpose: a look-up by the base type must pick this one,
    // the earlier of two matches.
    auto& derived = o.addComponent<StepsDerived>();
    auto& base = o.addComponent<StepsBase>();
    auto& both = o.addComponent<Both>();
    // Twice: the first answer is worked out, the second remembered.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(o.getComponent<Silent>(), &silent);
        EXPECT_EQ(o.getComponent<StepsBase>(), &derived);  // the first in order that is one
        EXPECT_EQ(o.getComponent<StepsDerived>(), &derived);
        EXPECT_EQ(o.getComponents<StepsBase>(), (std::vector<StepsBase*>{&derived, &base}));
        EXPECT_EQ(o.getComponent<FrameOnly>(), nullptr);
        Listener* l = o.getComponent<Listener>();
        // The cast gives the shifted address of the Listener part. Stops the test on a mismatch,
        // as the next line calls through l.
        ASSERT_EQ(l, static_cast<Listener*>(&both));
        EXPECT_EQ(l->id(), 7);
        // Every component matches this type, so the first one added wins.
        EXPECT_EQ(o.getComponent<Component>(), &silent);
    }
    // The loop has just filled the remembered answers, and no frame runs in between: the very next
    // look-up must already pass over derived and reach base.
    e.destroy(derived);
    EXPECT_EQ(o.getComponent<StepsBase>(), &base);
    EXPECT_EQ(o.getComponent<StepsDerived>(), nullptr);
}

TEST(SceneCachesTest, OnlyTheHooksATypeOverridesAreCalled) {
    EXPECT_EQ(FrameOnly().implementedHooks(), Component::kFrameHook);
    EXPECT_EQ(StepsDerived().implementedHooks(), Component::kPhysicsStepHook);
    EXPECT_EQ(Silent().implementedHooks(), 0u);
    // With no declaration of its own the type reports all frame hooks, not just the two it has, so
    // onAfterFrame cannot be missed.
    EXPECT_EQ(UndeclaredSubclass().implementedHooks(), Component::kAllFrameHooks);

    gCalls.clear();
    Engine e;
    e.resetScene("T");
    e.createObject("a").addComponent<FrameOnly>();
    e.createObject("b").addComponent<StepsDerived>();
    e.createObject("c").addComponent<UndeclaredSubclass>();
    e.createObject("d").addComponent<Silent>();
    // Equal to the frame's length, so exactly one physics step falls into the frame and
    // StepsDerived logs once.
    e.time().physicsStep = 1.0f / 60;
    e.frame(1.0f / 60);
    // Hooks run phase by phase across objects, not object by object: physics, then onFrame, then
    // onAfterFrame. The second "frameOnly.frame" comes from c, through the hook it inherits.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"StepsDerived.physics", "frameOnly.frame", "frameOnly.frame",
                                                "undeclared.after"}));
    // Silent is counted too, though it has no hook to call.
    EXPECT_EQ(e.dispatchList().size(), 4u);
}

TEST_F(SceneCachesTree, ActiveInHierarchyFollowsEveryFlagAndParentChange) {
    auto& comp = leaf.addComponent<Silent>();
    // Filled by the copy step and used by the one after it, so those two must keep their order.
    Object* copy = nullptr;
    const Steps steps = {
        {"deactivate the root", [&] { top.setActive(false); }},
        {"an object made under an inactive one", [&] { e.createObject("e", &leaf); }},
        {"move the middle to an active root", [&] { mid.setParent(&other); }},
        {"deactivate the middle", [&] { mid.setActive(false); }},
        {"copy an inactive subtree", [&] { copy = &e.instantiate(mid); }},
        {"activate the copy", [&] { copy->setActive(true); }},
        {"move a leaf out to the scene root", [&] { leaf.setParent(nullptr); }},
        {"move it under the inactive root", [&] { leaf.setParent(&top); }},
        {"activate everything", [&] {
             top.setActive(true);
             mid.setActive(true);
         }},
    };
    eachStep(steps, [&] {
        // Starts from the scene's roots rather than the fixture's members, so objects created by
        // the steps are checked as well.
        for (auto& root : e.scene().roots())
            forEach(*root, [](Object& o) { EXPECT_EQ(o.activeInHierarchy(), activeByWalk(o)) << o.path(); });
        EXPECT_EQ(comp.isActiveAndEnabled(), activeByWalk(leaf));
    });
    // Stated without the walk: leaf ends under top, and both are switched on.
    EXPECT_TRUE(leaf.activeInHierarchy());
}

TEST_F(SceneCachesTree, TheWorldMatrixFollowsEveryChangeAboveAndBelow) {
    other.transform().localPosition = {0, 5, 0};
    leaf.transform().localPosition = {1, 0, 0};
    // Several steps write straight into a field, even a single coordinate, with no setter to
    // announce the change. After "the top moves" leaf must be at x = 3 + 0 + 1 = 4, and the next
    // step lifts it to y = 2. Once leaf is a root, moving mid must leave it alone.
    const Steps steps = {
        {"nothing changed", [] {}},
        {"the top moves", [&] { top.transform().localPosition = {3, 0, 0}; }},
        {"one coordinate of the middle", [&] { mid.transform().localPosition.y = 2; }},
        {"the top turns", [&] { top.transform().setEulerAngles({0, 90, 0}); }},
        {"the middle scales", [&] { mid.transform().localScale = {2, 1, 1}; }},
        {"the leaf turns itself", [&] { leaf.transform().rotate(kUp, 30); }},
        {"zero changes sign", [&] { leaf.transform().localPosition.z = -0.0f; }},
        {"the middle moves to another parent", [&] { mid.setParent(&other, false); }},
        {"the leaf becomes a root, keeping its place", [&] { leaf.setParent(nullptr); }},
        {"the old parent moves", [&] { mid.transform().localPosition = {9, 9, 9}; }},
        {"back under a parent", [&] { leaf.setParent(&top, false); }},
        {"the world is shifted", [&] { e.shiftWorld({10, 0, 0}); }},
    };
    eachStep(steps, [&] {
        for (Object* o : {&top, &mid, &leaf, &other}) {
            const Mat4 expected = matrixByHand(*o);
            const Mat4 got = o->transform().localToWorld();
            // Compares bits, not values: == would let -0.0 pass for 0.0.
            EXPECT_EQ(std::memcmp(&got, &expected, sizeof(Mat4)), 0) << o->path();
            const Vec3 p = o->transform().position();
            // A position is the parent's matrix applied to the local position; a root's is its
            // local position unchanged.
            EXPECT_EQ(p, o->parent() ? Vec3(matrixByHand(*o->parent()) * Vec4(o->transform().localPosition, 1))
                                     : o->transform().localPosition)
                << o->path();
        }
    });
}
