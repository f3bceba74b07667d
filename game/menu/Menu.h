#pragma once
#include <cstdint>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

// The menu's continue button: names and starts the furthest level of the unbroken run of
// completed levels from the tutorial on.
class Menu : public tovrel::Component {
    TOVREL_COMPONENT(Menu)
public:
    static constexpr const char* TUTORIAL_TEXT = "TUTORIAL";

    tovrel::Handle<tovrel::Object> currentLevelText;  // carries a UiText: the button's label
    std::int32_t maxLevel = 0;

    void playClicked();

    void describe(tovrel::Describer& d) override;
    void onStart() override;
};
