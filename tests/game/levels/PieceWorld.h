#pragma once
// A headless engine with real physics for trying one level piece against a ball, quiet while it
// lives: the floor every such test rolls on, kinematic bodies, and frames at the game's pace.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/backends/Backends.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"

class PieceWorld : public ::testing::Test {
protected:
    explicit PieceWorld(const std::string& scene) {
        tovrel::log::setStderr(false);
        engine = std::make_unique<tovrel::Engine>();
        tovrel::installHeadlessBackends(*engine, {});
        engine->resetScene(scene);
    }
    ~PieceWorld() override {
        engine.reset();
        tovrel::log::setStderr(true);
    }
    // 40 m long and 4 m deep, its top at y = 0.
    tovrel::Object& floor() {
        tovrel::Object& f = engine->createObject("Floor");
        f.transform().setPosition(tovrel::Vec3(0, -0.5f, 0));
        f.transform().localScale = tovrel::Vec3(40, 1, 4);
        f.addComponent<tovrel::BoxCollider>();
        return f;
    }
    // Moved by its piece, not by the physics.
    static tovrel::Rigidbody& kinematic(tovrel::Object& o) {
        auto& body = o.addComponent<tovrel::Rigidbody>();
        body.isKinematic = true;
        body.useGravity = false;
        return body;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine->frame(1.0f / 60.0f);
    }
    std::unique_ptr<tovrel::Engine> engine;
};
