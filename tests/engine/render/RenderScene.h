/*
 * Fills an engine's current scene with a fixed set-up for rendering tests and hands back pointers
 * to the objects a test may want to move or inspect. The tiles share one mesh and one material,
 * while the red box and the ball have materials of their own. Ball, light, trails and dust hang
 * under one empty sphere object, so moving that object carries them along.
 */
#pragma once
// A small level built in code: a glowing sphere with trails and dust over a row of lit boxes.
#include <string>

#include "engine/render/Camera.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PointLight.h"
#include "engine/render/TrailRenderer.h"
#include "engine/scene/Engine.h"

namespace tovrel::rendertest {

// The engine owns these objects; the pointers are plain and go stale when an object is destroyed
// or its scene replaced.
struct RenderScene {
    Object* camera = nullptr;
    Object* sphere = nullptr;
    Object* redBox = nullptr;
    std::vector<Object*> boxes;
};

// With effects off the trails and the dust are left out, while the light on the sphere stays. A
// boxCount of 0 leaves boxes empty.
inline RenderScene buildRenderScene(Engine& engine, int boxCount = 12, bool effects = true) {
    RenderScene s;
    Object& cam = engine.createObject("Main Camera");
    cam.tag = "MainCamera";
    cam.transform().localPosition = {1.5f, 2.6f, -8.5f};
    cam.transform().lookAt({1.5f, 0.6f, 0});
    cam.addComponent<Camera>().fieldOfView = 55;
    s.camera = &cam;

    Object& sun = engine.createObject("Directional Light");
    sun.transform().setEulerAngles({50, -30, 0});
    auto& dl = sun.addComponent<DirectionalLight>();
    dl.color = {0.62f, 0.68f, 0.85f, 1};
    dl.intensity = 0.55f;

    auto box = Meshes::get("box");
    auto ground = std::make_shared<Material>("groundMat", Color(0.30f, 0.33f, 0.42f, 1));
    ground->smoothness = 0.35f;
    for (int i = 0; i < boxCount; ++i) {
        Object& b = engine.createObject("Tile" + std::to_string(i));
        // Twelve tiles to a row, each further row lower and farther back. Tile 13 is column 1 of
        // row 1: x = 2 - 8 = -6, y = -0.25 - 0.8 = -1.05, z = 2.2.
        b.transform().localPosition = {static_cast<float>(i % 12) * 2.0f - 8.0f, -0.25f - 0.8f * static_cast<float>(i / 12),
                                       static_cast<float>(i / 12) * 2.2f};
        b.transform().localScale = {1.9f, 0.5f, 2.0f};
        auto& r = b.addComponent<MeshRenderer>();
        r.mesh = box;
        r.sharedMaterial = ground;
        s.boxes.push_back(&b);
    }

    Object& red = engine.createObject("RedBox");
    red.tag = "RedTag";
    red.transform().localPosition = {5.0f, 0.6f, 0};
    red.transform().localScale = {0.7f, 1.2f, 0.7f};
    auto& rr = red.addComponent<MeshRenderer>();
    rr.mesh = box;
    rr.sharedMaterial = std::make_shared<Material>("redMat", Color(0.85f, 0.08f, 0.1f, 1));
    rr.sharedMaterial->setColor(Material::kEmissionColor, Color(0.35f, 0.0f, 0.02f, 1));
    s.redBox = &red;

    Object& sphere = engine.createObject("Sphere");
    sphere.transform().localPosition = {0, 0.5f, 0};
    Object& ball = engine.createObject("Ball", &sphere);
    auto& br = ball.addComponent<MeshRenderer>();
    br.mesh = Meshes::get("sphere");
    br.sharedMaterial = std::make_shared<Material>("sphereMat", Color(0.55f, 0.8f, 1.0f, 1));
    br.sharedMaterial->setColor(Material::kEmissionColor, Color(0, 0.4302f, 1, 1));
    br.sharedMaterial->emissionStrength = 2.2f;
    br.sharedMaterial->smoothness = 0.9f;
    Object& light = engine.createObject("MainPointLight", &sphere);
    auto& pl = light.addComponent<PointLight>();
    pl.color = {0.25f, 0.62f, 1, 1};
    pl.intensity = 4;
    pl.range = 18;
    if (effects) {
        for (int i = 0; i < 8; ++i) {
            Object& t = engine.createObject("Trail" + std::to_string(i), &sphere);
            // 0.785 is about an eighth of a full turn, so the eight trails sit round a circle of
            // radius 0.18 in the y-z plane; trail 2 is near y = 0.18, z = 0.
            const float a = static_cast<float>(i) * 0.785f;
            t.transform().localPosition = {0, std::sin(a) * 0.18f, std::cos(a) * 0.18f};
            auto& tr = t.addComponent<TrailRenderer>();
            tr.time = 0.6f;
            tr.startWidth = i == 0 ? 0.5f : 0.14f;
            tr.endWidth = 0;
            tr.startColor = {0.1f, 0.55f, 1, 0.8f};
            tr.endColor = {0.3f, 0.1f, 1, 0};
            tr.minVertexDistance = 0.05f;
        }
        Object& dust = engine.createObject("ParticleSystem", &sphere);
        auto& ps = dust.addComponent<ParticleSystem>();
        // World space keeps emitted dust from being carried along, so a moving sphere leaves it
        // behind.
        ps.simulationSpace = SimulationSpace::World;
        ps.startLifetime = 0.9f;
        ps.startSpeed = 0.9f;
        ps.startSize = 0.09f;
        ps.shapeRadius = 0.45f;
        // At 90 a second and 0.9 s of life, about 81 particles are alive once it has settled.
        ps.emissionRate = 90;
        ps.startColor = {0.5f, 0.8f, 1, 1};
        ps.useColorOverLifetime = true;
        ps.colorOverLifetime = Gradient({{{1, 1, 1, 1}, 0}, {{0.2f, 0.4f, 1, 1}, 1}}, {{0.9f, 0}, {0, 1}});
    }
    s.sphere = &sphere;
    return s;
}

}  // namespace tovrel::rendertest
