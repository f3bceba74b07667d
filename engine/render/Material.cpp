/*
 * Keeps named colours per material and a process-wide table of shared materials. "_Color" is
 * routed to the color member while other names live in a map, so colors() doesn't list the main
 * colour. The table hands out shared pointers, so an edit through one is seen by every holder, and
 * removing an entry leaves a material alive while something else holds it.
 */
#include "engine/render/Material.h"

#include <unordered_map>

namespace tovrel {

void Material::setColor(const std::string& property, const Color& c) {
    if (property == "_Color") {
        color = c;
        return;
    }
    colors_[property] = c;
}

Color Material::getColor(const std::string& property) const {
    if (property == "_Color") return color;
    auto it = colors_.find(property);
    return it == colors_.end() ? Color::black() : it->second;
}

bool Material::hasColor(const std::string& property) const {
    return property == "_Color" || colors_.count(property) != 0;
}

Vec3 Material::emission() const {
    auto it = colors_.find(kEmissionColor);
    if (it == colors_.end()) return Vec3(0);
    return Vec3(it->second.r, it->second.g, it->second.b) * emissionStrength;
}

namespace {
std::unordered_map<std::string, std::shared_ptr<Material>>& registry() {
    static std::unordered_map<std::string, std::shared_ptr<Material>> r;
    return r;
}
}  // namespace

std::shared_ptr<Material> Materials::get(const std::string& name) {
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : it->second;
}

std::shared_ptr<Material> Materials::add(std::shared_ptr<Material> material) {
    if (!material) return nullptr;
    // The key is the name at this moment; renaming the material later doesn't move its entry.
    registry()[material->name] = material;
    return material;
}

std::shared_ptr<Material> Materials::add(const std::string& name, const Color& color) {
    return add(std::make_shared<Material>(name, color));
}

bool Materials::has(const std::string& name) { return registry().count(name) != 0; }
void Materials::remove(const std::string& name) { registry().erase(name); }
void Materials::clear() { registry().clear(); }

std::shared_ptr<Material> Materials::defaultMaterial() {
    // One instance for the whole process, kept outside the registry, so clear() doesn't touch it.
    static std::shared_ptr<Material> m = std::make_shared<Material>("Default", Color(0.8f, 0.8f, 0.8f, 1));
    return m;
}

}  // namespace tovrel
