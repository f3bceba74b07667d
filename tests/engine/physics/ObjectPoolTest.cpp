#include <gtest/gtest.h>
// Spawning from pools: lives with the physics tests, since a kept body must come back still.

#include <string>
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/physics/Register.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Engine.h"
#include "engine/scene/ObjectPool.h"
#include "engine/scene/Ring.h"
#include "engine/services/Log.h"

using namespace tovrel;

namespace {
std::vector<std::string> gCalls;

// Described fields of every kind a copy carries, a reference into its own subtree and one out
// of it, private state a kept copy must lose, and its life calls.
class Spawned : public Component {
    TOVREL_COMPONENT(Spawned)
public:
    std::string label = "s";
    float speed = 1;
    std::vector<int> steps;
    Handle<Object> part;   // inside the copy
    Handle<Object> level;  // outside it
    int ticks = 0;         // not described: a new component starts at 0
    void describe(Describer& d) override {
        d.field("label", label);
        d.field("speed", speed, range(0, 100));
        d.field("steps", steps);
        d.field("part", part);
        d.field("level", level);
        d.method("tick", this, &Spawned::tick);
    }
    void tick() { ++ticks; }
    void onCreate() override { gCalls.push_back(label + ".create"); }
    void onStart() override { gCalls.push_back(label + ".start"); }
    void onDestroy() override { gCalls.push_back(label + ".destroy"); }
    void onRenew() override { ticks = 0; }
};

// Gives its copy back and takes one in the same frame, as a spawner at its cap does.
class Spawner : public Component {
    TOVREL_COMPONENT(Spawner)
public:
    ObjectPool* pool = nullptr;
    Object* tmpl = nullptr;
    Object* live = nullptr;
    Object* taken = nullptr;
    void onFrame() override {
        pool->giveBack(engine(), *live);
        taken = &pool->take(engine(), *tmpl);
    }
};

struct PoolFixture : ::testing::Test {
    Engine engine;
    PhysicsWorld* world = nullptr;
    Object* tmpl = nullptr;
    Object* level = nullptr;

    void SetUp() override {
        log::setStderr(false);
        world = &engine.addSystem(std::make_unique<PhysicsWorld>());
        engine.resetScene("Test");
        gCalls.clear();
        level = &engine.createObject("level");
        tmpl = &engine.createObject("block");
        tmpl->tag = "RedTag";
        tmpl->layer = 3;
        tmpl->transform().localScale = Vec3(2, 3, 4);
        Object& part = engine.createObject("part", tmpl);
        part.transform().localPosition = Vec3(0, 1, 0);
        part.addComponent<BoxCollider>().size = Vec3(1, 2, 1);
        auto& s = tmpl->addComponent<Spawned>();
        s.label = "tmpl";
        s.speed = 7;
        s.steps = {1, 2, 3};
        s.part = Handle<Object>(&part);
        s.level = Handle<Object>(level);
        tmpl->setActive(false);
    }

    // The state of a copy that matters, as text, so two copies compare in one expectation.
    static std::string describeCopy(const Object& o) {
        std::string out = o.name + " " + o.tag + " " + std::to_string(o.layer) + (o.activeSelf() ? " on" : " off");
        const Transform& t = o.transform();
        for (float v : {t.localPosition.x, t.localPosition.y, t.localScale.x, t.localScale.z, t.localRotation.w})
            out += " " + std::to_string(v);
        if (auto* s = o.getComponent<Spawned>()) {
            out += " " + s->label + " " + std::to_string(s->speed) + " " + std::to_string(s->steps.size()) + " " +
                   std::to_string(s->ticks) + (s->isInvoking() ? " invoking" : "");
            out += s->part.get() == o.find("part") ? " part:own" : " part:other";
            out += s->level.get() ? " level:" + s->level->name : " level:none";
        }
        for (const auto& ch : o.children()) out += " [" + describeCopy(*ch) + "]";
        return out;
    }
};

}  // namespace

TEST_F(PoolFixture, AKeptCopyIsTakenAsANewCopyWouldBeMade) {
    ObjectPool pool;
    Object& used = pool.take(engine, *tmpl, Vec3(5, 0, 0), Quat(1, 0, 0, 0));
    used.setActive(true);
    engine.frame(0.02f);
    // Play changes everything a spawner may change, and leaves a delayed call pending.
    used.name = "renamed";
    used.tag = "Untagged";
    used.transform().localScale = Vec3(9);
    used.find("part")->transform().localPosition = Vec3(4, 4, 4);
    auto& s = *used.getComponent<Spawned>();
    s.speed = 50;
    s.steps.push_back(9);
    s.part = nullptr;
    s.ticks = 5;
    s.invokeRepeating("tick", 1, 1);
    pool.giveBack(engine, used);
    EXPECT_EQ(pool.kept(), 1u);

    gCalls.clear();
    Object& renewed = pool.take(engine, *tmpl, Vec3(1, 2, 3), quatFromEuler({0, 90, 0}));
    EXPECT_EQ(&renewed, &used) << "the kept copy is used again";
    EXPECT_EQ(pool.kept(), 0u);
    Object& fresh = engine.instantiate(*tmpl, Vec3(1, 2, 3), quatFromEuler({0, 90, 0}));
    EXPECT_EQ(describeCopy(renewed), describeCopy(fresh));
    // Created again like the new one (inactive, like the template: neither runs onCreate yet),
    // and ordered as a copy made now is: after everything made before it.
    EXPECT_TRUE(gCalls.empty());
    EXPECT_GT(renewed.sequence(), level->sequence());
    EXPECT_LT(renewed.sequence(), fresh.sequence());
    EXPECT_EQ(engine.scene().roots().back().get(), &fresh);
    renewed.setActive(true);
    engine.frame(0.02f);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"tmpl.create", "tmpl.start"}));
    EXPECT_EQ(renewed.getComponent<Spawned>()->ticks, 0) << "the old delayed call never runs";
}

TEST_F(PoolFixture, ACopyGivenBackLeavesTheSceneAndTheWorldAsADestroyedOneDoes) {
    ObjectPool pool;
    Object& a = pool.take(engine, *tmpl);
    a.setActive(true);
    engine.frame(0.02f);
    const size_t colliders = world->stats().colliders;
    gCalls.clear();
    pool.giveBack(engine, a);
    EXPECT_EQ(gCalls, std::vector<std::string>{"tmpl.destroy"});
    EXPECT_EQ(world->stats().colliders, colliders - 1);
    EXPECT_EQ(engine.findWithTag("RedTag"), nullptr) << "the template is inactive; the kept copy is out of the scene";
    // Given back twice, or something not a root: nothing breaks, nothing is kept twice.
    pool.giveBack(engine, a);
    EXPECT_EQ(pool.kept(), 1u);
}

TEST_F(PoolFixture, ACopyGivenBackInThisPhaseIsNotTakenUntilItsDestroyIsApplied) {
    ObjectPool pool;
    Object& first = pool.take(engine, *tmpl);
    auto& spawner = engine.createObject("spawner").addComponent<Spawner>();
    spawner.pool = &pool;
    spawner.tmpl = tmpl;
    spawner.live = &first;
    engine.frame(0.02f);
    EXPECT_NE(spawner.taken, &first) << "its destroy was still pending: a new copy is made";
    EXPECT_EQ(pool.kept(), 1u);
    Object& next = pool.take(engine, *tmpl);
    EXPECT_EQ(&next, &first);
}

TEST_F(PoolFixture, ABodyTakenAgainStartsStillWithNoContacts) {
    Object& ballTmpl = engine.createObject("ball");
    ballTmpl.addComponent<SphereCollider>().radius = 0.5f;
    ballTmpl.addComponent<Rigidbody>().useGravity = false;
    ballTmpl.setActive(false);
    Object& wall = engine.createObject("wall");
    wall.transform().localPosition = Vec3(2, 0, 0);
    wall.addComponent<BoxCollider>().size = Vec3(1, 10, 10);
    ObjectPool pool;
    Object& ball = pool.take(engine, ballTmpl, Vec3(0, 0, 0), Quat(1, 0, 0, 0));
    ball.setActive(true);
    ball.getComponent<Rigidbody>()->setVelocity(Vec3(20, 0, 0));
    for (int i = 0; i < 10; ++i) engine.frame(0.02f);
    EXPECT_GT(world->stats().contacts, 0u);
    pool.giveBack(engine, ball);
    engine.frame(0.02f);
    Object& again = pool.take(engine, ballTmpl, Vec3(0, 20, 0), Quat(1, 0, 0, 0));
    ASSERT_EQ(&again, &ball);
    again.setActive(true);
    EXPECT_EQ(again.getComponent<Rigidbody>()->velocity(), Vec3(0));
    engine.frame(0.02f);
    EXPECT_EQ(world->stats().contacts, 0u);
    EXPECT_NEAR(again.transform().position().y, 20, 1e-4);
    EXPECT_EQ(again.getComponent<Rigidbody>()->velocity(), Vec3(0));
}

TEST_F(PoolFixture, ACopyOfAnotherShapeIsNotReused) {
    ObjectPool pool;
    Object& a = pool.take(engine, *tmpl);
    pool.giveBack(engine, a);
    Object& other = engine.createObject("other");
    other.addComponent<BoxCollider>();
    Object& b = pool.take(engine, other);
    EXPECT_NE(&b, &a);
    EXPECT_EQ(pool.kept(), 1u);
}

TEST(Ring, KeepsOrderThroughWrapsGrowthAndRemoval) {
    Ring<int> r;
    std::vector<int> model;
    // Enough pushes and pops to wrap the first block several times, then grow it mid-wrap.
    for (int i = 0; i < 100; ++i) {
        r.push_back(i);
        model.push_back(i);
        if (i % 3 != 0) {
            r.pop_front();
            model.erase(model.begin());
        }
    }
    ASSERT_EQ(r.size(), model.size());
    for (size_t i = 0; i < model.size(); ++i) EXPECT_EQ(r[i], model[i]);
    r.remove_if([](int v) { return v % 2 == 0; });
    std::erase_if(model, [](int v) { return v % 2 == 0; });
    EXPECT_EQ(std::vector<int>(r.begin(), r.end()), model);
    EXPECT_EQ(r.front(), model.front());
    EXPECT_EQ(r.back(), model.back());
    r.clear();
    EXPECT_TRUE(r.empty());
}
