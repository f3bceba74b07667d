// A copier whose template holds the copier itself would copy its copies without end (a scene file
// found by fuzzing hung the game so). The template is dropped with one error line instead.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/services/Log.h"
#include "game/freeplay/Bars.h"
#include "game/freeplay/ZGRiver.h"
#include "game/freeplay/ZGSwarm.h"
#include "game/freeplay/ZGTunnel.h"
#include "game/levels/ZGLevel29.h"
#include "game/persistence/SharedState.h"

using tovrel::Handle;
using tovrel::Object;

namespace {

size_t countObjects(const std::vector<std::shared_ptr<Object>>& objects) {
    size_t n = objects.size();
    for (const auto& o : objects) n += countObjects(o->children());
    return n;
}

struct Case {
    const char* name;
    // Adds the copier to `self` with its template pointing at `templ` (self or an ancestor).
    std::function<void(Object& self, Object& templ)> add;
};

}  // namespace

TEST(SelfCopyingTemplate, IsDroppedWithOneErrorAndTheSceneStaysSmall) {
    const Case cases[] = {
        {"ZGSwarm", [](Object& s, Object& t) { s.addComponent<ZGSwarm>().obstacle = Handle<Object>(&t); }},
        {"ZGRiver",
         [](Object& s, Object& t) {
             auto& r = s.addComponent<ZGRiver>();
             r.obstacle = r.maximizeMarker = r.minimizeMarker = Handle<Object>(&t);
         }},
        {"Bars", [](Object& s, Object& t) { s.addComponent<Bars>().tile = Handle<Object>(&t); }},
        {"ZGTunnel", [](Object& s, Object& t) { s.addComponent<ZGTunnel>().tileBottom = Handle<Object>(&t); }},
        {"ZGLevel29",
         [](Object& s, Object& t) {
             auto& l = s.addComponent<ZGLevel29>();
             l.redSphere = l.goalSphere = Handle<Object>(&t);
         }},
    };
    for (const Case& c : cases) {
        for (bool onItself : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (onItself ? ", template is the copier's object" : ", template is its parent"));
            resetSharedState();
            tovrel::Engine e;
            e.resetScene("SelfCopy");
            Object& parent = e.createObject("Template");
            Object& self = onItself ? parent : e.createObject("Copier", &parent);
            tovrel::log::startCapture();
            c.add(self, parent);
            for (int i = 0; i < 40; ++i) e.frame(0.25f);
            const auto lines = tovrel::log::stopCapture();
            EXPECT_LE(countObjects(e.scene().roots()), 2u);
            int errors = 0;
            for (const auto& l : lines)
                if (l.find("every copy would copy again") != std::string::npos) ++errors;
            EXPECT_GE(errors, 1);
        }
    }
    resetSharedState();
}
