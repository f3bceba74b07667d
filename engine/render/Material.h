#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/math/Math.h"

namespace tovrel {

// How a material's colour meets what is behind it.
enum class BlendMode : int { Opaque = 0, Transparent = 1, Additive = 2 };

// A surface look shared by renderers. Named colour properties ("_EmissionColor") follow the usual
// shader-property names so scenes and game code can address them by name.
class Material {
public:
    static constexpr const char* kEmissionColor = "_EmissionColor";

    Material() = default;
    explicit Material(std::string name, Color color = Color::white()) : name(std::move(name)), color(color) {}

    std::string name = "Default";
    Color color = Color::white();  // main colour; alpha matters only when blended
    BlendMode blend = BlendMode::Opaque;
    bool lit = true;           // false: flat colour plus emission, no lights
    float smoothness = 0.5f;   // 0 to 1, size and strength of highlights
    float emissionStrength = 1;  // multiplies "_EmissionColor"; above 1 it blooms harder

    void setColor(const std::string& property, const Color& c);
    // Black when the material has no such property.
    Color getColor(const std::string& property) const;
    bool hasColor(const std::string& property) const;
    const std::map<std::string, Color>& colors() const { return colors_; }

    // The emitted colour after strength (black without "_EmissionColor").
    Vec3 emission() const;

    bool operator==(const Material&) const = default;

private:
    std::map<std::string, Color> colors_;
};

// Materials shared by name, so scene files refer to one material from many objects.
class Materials {
public:
    // nullptr when no material has that name.
    static std::shared_ptr<Material> get(const std::string& name);
    // Adds or replaces the material under its name; returns it.
    static std::shared_ptr<Material> add(std::shared_ptr<Material> material);
    static std::shared_ptr<Material> add(const std::string& name, const Color& color);
    static bool has(const std::string& name);
    static void remove(const std::string& name);
    static void clear();
    // A plain white lit material for renderers without one.
    static std::shared_ptr<Material> defaultMaterial();
};

}  // namespace tovrel
