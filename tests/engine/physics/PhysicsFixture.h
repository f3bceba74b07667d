#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/physics/Physics.h"
#include "engine/physics/Register.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"

namespace tovrel::testing {

// An engine with a physics world and an empty scene; frames are one physics step each.
class PhysicsFixture : public ::testing::Test {
protected:
    static constexpr float kStep = 0.02f;

    PhysicsFixture() {
        log::setStderr(false);
        engine = std::make_unique<Engine>();
        world = &engine->addSystem(std::make_unique<PhysicsWorld>());
        // These tests read the true step poses; the smoothing between steps has its own test.
        world->interpolate = false;
        engine->resetScene("physics-test");
    }

    void steps(int n) {
        for (int i = 0; i < n; ++i) engine->frame(kStep);
    }

    Object& box(const std::string& name, const Vec3& pos, const Vec3& size, Object* parent = nullptr) {
        Object& o = engine->createObject(name, parent);
        o.transform().localPosition = pos;
        o.addComponent<BoxCollider>().size = size;
        return o;
    }

    Object& ball(const std::string& name, const Vec3& pos, float radius = 0.5f, float mass = 1) {
        Object& o = engine->createObject(name);
        o.transform().localPosition = pos;
        o.addComponent<SphereCollider>().radius = radius;
        o.addComponent<Rigidbody>().mass = mass;
        return o;
    }

    std::unique_ptr<Engine> engine;
    PhysicsWorld* world = nullptr;
};

}  // namespace tovrel::testing
