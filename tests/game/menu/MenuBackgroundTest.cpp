// The menu's endless background track in the shipped menu scene.
#include <gtest/gtest.h>

#include "engine/physics/Rigidbody.h"
#include "game/core/sphereControl.h"
#include "game/menu/MenuScript.h"
#include "tests/game/menu/MenuScene.h"

using menu_test::MenuScene;

namespace {
size_t countObjects(const tovrel::Object& o) {
    size_t n = 1;
    for (auto& c : o.children()) n += countObjects(*c);
    return n;
}
}

TEST(MenuBackground, Debug) {
    MenuScene m;
    m.open();
    auto* menu = m.at("MenuScript").getComponent<MenuScript>();
    for (int i = 0; i < 60; ++i) {
        m.frames(3600);
        auto p = m.at("Sphere").transform().position();
        auto v = m.at("Sphere").getComponent<tovrel::Rigidbody>()->velocity();
        size_t n = 0;
        for (auto& r : m.engine->scene().roots()) n += countObjects(*r);
        auto cam = m.engine->findWithTag("MainCamera")->transform().position();
        printf("min=%d tiles=%zu objs=%zu sphere=(%.2f %.2f) v=%.2f cam=(%.1f %.1f %.1f) shift=(%.0f %.0f)\n", i, menu->liveTiles().size(), n, p.x, p.y, glm::length(v),
               cam.x, cam.y, cam.z, menu->totalShift().x, menu->totalShift().y);
    }
}
