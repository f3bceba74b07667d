/*
 * Pushes made-up SDL events into SDL's queue and checks that the input system turns them into
 * touches, keys, axes and window signals. An event takes effect when the next engine frame reads
 * the queue, so each test alternates between pushing and running a frame. SDL is started once for
 * all the tests, and each of them empties the queue before its input system is made, so that
 * nothing is left over from the one before. Controllers are covered in two ways: by a virtual
 * joystick that SDL treats as a device, and by button and axis events pushed directly.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/input/SdlInput.h"

using namespace tovrel;

namespace {
// Synthetic SDL events through the real event queue; no window needed.
struct SdlInputFixture : ::testing::Test {
    Engine engine;
    SdlInput* in = nullptr;
    static void SetUpTestSuite() { ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    static void TearDownTestSuite() { SDL_Quit(); }
    void SetUp() override {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        in = &engine.addSystem(std::make_unique<SdlInput>(nullptr, 1280, 720));
        engine.aliasSystem<Input>(*in);
    }
    // SDL returns 1 when the event was queued, 0 when a filter dropped it and a negative number on
    // failure. The queue keeps a copy, so a test may change its event and push it again.
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // SDL gives the left button's place in window coordinates, with y counted from the top. The
    // default source is an ordinary mouse; SDL_TOUCH_MOUSEID marks events that SDL derived from a
    // touch.
    void mouseButton(bool down, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.which = which;
        e.button.x = x;
        e.button.y = y;
        push(e);
    }
    void mouseMove(int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
        push(e);
    }
    // Finger positions are fractions of the window from 0 to 1, not pixels. The default device
    // merely has to differ from SDL_MOUSE_TOUCHID, which marks touches that SDL made from the
    // mouse.
    void finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 7) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = device;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        push(e);
    }
    void key(bool down, SDL_Keycode sym) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        push(e);
    }
    void frame() { engine.frame(0.02f); }
};

// The window is 720 high, so y = 20 from the top becomes 700 from the bottom. The move of 50
// pixels gives a delta of 50 and, at a tenth per pixel, a "Mouse X" of 5.
TEST_F(SdlInputFixture, MouseIsOneTouchWithTheOriginAtTheBottomLeft) {
    mouseButton(true, 100, 20);
    frame();
    ASSERT_EQ(in->touchCount(), 1);
    EXPECT_EQ(in->touch(0).fingerId, Input::kMouseFingerId);
    EXPECT_EQ(in->touch(0).phase, TouchPhase::Began);
    EXPECT_EQ(in->touch(0).position, Vec2(100, 700));
    EXPECT_TRUE(in->mouseButton(0));
    EXPECT_TRUE(in->getButtonDown("Fire1"));
    mouseMove(150, 20);
    frame();
    EXPECT_EQ(in->touch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(in->touch(0).deltaPosition, Vec2(50, 0));
    EXPECT_FLOAT_EQ(in->getAxis("Mouse X"), 5);
    mouseButton(false, 150, 20);
    frame();
    EXPECT_EQ(in->touch(0).phase, TouchPhase::Ended);
    frame();
    EXPECT_EQ(in->touchCount(), 0);
    // Moving without the button pressed is no touch.
    mouseMove(10, 10);
    frame();
    EXPECT_EQ(in->touchCount(), 0);
    EXPECT_EQ(in->mousePosition(), Vec2(10, 710));
}

// The first finger lands at 0.25 * 1280 = 320 and 720 - 0.25 * 720 = 540. The mouse press at (320,
// 180) is that same point counted from the top. If either synthesized event were let through, one
// touch would count twice.
TEST_F(SdlInputFixture, FingersArriveOnceInPixels) {
    finger(SDL_FINGERDOWN, 555, 0.25f, 0.25f);
    // What SDL would synthesize for the same touch, and a touch synthesized from a mouse.
    mouseButton(true, 320, 180, SDL_TOUCH_MOUSEID);
    finger(SDL_FINGERDOWN, 9, 0.5f, 0.5f, SDL_MOUSE_TOUCHID);
    frame();
    ASSERT_EQ(in->touchCount(), 1);
    // SDL's own finger numbers, 555 here, are replaced by small ones that start at 1.
    EXPECT_EQ(in->touch(0).fingerId, 1);
    EXPECT_EQ(in->touch(0).position, Vec2(320, 540));
    EXPECT_FALSE(in->mouseButton(0));

    finger(SDL_FINGERDOWN, 777, 1.0f, 1.0f);
    finger(SDL_FINGERMOTION, 555, 0.5f, 0.25f);
    frame();
    ASSERT_EQ(in->touchCount(), 2);
    EXPECT_EQ(in->touch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(in->touch(0).position, Vec2(640, 540));
    EXPECT_EQ(in->touch(1).fingerId, 2);
    EXPECT_EQ(in->touch(1).position, Vec2(1280, 0));

    finger(SDL_FINGERUP, 555, 0.5f, 0.25f);
    frame();
    EXPECT_EQ(in->touch(0).phase, TouchPhase::Ended);
    frame();
    // The freed id is given to the next finger.
    finger(SDL_FINGERDOWN, 999, 0.1f, 0.1f);
    frame();
    ASSERT_EQ(in->touchCount(), 2);
    // Finger 777 still holds id 2 and now comes first, while the new finger takes the free id 1
    // and comes second. The list follows the order of arrival, so an index must not be taken for
    // an id.
    EXPECT_EQ(in->touch(1).fingerId, 1);
}

// Shift is still held when focus goes and no release event is ever pushed for it. The input has to
// release it itself, so that it does not stay down when the player comes back.
TEST_F(SdlInputFixture, KeysByNameAndFocusLoss) {
    key(true, SDLK_LSHIFT);
    key(true, SDLK_F11);
    key(true, SDLK_RETURN);
    frame();
    EXPECT_TRUE(in->getKeyDown("left shift"));
    EXPECT_TRUE(in->getKeyDown("f11"));
    EXPECT_TRUE(in->getKeyDown("return"));
    key(false, SDLK_F11);
    frame();
    EXPECT_TRUE(in->getKeyUp("f11"));
    EXPECT_TRUE(in->getKey("left shift"));

    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    push(e);
    frame();
    EXPECT_TRUE(in->focusLost());
    EXPECT_TRUE(in->getKeyUp("left shift"));
    EXPECT_FALSE(in->getKey("left shift"));
    frame();
    EXPECT_FALSE(in->focusLost());

    SDL_Event q{};
    q.type = SDL_QUIT;
    push(q);
    frame();
    EXPECT_TRUE(in->quitRequested());
}

}  // namespace

namespace {

// A controller plugged in while the game runs: SDL's virtual joystick stands in for the device.
TEST_F(SdlInputFixture, AControllerPluggedInDuringPlayIsOpenedAndItsButtonsReadAsPadKeys) {
    // Describes a pad with the full set of axes and buttons, so the button numbers of a game
    // controller can be used on it directly.
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Test pad";
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    // The arrival of the device is an event too, so a frame must run before the pad can be open.
    frame();
    ASSERT_EQ(in->controllerCount(), 1);
    // Attaching returns a device index, while open joysticks are looked up by instance id, so one
    // is turned into the other. The lookup finds only joysticks that have been opened, and the
    // test opens none itself.
    SDL_Joystick* joy = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    ASSERT_NE(joy, nullptr);

    struct Case {
        int button;
        const char* key;
    };
    for (const Case& c : {Case{SDL_CONTROLLER_BUTTON_START, "pad start"},
                          Case{SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "pad left shoulder"},
                          Case{SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "pad right shoulder"},
                          Case{SDL_CONTROLLER_BUTTON_A, "pad a"}}) {
        SDL_JoystickSetVirtualButton(joy, c.button, 1);
        frame();
        EXPECT_TRUE(in->getKeyDown(c.key)) << c.key;
        SDL_JoystickSetVirtualButton(joy, c.button, 0);
        frame();
        EXPECT_TRUE(in->getKeyUp(c.key)) << c.key;
    }
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 1);
    frame();
    // The pad's A button also serves as the named button "Submit", next to its own key name.
    EXPECT_TRUE(in->getButtonDown("Submit"));

    // Pulled out with A held: the button does not stay held.
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0) << SDL_GetError();
    frame();
    frame();
    EXPECT_EQ(in->controllerCount(), 0);
    EXPECT_FALSE(in->getKey("pad a"));
}

// An injected controller button event reaches the same keys.
TEST_F(SdlInputFixture, ControllerButtonEventsReadAsPadKeys) {
    // No pad is attached here, so button events must count even when they come from no opened
    // controller. The same event is pushed twice with only its type changed.
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.button = SDL_CONTROLLER_BUTTON_X;
    push(e);
    frame();
    EXPECT_TRUE(in->getKeyDown("pad x"));
    e.type = SDL_CONTROLLERBUTTONUP;
    push(e);
    frame();
    EXPECT_TRUE(in->getKeyUp("pad x"));
}

// The left stick: the axes past a dead zone, and one key press per push for menus.
TEST_F(SdlInputFixture, LeftStickDrivesTheAxesPastItsDeadZoneAndReadsAsOnePushPerMove) {
    auto stick = [&](int axis, int value) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = static_cast<Uint8>(axis);
        e.caxis.value = static_cast<Sint16>(value);
        push(e);
    };
    struct Case {
        int value;       // SDL's raw left-stick x
        float expected;  // "Horizontal"
    };
    // A dead zone of one fifth fits these numbers: 3000 and -6000 lie below about 6550 and read as
    // 0. Beyond it the rest is stretched to the full range, so 19660, which is 0.6 of the way,
    // gives (0.6 - 0.2) / 0.8 = 0.5.
    for (const Case& c : {Case{0, 0}, Case{3000, 0}, Case{-6000, 0}, Case{32767, 1}, Case{-32768, -1},
                          Case{19660, 0.5f}}) {
        stick(SDL_CONTROLLER_AXIS_LEFTX, c.value);
        frame();
        EXPECT_NEAR(in->getAxis("Horizontal"), c.expected, 0.01f) << c.value;
    }
    // SDL's y points down; the game's "Vertical" points up. The right stick is not bound.
    stick(SDL_CONTROLLER_AXIS_LEFTX, 0);
    stick(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    stick(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    frame();
    EXPECT_NEAR(in->getAxis("Vertical"), 1, 0.01f);
    EXPECT_EQ(in->getAxis("Horizontal"), 0);
    EXPECT_TRUE(in->getKeyDown("pad stick up"));
    // Wobbling while held is no new push; back near the middle ends it.
    stick(SDL_CONTROLLER_AXIS_LEFTY, -14000);
    // At -14000 the stick is still about 0.43 of the way out, which keeps a push alive. Going back
    // to the full -32768 afterwards is therefore the same push, and a menu moves by one entry, not
    // by two.
    frame();
    EXPECT_FALSE(in->getKeyDown("pad stick up"));
    EXPECT_TRUE(in->getKey("pad stick up"));
    stick(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    frame();
    EXPECT_FALSE(in->getKeyDown("pad stick up"));
    stick(SDL_CONTROLLER_AXIS_LEFTY, 0);
    frame();
    EXPECT_TRUE(in->getKeyUp("pad stick up"));
    // A stick held over when the window loses focus rests at once.
    stick(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    frame();
    EXPECT_TRUE(in->getKey("pad stick right"));
    // The stick sends no further event after this, so its last value has to be cleared by the
    // focus loss, both for the key and for the axis.
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    push(lost);
    frame();
    EXPECT_FALSE(in->getKey("pad stick right"));
    EXPECT_EQ(in->getAxis("Horizontal"), 0);
}

}  // namespace
