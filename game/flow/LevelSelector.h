#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/ui/Rect2.h"
#include "game/core/LevelCatalogue.h"

// The paged level selector: the numbered levels as buttons on pages of a grid that fills the
// holder, the pages side by side and swiped by a PageSwiper on the holder. Also the loading of a
// numbered level by its id (level number + 1), which every "play this level" button uses.
class LevelSelector : public tovrel::Component {
    TOVREL_COMPONENT(LevelSelector)
public:
    static constexpr std::int32_t numberOfLevels = LevelCatalogue::NUMBERED_LEVELS;
    // Extra width between two pages beyond the holder's own, canvas units.
    static constexpr float PAGE_MARGIN = 40.0f;

    // The page holder and page template: carries a text (the page label) and a child
    // "PanelForGrid" that receives the buttons.
    tovrel::Handle<tovrel::Object> levelHolder;
    // The button template: child "LevelButton" with "LevelNumberText", "ImageIndicator" and
    // "TextIndicator".
    tovrel::Handle<tovrel::Object> levelIcon;
    tovrel::Handle<tovrel::Object> thisCanvas;
    // Horizontal and vertical gap between buttons, canvas units.
    tovrel::Vec2 iconSpacing{0, 0};

    // Loads level id - 1, "Level" + n or "ZGLevel" + n, and with `startMusic` starts the music of
    // its kind; logs the level-start event in every case. False (after "Level not found") when
    // neither scene exists.
    static bool loadLevel(std::int32_t id, bool startMusic);
    // The button-press haptic, then loadLevel.
    static bool loadLevelIfAvailable(std::int32_t id, bool startMusic);

    void renderLevelSelector();
    // Shows again which levels are completed.
    void reRenderLevels();

    std::int32_t amountPerPage() const { return amountPerPage_; }
    // The "LevelButton" objects made, in level order.
    const std::vector<tovrel::Handle<tovrel::Object>>& buttons() const { return buttons_; }

    // A page of the selector: its label and how many buttons it holds, in level order.
    struct Page {
        std::string label;
        std::int32_t levels = 0;
    };
    static std::vector<Page> pagePlan(std::int32_t perPage);

    void describe(tovrel::Describer& d) override;
    void onStart() override;

private:
    void LoadPanels(const std::vector<Page>& plan);
    void SetUpGrid(tovrel::Object& panel);
    void LoadIcons(std::int32_t numberOfIcons, tovrel::Object& parentObject);
    void renderButtonAvailability(tovrel::Object& button, std::int32_t id);

    tovrel::Rect2 panelDimensions;
    tovrel::Rect2 panelDimensionsWithMargin;
    tovrel::Rect2 iconDimensions;
    std::int32_t amountPerPage_ = 1;
    std::int32_t currentLevelCount = 0;
    std::vector<tovrel::Handle<tovrel::Object>> buttons_;
};
