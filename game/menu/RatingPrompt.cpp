/*
 * Leads the player through a chain of four dialogs, each a scene object switched on or off.
 * Starting the component decides whether the first one opens; its two answers swap it for the
 * rating or the feedback dialog, and the buttons there close everything before a link is opened.
 * One stored flag ends the asking: rating sets it at once, feedback when the mail link was
 * accepted. If it was not, the fourth dialog shows the address to copy.
 */
#include "game/menu/RatingPrompt.h"

#include <climits>
#include <string>

#include "engine/scene/Object.h"
#include "engine/services/Platform.h"
#include "engine/services/UrlOpener.h"
#include "engine/ui/UiText.h"
#include "game/core/ButtonHaptic.h"
#include "game/menu/ProductLinks.h"
#include "game/persistence/Saver.h"

namespace {
void show(const tovrel::Handle<tovrel::Object>& o, bool on) {
    if (o) o->setActive(on);
}
bool shown(const tovrel::Handle<tovrel::Object>& o) { return o && o->activeInHierarchy(); }
// Null for an unset handle as well as for an object without a UiText, so callers test the result
// before writing.
tovrel::UiText* textOf(const tovrel::Handle<tovrel::Object>& o) { return o ? o->getComponent<tovrel::UiText>() : nullptr; }
}  // namespace

std::string RatingPrompt::feedbackMailAddress() {
    std::string subject = tovrel::escapeUrlForm(product::FEEDBACK_SUBJECT);
    // Mail clients read "+" literally; a "+" of the subject itself was escaped to "%2B" above.
    std::string spaced;
    // A space of the subject arrives here as "+" and leaves as "%20"; every other character passes
    // unchanged.
    for (char c : subject) spaced += c == '+' ? std::string("%20") : std::string(1, c);
    return std::string("mailto:") + product::FEEDBACK_ADDRESS + "?subject=" + spaced + "&body=";
}

void RatingPrompt::describe(tovrel::Describer& d) {
    d.field("firstDialog", firstDialog);
    d.field("rateDialog", rateDialog);
    d.field("feedbackDialog", feedbackDialog);
    d.field("mailFallbackDialog", mailFallbackDialog);
    d.field("mailAddressText", mailAddressText);
    d.field("copyLabel", copyLabel);
    d.method("showDialog", this, &RatingPrompt::showDialog);
    d.method("likingTheGameClicked", this, &RatingPrompt::likingTheGameClicked);
    d.method("notLikingTheGameClicked", this, &RatingPrompt::notLikingTheGameClicked);
    d.method("dismissedClicked", this, &RatingPrompt::dismissedClicked);
    d.method("rateClicked", this, &RatingPrompt::rateClicked);
    d.method("feedbackClicked", this, &RatingPrompt::feedbackClicked);
    d.method("hideDialogs", this, &RatingPrompt::hideDialogs);
    d.method("copyAddressClicked", this, &RatingPrompt::copyAddressClicked);
}

void RatingPrompt::onStart() {
    const std::int32_t stored = Saver::getMenuOpenCount();
    // A count at the top of its range stays there instead of wrapping round.
    const std::int32_t n = stored < INT32_MAX ? stored + 1 : INT32_MAX;
    // Stored 3 gives n = 4 and asks; stored 4 gives 5 and does not; 8 and 12 ask again. The lower
    // bound keeps out 0 and negative counts, which also divide by 4. A count held at INT32_MAX
    // leaves remainder 3, so it no longer asks.
    if (n >= 4 && n % 4 == 0 && !Saver::rateGameDialogShown()) showDialog();
    Saver::saveMenuOpenCount(n);
}

void RatingPrompt::showDialog() { show(firstDialog, true); }

void RatingPrompt::likingTheGameClicked() {
    vibrateButtonPress();
    show(firstDialog, false);
    show(rateDialog, true);
}

void RatingPrompt::notLikingTheGameClicked() {
    vibrateButtonPress();
    show(firstDialog, false);
    show(feedbackDialog, true);
}

// Leaves the stored flag alone, so the question returns on a later fourth visit.
void RatingPrompt::dismissedClicked() {
    vibrateButtonPress();
    hideDialogs();
}

void RatingPrompt::rateClicked() {
    vibrateButtonPress();
    // Stored before the link is tried and whatever the platform, so the desktop case, which opens
    // nothing, ends the asking too.
    Saver::saveRateGameDialogShown(true);
    hideDialogs();
    switch (tovrel::Platform::current()) {
        case tovrel::PlatformKind::Android:
            tovrel::UrlOpener::open(product::ANDROID_LISTING);
            break;
        case tovrel::PlatformKind::IOS:
            tovrel::UrlOpener::open(product::IOS_LISTING);
            break;
        case tovrel::PlatformKind::Desktop:
            break;
    }
}

void RatingPrompt::feedbackClicked() {
    vibrateButtonPress();
    hideDialogs();
    if (tovrel::UrlOpener::open(feedbackMailAddress())) {
        Saver::saveRateGameDialogShown(true);
        return;
    }
    // No mail program took it: say where to write, and keep asking on the usual visits, since no
    // feedback could be sent from here.
    if (auto* t = textOf(mailAddressText)) t->text = product::FEEDBACK_ADDRESS;
    // Clears a "COPIED" left from an earlier opening of this dialog.
    if (auto* t = textOf(copyLabel)) t->text = COPY_TEXT;
    show(mailFallbackDialog, true);
}

void RatingPrompt::copyAddressClicked() {
    vibrateButtonPress();
    const bool copied = tovrel::Clipboard::setText(product::FEEDBACK_ADDRESS);
    if (auto* t = textOf(copyLabel)) t->text = copied ? COPIED_TEXT : COPY_TEXT;
}

void RatingPrompt::hideDialogs() {
    show(firstDialog, false);
    show(rateDialog, false);
    show(feedbackDialog, false);
    show(mailFallbackDialog, false);
}

bool RatingPrompt::anyDialogShown() const {
    return shown(firstDialog) || shown(rateDialog) || shown(feedbackDialog) || shown(mailFallbackDialog);
}
