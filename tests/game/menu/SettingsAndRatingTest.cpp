// The settings panel and the rating prompt in the shipped menu scene.
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/services/Platform.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiSlider.h"
#include "engine/ui/UiText.h"
#include "engine/ui/UiToggle.h"
#include "game/core/sphereControl.h"
#include "game/menu/InGameMusicScript.h"
#include "game/menu/MenuScript.h"
#include "game/menu/RatingPrompt.h"
#include "game/menu/SettingsScript.h"
#include "game/persistence/Saver.h"
#include "tests/game/menu/MenuScene.h"

using menu_test::MenuScene;
using tovrel::HapticType;

namespace {

// The order of these constants matters: the card's path is built from the panel's when the program
// starts, and constants in one file are set up from top to bottom.
const std::string kSettings = "MenuCanvas/SettingsPanel";
const std::string kCard = kSettings + "/Card";
const std::string kPrompt = "MenuCanvas/RatingPrompt";

// Looks up its controls by scene path on every call and keeps nothing but the scene reference.
// That is why one Settings can be used on after a second m.open(), when the controls may be
// different objects.
struct Settings {
    MenuScene& m;
    SettingsScript& script() { return *m.at(kSettings).getComponent<SettingsScript>(); }
    tovrel::UiSlider& sfx() { return *m.at(kCard + "/SfxSlider").getComponent<tovrel::UiSlider>(); }
    tovrel::UiSlider& music() { return *m.at(kCard + "/MusicSlider").getComponent<tovrel::UiSlider>(); }
    tovrel::UiToggle& vibrations() { return *m.at(kCard + "/VibrationsToggle").getComponent<tovrel::UiToggle>(); }
    void open() {
        m.at("MenuScript").getComponent<MenuScript>()->showSettings();
        m.frames(1);
    }
    // Reads the volume at the audio source itself, after the music multiplier, so it shows what is
    // heard and neither the slider's value nor the stored one.
    float musicSource() { return InGameMusicScript::find(*m.engine)->audioSource()->volume; }
    float effectSource() { return m.at("Sphere").getComponent<sphereControl>()->audioSource(1)->volume; }
};

}  // namespace

TEST(Settings, FirstOpeningShowsFullVolumesAndVibrationsOn) {
    MenuScene m;
    m.open();
    Settings s{m};
    s.open();
    EXPECT_FLOAT_EQ(s.sfx().value(), 1.0f);
    EXPECT_FLOAT_EQ(s.music().value(), 1.0f);
    EXPECT_TRUE(s.vibrations().isOn());
    // The expected number is written out to pin the multiplier as well: a slider at 1 must give 1
    // * VOLUME_MULTI = 0.6 at the source.
    EXPECT_FLOAT_EQ(s.musicSource(), 0.6f);
}

TEST(Settings, SlidersAreHeardAtOnceButStoredOnlyByDoneOrFeedback) {
    MenuScene m;
    m.open();
    Settings s{m};
    s.open();
    // setValue fires the change handler, as a player's drag would; setValueWithoutNotify would
    // leave both sources at their old volume and the next two checks would fail.
    s.sfx().setValue(0.5f);
    s.music().setValue(0.25f);
    EXPECT_FLOAT_EQ(s.effectSource(), 0.5f * sphereControl::VOL_SFX_MULTI);
    EXPECT_FLOAT_EQ(s.musicSource(), 0.25f * InGameMusicScript::VOLUME_MULTI);
    // Nothing has been stored yet, so both reads still give the default of 1 while the sources
    // already play at the new volumes.
    EXPECT_FLOAT_EQ(Saver::readSFXVolume(), 1.0f);
    EXPECT_FLOAT_EQ(Saver::readMusicVolume(), 1.0f);
    // Cleared so that the comparison below sees the haptic of the done button alone, whatever
    // opening the panel or moving the sliders played.
    m.haptics->clear();
    s.script().doneClicked();
    EXPECT_EQ(m.haptics->played, std::vector<HapticType>{HapticType::Selection});
    EXPECT_FLOAT_EQ(Saver::readSFXVolume(), 0.5f);
    EXPECT_FLOAT_EQ(Saver::readMusicVolume(), 0.25f);
    EXPECT_FALSE(m.shown(kSettings));

    // Feedback stores as done does and leads into the rating question.
    s.open();
    s.music().setValue(0.75f);
    s.script().giveFeedbackClicked();
    EXPECT_FLOAT_EQ(Saver::readMusicVolume(), 0.75f);
    EXPECT_FALSE(m.shown(kSettings));
    EXPECT_TRUE(m.shown(kPrompt + "/FirstDialog"));

    // Leaving the menu any other way keeps the stored volumes.
    m.open();
    s.open();
    s.music().setValue(0.1f);
    // Loading the menu again drops the open panel with neither button pressed. The 0.1 was heard
    // but not stored, so the 0.75 from the feedback step has to remain.
    m.open();
    EXPECT_FLOAT_EQ(Saver::readMusicVolume(), 0.75f);
}

TEST(Settings, DoneKeepsStoredVolumesThatTheSlidersAlreadyShowed) {
    MenuScene m;
    // Both volumes go into the store before the scene opens, so the scripts find them there from
    // their first frame on.
    Saver::saveSFXVolume(0.4f);
    Saver::saveMusicVolume(0.3f);
    m.open();
    Settings s{m};
    // The scene's sliders already stand where the store says: no change handler fires.
    s.sfx().setValueWithoutNotify(0.4f);
    s.music().setValueWithoutNotify(0.3f);
    s.open();
    // With no handler fired, done must not write a value that only a handler would have set: that
    // value would still be at its starting point and would replace the stored 0.4 and 0.3.
    s.script().doneClicked();
    EXPECT_FLOAT_EQ(Saver::readSFXVolume(), 0.4f);
    EXPECT_FLOAT_EQ(Saver::readMusicVolume(), 0.3f);
}

TEST(Settings, SwitchingVibrationsOnPlaysOneHapticAndOffNone) {
    MenuScene m;
    m.open();
    Settings s{m};
    s.open();
    m.haptics->clear();
    // Unlike the sliders, the switch stores its value as soon as it changes: the checks below read
    // the store and the sphere's own flag with no click on done in between.
    s.vibrations().setIsOn(false);
    EXPECT_TRUE(m.haptics->played.empty());
    EXPECT_FALSE(Saver::readVibrationsEnabled());
    EXPECT_FALSE(m.at("Sphere").getComponent<sphereControl>()->VibrationsEnabled());
    s.vibrations().setIsOn(true);
    EXPECT_EQ(m.haptics->played, std::vector<HapticType>{HapticType::Selection});
    EXPECT_TRUE(Saver::readVibrationsEnabled());
}

// The policy lies over the settings controls: nothing of them may show through its text.
TEST(Settings, ThePrivacyPolicyIsOpaque) {
    MenuScene m;
    m.open();
    for (const std::string& path : {kSettings + "/PrivacyPolicy", kSettings + "/PrivacyPolicy/Card"}) {
        auto* image = m.at(path).getComponent<tovrel::UiImage>();
        ASSERT_NE(image, nullptr) << path;
        // Compared exactly, since even an alpha slightly below 1 would let the controls behind
        // shine through. Panel and card are both checked because each has an image of its own.
        EXPECT_EQ(image->color.a, 1.0f) << path;
    }
}

TEST(Settings, ThePrivacyPolicyOpensAndClosesWithoutAHaptic) {
    MenuScene m;
    m.open();
    Settings s{m};
    s.open();
    m.haptics->clear();
    s.script().togglePrivacyPolicy();
    EXPECT_TRUE(m.shown(kSettings + "/PrivacyPolicy"));
    s.script().togglePrivacyPolicy();
    EXPECT_FALSE(m.shown(kSettings + "/PrivacyPolicy"));
    EXPECT_TRUE(m.haptics->played.empty());
}

TEST(RatingPrompt, AsksOnEveryFourthVisitUntilRatedOrFeedbackWasSent) {
    // Over 13 visits a dismissed question returns on 4, 8 and 12. Rating or sending feedback on
    // visit 4 ends the series, so 8 and 12 stay quiet.
    struct Case {
        const char* answer;  // what the player does when asked: dismiss, rate or feedback
        std::vector<int> askedOn;
    };
    for (const Case& c : {Case{"dismiss", {4, 8, 12}}, Case{"rate", {4}}, Case{"feedback", {4}}}) {
        SCOPED_TRACE(c.answer);
        // Each answer gets a scene of its own whose visit count has to start at 0; a count carried
        // over would shift the visits asked on and break the total of 13 below.
        MenuScene m;
        std::vector<int> asked;
        for (int visit = 1; visit <= 13; ++visit) {
            m.open();
            if (!m.shown(kPrompt + "/FirstDialog")) continue;
            asked.push_back(visit);
            auto& prompt = *m.at(kPrompt).getComponent<RatingPrompt>();
            if (std::string(c.answer) == "dismiss") {
                prompt.dismissedClicked();
            } else if (std::string(c.answer) == "rate") {
                // The first dialog only sorts players: a yes leads to the rating dialog and a no
                // to the feedback dialog, and the series ends with the click made there.
                prompt.likingTheGameClicked();
                EXPECT_TRUE(m.shown(kPrompt + "/RateDialog"));
                prompt.rateClicked();
            } else {
                prompt.notLikingTheGameClicked();
                EXPECT_TRUE(m.shown(kPrompt + "/FeedbackDialog"));
                prompt.feedbackClicked();
            }
            EXPECT_FALSE(prompt.anyDialogShown());
        }
        EXPECT_EQ(asked, c.askedOn);
        // The count goes on after the question has been settled, so all three answers end at the
        // same 13.
        EXPECT_EQ(Saver::getMenuOpenCount(), 13);
        // The settings' feedback button still leads into the question.
        Settings s{m};
        s.open();
        s.script().giveFeedbackClicked();
        // A rating or sent feedback silences only the question asked by visit count; the settings
        // button opens it even then.
        EXPECT_TRUE(m.shown(kPrompt + "/FirstDialog"));
    }
}

TEST(RatingPrompt, FeedbackOpensTheMailAndRateOpensTheListingOnlyOnPhones) {
    EXPECT_EQ(RatingPrompt::feedbackMailAddress(), "mailto:feedback@tovrel.app?subject=Tovrel%20-%20Feedback&body=");
    MenuScene m;
    m.open();
    auto& prompt = *m.at(kPrompt).getComponent<RatingPrompt>();
    prompt.feedbackClicked();
    EXPECT_EQ(m.urls->opened, std::vector<std::string>{RatingPrompt::feedbackMailAddress()});
    // The mail could be opened, so the prompt counts as done. When opening fails, the flag stays
    // unset, as the mail fallback test checks.
    EXPECT_TRUE(Saver::rateGameDialogShown());
    m.urls->opened.clear();
    prompt.rateClicked();  // the desktop: the dialogs close and the prompt is done, nothing opens
    EXPECT_TRUE(m.urls->opened.empty());
    for (auto kind : {tovrel::PlatformKind::Android, tovrel::PlatformKind::IOS}) {
        tovrel::Platform::overrideForTests(kind);
        prompt.rateClicked();
    }
    // The override is global, so it is lifted before the next ASSERT, which returns at once on
    // failure and would leave later tests running as a phone.
    tovrel::Platform::overrideForTests(std::nullopt);
    ASSERT_EQ(m.urls->opened.size(), 2u);
    EXPECT_NE(m.urls->opened[0], m.urls->opened[1]);
    // rfind with start position 0 can match only at the very front, so a result of 0 means the
    // address begins with this prefix.
    for (const auto& url : m.urls->opened) EXPECT_EQ(url.rfind("https://", 0), 0u);
}

// With no mail program the player is told where to write, can copy the address, and the question
// keeps coming on every fourth visit since no feedback could be sent.
TEST(RatingPrompt, FeedbackWithoutAMailProgramShowsTheAddressToCopy) {
    MenuScene m;
    // Makes the opener report failure. It still records what it was asked to open, which is how
    // the mail address can be checked further down.
    m.urls->opens = false;
    // The clipboard outlives a single test, so it is emptied first; otherwise text copied earlier
    // could pass for the work of the copy button.
    tovrel::Clipboard::setText("");
    std::vector<int> asked;
    for (int visit = 1; visit <= 8; ++visit) {
        m.open();
        if (!m.shown(kPrompt + "/FirstDialog")) continue;
        asked.push_back(visit);
        auto& prompt = *m.at(kPrompt).getComponent<RatingPrompt>();
        m.tap(kPrompt + "/FirstDialog/Card/NoButton");
        m.tap(kPrompt + "/FeedbackDialog/Card/FeedbackButton");
        EXPECT_EQ(m.urls->opened.back(), RatingPrompt::feedbackMailAddress());
        ASSERT_TRUE(m.shown(kPrompt + "/MailFallbackDialog"));
        EXPECT_TRUE(prompt.anyDialogShown());
        EXPECT_EQ(m.at(kPrompt + "/MailFallbackDialog/Card/Address").getComponent<tovrel::UiText>()->text,
                  "feedback@tovrel.app");
        m.tap(kPrompt + "/MailFallbackDialog/Card/CopyButton");
        EXPECT_EQ(tovrel::Clipboard::text(), "feedback@tovrel.app");
        EXPECT_EQ(m.at(kPrompt + "/MailFallbackDialog/Card/CopyButton/Label").getComponent<tovrel::UiText>()->text,
                  RatingPrompt::COPIED_TEXT);
        m.tap(kPrompt + "/MailFallbackDialog/Card/DismissButton");
        EXPECT_FALSE(prompt.anyDialogShown());
    }
    // The question returns on visit 8 although the feedback button was pressed on visit 4, because
    // only a mail that opened settles it.
    EXPECT_EQ(asked, (std::vector<int>{4, 8}));
    EXPECT_FALSE(Saver::rateGameDialogShown());
    tovrel::Clipboard::setBackend(nullptr);
}

TEST(RatingPrompt, AVisitCountAtTheTopOfItsRangeStaysThere) {
    MenuScene m;
    Saver::saveMenuOpenCount(INT32_MAX);
    // Opening the menu normally adds one to the count. One more than INT32_MAX does not fit in the
    // type, so the count has to hold its value instead of wrapping to a negative number.
    m.open();
    EXPECT_EQ(Saver::getMenuOpenCount(), INT32_MAX);
}
