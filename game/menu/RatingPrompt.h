#pragma once
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

// Counts the visits to the menu and, on every fourth until the player has rated the game or sent
// feedback, asks whether they like it: yes leads to the game's listing, no to a feedback mail.
class RatingPrompt : public tovrel::Component {
    TOVREL_COMPONENT(RatingPrompt)
public:
    tovrel::Handle<tovrel::Object> firstDialog;     // do you like the game?
    tovrel::Handle<tovrel::Object> rateDialog;      // then rate it
    tovrel::Handle<tovrel::Object> feedbackDialog;  // then tell us why
    // Shown when no mail program took the feedback mail: the address (in `mailAddressText`, a
    // UiText) and a copy button whose label (`copyLabel`, a UiText) confirms the copy.
    tovrel::Handle<tovrel::Object> mailFallbackDialog;
    tovrel::Handle<tovrel::Object> mailAddressText;
    tovrel::Handle<tovrel::Object> copyLabel;

    static constexpr const char* COPY_TEXT = "COPY";
    static constexpr const char* COPIED_TEXT = "COPIED";

    // "mailto:" address of the feedback mail, subject escaped, body empty.
    static std::string feedbackMailAddress();

    void showDialog();
    void likingTheGameClicked();
    void notLikingTheGameClicked();
    void dismissedClicked();
    void rateClicked();
    void feedbackClicked();
    // Puts the feedback address on the clipboard.
    void copyAddressClicked();
    void hideDialogs();
    bool anyDialogShown() const;

    void describe(tovrel::Describer& d) override;
    void onStart() override;
};
