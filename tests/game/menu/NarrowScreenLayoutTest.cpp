// Every button of the menu, its panels, the HUD and the level summary stays whole on the screen,
// on a phone held upright as on the landscape windows the game was laid out for.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/UiButton.h"
#include "engine/ui/UiRect.h"
#include "game/core/sphereControl.h"
#include "game/menu/MenuScript.h"
#include "tests/game/menu/MenuScene.h"

using namespace tovrel;
using menu_test::MenuScene;

namespace {

struct Screen {
    int width, height;
};

// Returns how many shown buttons it checked, so a page that shows none fails too.
int expectButtonsInside(Object& o, Screen s, const std::string& path) {
    if (!o.activeInHierarchy()) return 0;
    int buttons = 0;
    if (o.getComponent<UiButton>()) {
        auto* r = o.getComponent<UiRect>();
        EXPECT_NE(r, nullptr) << path;
        if (r) {
            const Rect2 w = r->worldRect();
            EXPECT_TRUE(w.min.x >= -0.5f && w.min.y >= -0.5f && w.max.x <= s.width + 0.5f && w.max.y <= s.height + 0.5f)
                << path << " spans (" << w.min.x << ", " << w.min.y << ")-(" << w.max.x << ", " << w.max.y << ") on "
                << s.width << "x" << s.height;
            ++buttons;
        }
    }
    for (const auto& c : o.children()) buttons += expectButtonsInside(*c, s, path + "/" + c->name);
    return buttons;
}

const Screen kScreens[] = {{390, 844}, {360, 800}, {600, 1000}, {844, 390}, {1280, 720}, {800, 600}, {1080, 1080}};

TEST(NarrowScreenLayout, MenuAndItsPanelsKeepEveryButtonOnScreen) {
    for (Screen s : kScreens) {
        MenuScene m(s.width, s.height);
        m.open();
        m.open();  // the second launch: the normal buttons
        auto& menu = *m.at("MenuScript").getComponent<MenuScript>();
        const std::string at = " at " + std::to_string(s.width) + "x" + std::to_string(s.height);
        EXPECT_GT(expectButtonsInside(m.at("MenuCanvas/NormalButtons"), s, "NormalButtons"), 0) << at;
        menu.toggleSelectInfLevel();
        m.frames(1);
        EXPECT_GT(expectButtonsInside(m.at("MenuCanvas/FreePlayPanel"), s, "FreePlayPanel"), 0) << at;
        menu.toggleSelectInfLevel();
        menu.showSettings();
        m.frames(1);
        EXPECT_GT(expectButtonsInside(m.at("MenuCanvas/SettingsPanel"), s, "SettingsPanel"), 0) << at;
    }
}

TEST(NarrowScreenLayout, HudAndSummaryKeepEveryButtonOnScreen) {
    for (Screen s : kScreens) {
        MenuScene m(s.width, s.height);
        ASSERT_TRUE(m.engine->loadSceneNow("Level1"));
        m.frames(2);
        const std::string at = " at " + std::to_string(s.width) + "x" + std::to_string(s.height);
        EXPECT_GT(expectButtonsInside(*m.engine->findRoot("HUD"), s, "HUD"), 0) << at;
        m.engine->findWithTag("Player")->getComponent<sphereControl>()->endLevel(true);
        m.frames(120);  // the summary has come in and settled
        // Repeat, menu and next level, at least.
        EXPECT_GE(expectButtonsInside(*m.engine->findRoot("Summary"), s, "Summary"), 3) << at;
    }
}

}  // namespace
