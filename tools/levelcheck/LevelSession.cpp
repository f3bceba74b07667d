/*
 * Runs one level scene in a headless engine and reports on it from outside. start() builds a fresh
 * engine, seeds the random numbers and loads the scene; after that, events may be added and
 * frame() advances the game by one fixed step. The sphere, goal and tutorial are looked up in the
 * live scene at each call, so nothing goes stale when objects move or appear. How the run ended is
 * read from RunOutcome, which is shared by the whole process.
 */
#include "tools/levelcheck/LevelSession.h"

#include "app/Scenes.h"
#include "engine/backends/Backends.h"
#include "engine/math/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Engine.h"
#include "game/Register.h"
#include "game/core/sphereControl.h"
#include "game/levels/IntroLevelScript.h"
#include "game/persistence/RunOutcome.h"
#include "game/persistence/SharedState.h"

namespace levelcheck {

using namespace tovrel;

namespace {

IntroLevelScript* findTutorial(Object& o) {
    if (auto* t = o.getComponent<IntroLevelScript>()) return t;
    for (const auto& c : o.children())
        if (IntroLevelScript* t = findTutorial(*c)) return t;
    return nullptr;
}

// The goal by its marker, as the sphere knows it: a shown object whose material names GoalMat. A
// level may move it or drop it in late, and keeps templates of it switched off.
Object* findGoal(Object& o) {
    // A switched-off object ends the search of its whole branch, so a marker below a hidden
    // template is not found either.
    if (!o.activeSelf()) return nullptr;
    if (auto* r = o.getComponent<MeshRenderer>();
        r && r->sharedMaterial && r->sharedMaterial->name.find("GoalMat") != std::string::npos)
        return &o;
    for (const auto& c : o.children())
        if (Object* f = findGoal(*c)) return f;
    return nullptr;
}

}  // namespace

void registerEverythingOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    registerAllComponents();
}

ScriptedInput::Event tapEvent(Tap tap, int frame) {
    ScriptedInput::Event e;
    e.when = ScriptedInput::Event::When::Frame;
    e.at = frame;
    e.kind = ScriptedInput::Event::Kind::Tap;
    // Mid-height on either side: below the HUD's top fifth, away from the bottom-middle hint button.
    const float y = kScreenHeight / 2.0f;
    // On the 1280 by 720 screen, Grow taps at (960, 360) and Shrink at (320, 360).
    e.pos = tap == Tap::Grow ? Vec2{kScreenWidth * 0.75f, y} : Vec2{kScreenWidth * 0.25f, y};
    return e;
}

LevelSession::LevelSession(std::string scene, std::uint64_t seed) : scene_(std::move(scene)), seed_(seed) {}

LevelSession::~LevelSession() = default;

bool LevelSession::start(std::string& error) {
    registerEverythingOnce();
    // The old engine goes first, so that its teardown cannot disturb the seed and shared state set
    // next for the new run.
    engine_.reset();
    Random::seed(seed_);
    resetSharedState();
    engine_ = std::make_unique<Engine>();
    // The input belongs to this engine's backends, not to the session, so the pointer is taken
    // anew at each start.
    input_ = &installHeadlessBackends(*engine_, {.screenWidth = kScreenWidth, .screenHeight = kScreenHeight}).input;
    registerGameScenes(*engine_);
    if (!engine_->canLoadScene(scene_)) {
        error = "unknown scene \"" + scene_ + "\" (scenes: " + sceneList(*engine_) + ")";
        return false;
    }
    if (!engine_->loadSceneNow(scene_)) {
        error = "scene \"" + scene_ + "\" could not be loaded; see the log";
        return false;
    }
    return true;
}

// Needs a start() first, as input_ is null until then. After a restart the events must be added
// again, because the input is a new one.
void LevelSession::addEvents(std::vector<ScriptedInput::Event> events) { input_->addEvents(std::move(events)); }

void LevelSession::frame() { engine_->frame(kFrameSeconds); }

std::uint64_t LevelSession::frames() const { return engine_ ? engine_->frameCount() : 0; }
bool LevelSession::ended() const { return RunOutcome::last().ended; }
bool LevelSession::completed() const { return RunOutcome::last().ended && RunOutcome::last().completed; }
float LevelSession::score() const { return RunOutcome::last().score; }

std::optional<SphereState> LevelSession::sphere() const {
    Object* o = engine_ ? engine_->findWithTag("Player") : nullptr;
    if (!o) return std::nullopt;
    SphereState s;
    s.position = o->transform().position();
    // Without a body or control the defaults stand: zero velocity and size 2.
    if (auto* body = o->getComponent<Rigidbody>()) s.velocity = body->velocity();
    if (auto* control = o->getComponent<sphereControl>()) s.size = control->SLevel();
    return s;
}

std::optional<Vec3> LevelSession::goal() const {
    if (!engine_) return std::nullopt;
    for (const auto& root : engine_->scene().roots())
        if (Object* g = findGoal(*root)) return g->transform().position();
    return std::nullopt;
}

IntroLevelScript* LevelSession::tutorial() const {
    if (!engine_) return nullptr;
    for (const auto& root : engine_->scene().roots())
        if (IntroLevelScript* t = findTutorial(*root)) return t;
    return nullptr;
}

// The flag is static and may be unset on an ordinary level too, so a tutorial must also be in the
// scene. Testing the flag first saves the walk through the scene.
bool LevelSession::holdsInput() const { return !IntroLevelScript::shrinkPromptDismissed && tutorial(); }

bool LevelSession::awaitingAnswer() const {
    IntroLevelScript* t = holdsInput() ? tutorial() : nullptr;
    return t && t->isYoudontfitDismissed();
}

}  // namespace levelcheck
