// The worlds: each chapter, free play and the menu have a look of their own, zero-gravity levels
// read unlike rolling ones in the same world, and danger and the goal look the same everywhere.
#include "game/levels/WorldLook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/backends/Backends.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"

using tovrel::Color;
using World = WorldLook::World;

namespace {

float hueOf(const Color& c) { return tovrel::rgbToHsv(c).h; }

TEST(WorldLook, EachSceneHasItsWorld) {
    struct Case {
        const char* scene;
        World world;
    };
    for (const Case& c : {Case{"Level0", World::FirstLight}, Case{"Level5", World::FirstLight},
                          Case{"Level6", World::GlassGarden}, Case{"ZGLevel10", World::GlassGarden},
                          Case{"Level13", World::Foundry}, Case{"ZGLevel21", World::DeepOrbit},
                          Case{"Level29", World::StormCrown}, Case{"ZGLevel29", World::StormCrown},
                          Case{"Bars", World::FreePlay}, Case{"ZGRiver", World::FreePlay}, Case{"GoodMenu", World::Menu},
                          Case{"Demo", World::None}, Case{"Level30", World::None}})
        EXPECT_EQ(WorldLook::worldOfScene(c.scene), c.world) << c.scene;
}

// The five chapters' horizons lie apart in hue, and every world's zero-gravity sky differs from
// its rolling one: no ridge, a lower horizon, more stars, glowing rails.
TEST(WorldLook, ChaptersDifferInHueAndZeroGravityReadsAsOpenSpace) {
    for (int a = 0; a < 5; ++a)
        for (int b = a + 1; b < 5; ++b) {
            const float ha = hueOf(WorldLook::palette(static_cast<World>(a), false).look.skyHorizon);
            const float hb = hueOf(WorldLook::palette(static_cast<World>(b), false).look.skyHorizon);
            const float apart = std::min(std::abs(ha - hb), 1 - std::abs(ha - hb));
            EXPECT_GT(apart, 0.08f) << a << " and " << b;
        }
    for (int w = 0; w < 6; ++w) {
        const auto rolling = WorldLook::palette(static_cast<World>(w), false);
        const auto floating = WorldLook::palette(static_cast<World>(w), true);
        EXPECT_TRUE(rolling.look.backdrop);
        EXPECT_EQ(floating.look.silhouettes, 0.0f) << w;
        EXPECT_LT(floating.look.horizon, rolling.look.horizon) << w;
        EXPECT_GT(floating.look.stars, rolling.look.stars) << w;
        EXPECT_GT(floating.trackEmissionStrength, 0.0f) << w;
        EXPECT_EQ(floating.monoliths, 0) << w;
    }
}

// In a level scene: the look, the light and the track take the world's colours; red, its bands
// and the goal keep theirs; the far monoliths join the track's draw and stay out of the play.
TEST(WorldLook, AppliesToTheSceneAndLeavesDangerAndTheGoalAlone) {
    tovrel::log::setStderr(false);
    tovrel::Engine engine;
    tovrel::installHeadlessBackends(engine);
    auto track = std::make_shared<tovrel::Material>("BlockMat", Color(0.17f, 0.19f, 0.26f));
    auto red = std::make_shared<tovrel::Material>("redMat", Color(1, 0, 0));
    auto goal = std::make_shared<tovrel::Material>("GoalMat", Color(0, 1, 0));
    engine.scenes().add("Level13", [&](tovrel::Engine& e, tovrel::Scene&) {
        tovrel::Object& light = e.createObject("LevelLight");
        light.addComponent<tovrel::DirectionalLight>();
        light.addComponent<tovrel::RenderSettings>();
        light.addComponent<WorldLook>();
        auto piece = [&](const char* name, std::shared_ptr<tovrel::Material> m, float x) {
            tovrel::Object& o = e.createObject(name);
            o.transform().setPosition({x, 0, 0});
            auto& r = o.addComponent<tovrel::MeshRenderer>();
            r.mesh = tovrel::Meshes::get("box");
            r.sharedMaterial = std::move(m);
        };
        piece("Track", track, 0);
        piece("Track2", track, 40);
        piece("Red", red, 10);
        piece("Goal", goal, 40);
    });
    ASSERT_TRUE(engine.loadSceneNow("Level13"));
    engine.frame(1.0f / 60.0f);

    const auto expected = WorldLook::palette(World::Foundry, false);
    auto* settings = engine.findRoot("LevelLight")->getComponent<tovrel::RenderSettings>();
    EXPECT_TRUE(settings->look.backdrop);
    EXPECT_EQ(settings->look.skyHorizon, expected.look.skyHorizon);
    EXPECT_EQ(settings->look.fogColor, expected.look.fogColor);
    EXPECT_EQ(engine.findRoot("LevelLight")->getComponent<tovrel::DirectionalLight>()->color, expected.light);
    EXPECT_EQ(track->color, expected.track);
    EXPECT_EQ(red->color, Color(1, 0, 0));
    EXPECT_EQ(goal->color, Color(0, 1, 0));

    int monoliths = 0;
    for (const auto& root : engine.scene().roots()) {
        if (root->name != WorldLook::DECOR_NAME) continue;
        ++monoliths;
        auto* r = root->getComponent<tovrel::MeshRenderer>();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->sharedMaterial, track) << "drawn with the track";
        EXPECT_EQ(r->mesh, tovrel::Meshes::get("box"));
        EXPECT_EQ(root->getComponent<tovrel::Collider>(), nullptr) << "nothing to touch";
        EXPECT_GT(root->transform().position().z - root->transform().localScale.z * 0.5f, 100.0f) << "far behind the play";
    }
    EXPECT_EQ(monoliths, expected.monoliths);
}

}  // namespace
