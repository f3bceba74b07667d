#pragma once
#include "engine/scene/Component.h"

// Marks the menu's root; it has no behaviour of its own.
class MainMenu : public tovrel::Component {
    TOVREL_COMPONENT(MainMenu)
};
