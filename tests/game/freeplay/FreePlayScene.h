#pragma once
// A level scene built in code around the sphere (see SphereScene) for the endless generators;
// the sphere is placed by hand unless physics is asked for.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "../core/SphereScene.h"
#include "engine/render/MeshRenderer.h"
#include "engine/services/Analytics.h"
#include "TempDir.h"

namespace freeplay_test {

inline sphere_test::SceneOptions options(const char* scene, bool physics = false) {
    sphere_test::SceneOptions o;
    o.sceneName = scene;
    o.physics = physics;
    o.sphereGravity = false;
    o.spherePosition = {0, 2, 0};
    return o;
}

// Level-end and level-start events land in a file of this test's own.
class EventsFile {
public:
    EventsFile() : path_(dir_ / "events.jsonl") { tovrel::Analytics::setFile(path_); }
    ~EventsFile() { tovrel::Analytics::setFile({}); }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::ifstream in(path_);
        for (std::string l; std::getline(in, l);)
            if (!l.empty()) out.push_back(l);
        return out;
    }

private:
    TestTempDir dir_{"freeplay"};
    std::filesystem::path path_;
};

// A tile: a box of the given scale that wears `material`.
inline tovrel::Object& tileObject(tovrel::Engine& e, const std::string& name, tovrel::Vec3 position,
                                  tovrel::Vec3 scale, const std::string& material) {
    tovrel::Object& o = e.createObject(name);
    o.transform().localPosition = position;
    o.transform().localScale = scale;
    o.addComponent<tovrel::MeshRenderer>().sharedMaterial = std::make_shared<tovrel::Material>(material);
    return o;
}

}  // namespace freeplay_test
