#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/math/Math.h"
#include "engine/render/SceneLook.h"
#include "engine/scene/Component.h"

// The world a scene is set in: one per chapter of the campaign, one for free play, one for the
// menu. Before the first frame it gives the scene's look its backdrop (sky, stars, a far ridge),
// fog and ambient light, the level light its colour, the track's and walls' material its colour,
// and sets a few far monoliths behind the play, drawn with the track (no draw of their own, no
// collider). Red and the goal keep their own materials in every world; a zero-gravity level reads
// as open space under the same sky: lower horizon, more stars, no ridge, glowing rails.
class WorldLook : public tovrel::Component {
    TOVREL_COMPONENT(WorldLook)
public:
    enum class World { FirstLight, GlassGarden, Foundry, DeepOrbit, StormCrown, FreePlay, Menu, None };

    // What a world looks like, in the scene's own colours (sRGB).
    struct Palette {
        tovrel::SceneLook look;
        tovrel::Color light;
        float lightIntensity;
        tovrel::Color track;
        tovrel::Color trackEmission;
        float trackEmissionStrength;
        int monoliths;
    };

    // The world of a scene name: a numbered level's chapter, free play, the menu; None for others.
    static World worldOfScene(std::string_view sceneName);
    static Palette palette(World world, bool zeroGravity);
    // The track's and walls' materials, by name; everything else (red, the goal, the sphere, the
    // markers) keeps its look.
    static bool isWorldMaterial(std::string_view materialName);
    static constexpr const char* DECOR_NAME = "WorldMonolith";

    void describe(tovrel::Describer& d) override;
    void onStart() override;

private:
    void placeMonoliths(const Palette& p);
};
