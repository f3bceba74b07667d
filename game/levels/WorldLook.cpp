/*
 * Dresses a scene according to its name. The name picks a World, the World picks a row of kSkies,
 * and palette turns that row into a Palette, changed further for zero gravity. onStart then writes
 * the palette to the render settings and light on its own object and to the track and wall
 * materials found by walking the scene, and finally adds the far monoliths. Choosing the world and
 * the palette changes nothing in the scene; only onStart and placeMonoliths do.
 */
#include "game/levels/WorldLook.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "engine/math/Random.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "game/core/LevelCatalogue.h"

using tovrel::Color;

namespace {

// The rows of kSkies are filled by position, so a field added or moved here must be added or moved
// in each row as well. The glow colour is used only with zero gravity, and a monolith count of 0
// places none.
struct Sky {
    Color top, horizon, bottom;
    float horizonHeight, stars;
    float ridge, sharpness;
    Color ridgeColor, fog;
    float fogStart, fogEnd;
    Color ambientSky, ambientGround, light;
    float lightIntensity;
    Color track, glow;
    int monoliths;
};

// One row per world, in the order of WorldLook::World.
const std::array<Sky, 7> kSkies = {{
    // FIRST LIGHT: dawn, rose over a violet dusk, soft hills.
    {{0.16f, 0.12f, 0.30f}, {0.86f, 0.50f, 0.56f}, {0.20f, 0.11f, 0.16f}, 0.40f, 0.12f, 0.10f, 0.0f,
     {0.22f, 0.12f, 0.20f}, {0.62f, 0.40f, 0.40f}, 30, 160, {0.52f, 0.42f, 0.46f}, {0.14f, 0.09f, 0.09f},
     {1.0f, 0.84f, 0.72f}, 1.0f, {0.64f, 0.50f, 0.50f}, {0.95f, 0.55f, 0.45f}, 8},
    // GLASS GARDEN: aqua haze, crystal spires.
    {{0.02f, 0.12f, 0.15f}, {0.26f, 0.62f, 0.62f}, {0.02f, 0.09f, 0.10f}, 0.44f, 0.0f, 0.17f, 0.75f,
     {0.03f, 0.20f, 0.22f}, {0.16f, 0.42f, 0.44f}, 30, 150, {0.30f, 0.52f, 0.54f}, {0.05f, 0.12f, 0.12f},
     {0.80f, 1.0f, 0.96f}, 0.95f, {0.56f, 0.80f, 0.82f}, {0.35f, 0.90f, 0.95f}, 9},
    // FOUNDRY: brass smoke over chimneys.
    {{0.10f, 0.07f, 0.04f}, {0.66f, 0.44f, 0.12f}, {0.11f, 0.07f, 0.03f}, 0.38f, 0.0f, 0.24f, 1.0f,
     {0.09f, 0.06f, 0.03f}, {0.40f, 0.27f, 0.10f}, 25, 130, {0.48f, 0.38f, 0.26f}, {0.14f, 0.09f, 0.04f},
     {1.0f, 0.78f, 0.46f}, 1.05f, {0.46f, 0.38f, 0.28f}, {1.0f, 0.62f, 0.18f}, 10},
    // DEEP ORBIT: indigo space, a dense star field.
    {{0.01f, 0.01f, 0.06f}, {0.20f, 0.15f, 0.52f}, {0.02f, 0.01f, 0.07f}, 0.34f, 0.7f, 0.05f, 0.3f,
     {0.05f, 0.03f, 0.14f}, {0.10f, 0.08f, 0.28f}, 35, 170, {0.34f, 0.34f, 0.62f}, {0.06f, 0.05f, 0.12f},
     {0.76f, 0.76f, 1.0f}, 0.9f, {0.40f, 0.38f, 0.68f}, {0.50f, 0.45f, 1.0f}, 6},
    // STORM CROWN: a violet storm over jagged peaks.
    {{0.12f, 0.03f, 0.14f}, {0.58f, 0.22f, 0.60f}, {0.08f, 0.02f, 0.09f}, 0.42f, 0.04f, 0.20f, 0.9f,
     {0.11f, 0.03f, 0.12f}, {0.34f, 0.13f, 0.36f}, 25, 140, {0.46f, 0.34f, 0.50f}, {0.10f, 0.04f, 0.10f},
     {0.96f, 0.80f, 1.0f}, 1.0f, {0.52f, 0.42f, 0.58f}, {0.85f, 0.40f, 1.0f}, 9},
    // FREE PLAY: a clear blue evening.
    {{0.02f, 0.05f, 0.12f}, {0.22f, 0.36f, 0.62f}, {0.02f, 0.04f, 0.08f}, 0.40f, 0.3f, 0.09f, 0.2f,
     {0.03f, 0.06f, 0.12f}, {0.12f, 0.20f, 0.34f}, 30, 150, {0.30f, 0.38f, 0.55f}, {0.06f, 0.07f, 0.10f},
     {0.86f, 0.92f, 1.0f}, 0.95f, {0.34f, 0.40f, 0.54f}, {0.30f, 0.55f, 1.0f}, 0},
    // THE MENU: night blue, a few stars, low hills.
    {{0.015f, 0.02f, 0.05f}, {0.10f, 0.13f, 0.28f}, {0.02f, 0.02f, 0.04f}, 0.46f, 0.5f, 0.08f, 0.0f,
     {0.03f, 0.04f, 0.09f}, {0.05f, 0.06f, 0.12f}, 25, 120, {0.20f, 0.22f, 0.30f}, {0.05f, 0.045f, 0.06f},
     {1.0f, 0.96f, 0.9f}, 0.9f, {0.17f, 0.19f, 0.26f}, {0, 0, 0}, 0},
}};

// Every renderer of the scene drawn with a track or wall material.
template <class F>
void forEachWorldRenderer(tovrel::Engine& engine, F&& f) {
    // Walks the tree with its own stack, a parent before its children. The stack holds plain
    // pointers, so f must not destroy objects while the walk runs.
    std::vector<tovrel::Object*> stack;
    for (const auto& root : engine.scene().roots()) stack.push_back(root.get());
    while (!stack.empty()) {
        tovrel::Object* o = stack.back();
        stack.pop_back();
        for (const auto& c : o->children()) stack.push_back(c.get());
        auto* r = o->getComponent<tovrel::MeshRenderer>();
        if (r && r->sharedMaterial && WorldLook::isWorldMaterial(r->sharedMaterial->name)) f(*o, *r);
    }
}

// Alpha is left alone, so darkening a colour does not make it more transparent.
Color scaled(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
// Gives a at t = 0 and b at t = 1, alpha included; t is not clamped.
Color mixed(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

// None is the answer both for a name without a level number and for a level that belongs to no
// chapter.
WorldLook::World WorldLook::worldOfScene(std::string_view sceneName) {
    if (sceneName == LevelCatalogue::MENU_SCENE) return World::Menu;
    if (LevelCatalogue::freePlayLevelOfScene(sceneName) != LevelCatalogue::NO_LEVEL) return World::FreePlay;
    const auto id = LevelCatalogue::parseSceneName(sceneName);
    if (!id.level) return World::None;
    const auto chapter = LevelCatalogue::chapterOf(*id.level);
    // The chapter is cast straight to the enum, so chapters must count from 0 in the order of
    // World: chapter 2 is Foundry. A sixth chapter would land on FreePlay unless the enum and
    // kSkies grew with it.
    return chapter ? static_cast<World>(*chapter) : World::None;
}

WorldLook::Palette WorldLook::palette(World world, bool zeroGravity) {
    // None has the value 7 and would index past the seven rows, so it borrows the menu's row,
    // index 6.
    const Sky& s = kSkies[static_cast<size_t>(world == World::None ? World::Menu : world)];
    Palette p{};
    tovrel::SceneLook& l = p.look;
    l.backdrop = true;
    l.skyTop = s.top;
    l.skyHorizon = s.horizon;
    l.skyBottom = s.bottom;
    l.horizon = s.horizonHeight;
    l.stars = s.stars;
    l.silhouettes = s.ridge;
    l.silhouetteSharpness = s.sharpness;
    l.silhouetteColor = s.ridgeColor;
    l.fog = true;
    l.fogColor = s.fog;
    l.fogStart = s.fogStart;
    l.fogEnd = s.fogEnd;
    l.ambientSky = s.ambientSky;
    l.ambientGround = s.ambientGround;
    p.light = s.light;
    p.lightIntensity = s.lightIntensity;
    p.track = s.track;
    p.trackEmission = s.glow;
    p.trackEmissionStrength = 0;
    p.monoliths = s.monoliths;
    if (zeroGravity) {
        // Open space under the same sky: the horizon sinks and darkens, the stars come out, the
        // ridge is gone, and the rails glow in the world's colour.
        l.skyHorizon = mixed(scaled(s.horizon, 0.55f), s.top, 0.25f);
        // These changes read from the row s and not from l, so their order does not matter.
        l.skyTop = scaled(s.top, 0.7f);
        l.skyBottom = scaled(s.bottom, 0.6f);
        // Foundry sinks from 0.38 to 0.16. Deep Orbit's 0.34 lands right on the floor of 0.12, and
        // a lower horizon would be held there.
        l.horizon = std::max(0.12f, s.horizonHeight - 0.22f);
        // The cap matters for Deep Orbit, where 0.7 + 0.6 would give 1.3.
        l.stars = std::min(1.0f, s.stars + 0.6f);
        l.silhouettes = 0;
        l.fogColor = scaled(s.fog, 0.5f);
        p.track = mixed(s.track, Color(0.9f, 0.92f, 0.95f), 0.25f);
        p.trackEmissionStrength = world == World::Menu ? 0.0f : 0.2f;
        p.monoliths = 0;
    }
    return p;
}

// An exact, case-sensitive match. The set is built on the first call, and its views point at
// literals that last as long as the program.
bool WorldLook::isWorldMaterial(std::string_view name) {
    static const std::set<std::string_view> kWorld = {"BlockMat", "TunnelMat", "BarsMat", "WaveMat", "MenuTileMat"};
    return kWorld.count(name) > 0;
}

// The look follows from the scene's name, so there is no field to set.
void WorldLook::describe(tovrel::Describer&) {}

void WorldLook::onStart() {
    const std::string& scene = engine().activeSceneName();
    const World world = worldOfScene(scene);
    if (world == World::None) return;
    const Palette p = palette(world, LevelCatalogue::isZeroGravityScene(scene));
    if (auto* settings = getComponent<tovrel::RenderSettings>()) {
        // The whole look is replaced below, so the scene's own values must be copied first.
        // Another field that scenes tune needs its own line here, or it takes the value from the
        // palette.
        const tovrel::SceneLook keep = settings->look;
        settings->look = p.look;
        // What the scene tuned for its glow stays its own.
        settings->look.bloomThreshold = keep.bloomThreshold;
        settings->look.bloomIntensity = keep.bloomIntensity;
        settings->look.exposure = keep.exposure;
        settings->look.vignette = keep.vignette;
    }
    if (auto* light = getComponent<tovrel::DirectionalLight>()) {
        light->color = p.light;
        light->intensity = p.lightIntensity;
    }
    // Each scene load has its own copy of a material, shared by all its users: one change each.
    std::set<tovrel::Material*> done;
    forEachWorldRenderer(engine(), [&](tovrel::Object&, tovrel::MeshRenderer& r) {
        tovrel::Material* m = r.sharedMaterial.get();
        if (!done.insert(m).second) return;
        // The material keeps its own alpha.
        m->color = Color(p.track.r, p.track.g, p.track.b, m->color.a);
        // At zero strength the emission is not touched, so the material keeps what it had.
        if (p.trackEmissionStrength > 0) {
            m->setColor(tovrel::Material::kEmissionColor, p.trackEmission);
            m->emissionStrength = p.trackEmissionStrength;
        }
    });
    if (p.monoliths > 0) placeMonoliths(p);
}

// Works in two passes: the walk measures the track and picks a material and mesh, then the loop
// creates the objects. The walk is over before the first one is made, so new monoliths do not
// count in these measures.
void WorldLook::placeMonoliths(const Palette& p) {
    // Drawn with the track's material and mesh, so they join its batch; far behind the play, where
    // the fog turns them into shapes against the sky.
    std::shared_ptr<tovrel::Material> material;
    std::shared_ptr<tovrel::Mesh> mesh;
    // The extremes start far out on the wrong side, so the first renderer with a mesh replaces
    // both.
    float minX = 1e9f, maxX = -1e9f, meanY = 0;
    int count = 0;
    forEachWorldRenderer(engine(), [&](tovrel::Object& o, tovrel::MeshRenderer& r) {
        if (!r.mesh) return;
        if (!material) {
            material = r.sharedMaterial;
            mesh = r.mesh;
        }
        const tovrel::Vec3 at = o.transform().position();
        minX = std::min(minX, at.x);
        maxX = std::max(maxX, at.x);
        meanY += at.y;
        ++count;
    });
    // Material and mesh are set together, so the mesh can be read once the material is known.
    // Without them count is still 0, and returning here also avoids a division by zero.
    if (!material || mesh->name != "box") return;
    meanY /= static_cast<float>(count);
    // Their own stream, so the level's world never moves with them.
    tovrel::RandomStream& rng = tovrel::Random::of(tovrel::RandomPurpose::Scenery);
    const float from = minX - 40, to = maxX + 40;
    for (int i = 0; i < p.monoliths; ++i) {
        tovrel::Object& o = engine().createObject(DECOR_NAME);
        // Each monolith gets its own slot of the span. With 8 of them the first lies between 0.15
        // / 8 = 0.019 and 0.85 / 8 = 0.106, and neighbouring centres stay at least 0.3 of a slot
        // apart.
        const float t = (static_cast<float>(i) + rng.range(0.15f, 0.85f)) / static_cast<float>(p.monoliths);
        // Each monolith takes four draws in a fixed order. Wiggle draws from the same stream, so
        // another count or order here also changes the numbers left for it.
        const float height = rng.range(24.0f, 52.0f);
        const float width = rng.range(3.0f, 7.0f);
        // Half the height is added so that a unit box centred on its origin has its foot at meanY
        // - 34 whatever its size: a height of 24 puts the centre at meanY - 22.
        o.transform().setPosition({from + (to - from) * t, meanY - 34 + height * 0.5f, rng.range(115.0f, 160.0f)});
        o.transform().localScale = {width, height, width};
        auto& r = o.addComponent<tovrel::MeshRenderer>();
        r.mesh = mesh;
        r.sharedMaterial = material;
    }
}
