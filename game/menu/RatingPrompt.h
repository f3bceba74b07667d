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

    // "mailto:" address of the feedback mail, subject escaped, body empty.
    static std::string feedbackMailAddress();

    void showDialog();
    void likingTheGameClicked();
    void notLikingTheGameClicked();
    void dismissedClicked();
    void rateClicked();
    void feedbackClicked();
    void hideDialogs();
    bool anyDialogShown() const;

    void describe(tovrel::Describer& d) override;
    void onStart() override;
};
