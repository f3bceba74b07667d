// The tutorial's prompts keep the lines they were written in: no line of theirs is broken again by
// the panel's width, on a wide screen or on a 4:3 one.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiText.h"
#include "tests/game/menu/MenuScene.h"

using namespace tovrel;

namespace {

struct Screen {
    int width, height;
};

TEST(TutorialPromptLayout, EachLineOfBothPromptsFitsItsPanel) {
    // The first two sizes are 4:3 and the last two 16:9, and each gets a scene of its own, so
    // nothing measured at one size carries over to the next.
    for (Screen s : {Screen{800, 600}, Screen{1024, 768}, Screen{1280, 720}, Screen{1920, 1080}}) {
        menu_test::MenuScene m(s.width, s.height);
        ASSERT_TRUE(m.engine->loadSceneNow("Level0"));
        for (const char* panel : {"HUD/LeftPanel", "HUD/RightPanel"}) {
            Object& p = m.at(panel);
            p.setActive(true);
            for (const auto& c : p.children()) c->setActive(true);
        }
        // The frame runs after the panels and their children are switched on and before anything
        // is measured, so the scale and the rectangles come from a canvas that has run at this
        // screen size.
        m.frames(1);
        const float scale = m.engine->findRoot("HUD")->getComponent<UiCanvas>()->scaleFactor();
        for (const char* path : {"HUD/LeftPanel/LeftPanelText", "HUD/RightPanel/RightPanelText"}) {
            auto* text = m.at(path).getComponent<UiText>();
            ASSERT_NE(text, nullptr) << path;
            const float room = m.at(path).getComponent<UiRect>()->worldRect().size().x;
            const std::string whole = text->text;
            std::istringstream lines(whole);
            for (std::string line; std::getline(lines, line);) {
                text->text = line;
                EXPECT_LE(text->preferredSize().x * scale, room)
                    << path << " at " << s.width << "x" << s.height << ": \"" << line << "\"";
            }
            text->text = whole;
        }
    }
}

}  // namespace
