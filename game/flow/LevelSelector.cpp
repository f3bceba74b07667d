/*
 * Builds the level selection screen and opens the level whose button is pressed. On start it
 * measures the holder and the button template, works out how many buttons fit, and has pagePlan
 * divide the chapters into pages; LoadPanels then copies a page per entry and fills it through
 * SetUpGrid and LoadIcons. The rectangles must be measured before the panels are built, because
 * page places and grid cells come from them. buttons_ keeps the finished buttons so that
 * reRenderLevels can refresh their state without building them again.
 */
#include "game/flow/LevelSelector.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiGridLayout.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"
#include "game/core/LevelCatalogue.h"
#include "game/core/LevelLoader.h"
#include "game/flow/PageSwiper.h"
#include "game/flow/ParTimes.h"
#include "game/persistence/Saver.h"

namespace {

const tovrel::Color kCompletedColor{0, 1, 0, 1};
const tovrel::Color kAvailableColor{0, 0, 1, 1};

// An empty handle gives a zero rectangle. The layout is run before measuring, so the size does not
// depend on an earlier layout pass.
tovrel::Rect2 rectOf(const tovrel::Handle<tovrel::Object>& object) {
    tovrel::Rect2 r{};
    if (object) {
        if (auto* rect = object->getComponent<tovrel::UiRect>()) rect->layout();
        tovrel::uiLocalRect(*object, r);
    }
    return r;
}

// Copies `original` onto the canvas as it sits there, then moves it under `parent` keeping
// where it is on the screen.
tovrel::Object& copyInto(tovrel::Engine& e, const tovrel::Object& original, tovrel::Object* canvas, tovrel::Object& parent) {
    tovrel::Object& copy = e.instantiate(original, canvas ? canvas : &parent);
    copy.setParent(&parent, true);
    return copy;
}

}  // namespace

bool LevelSelector::loadLevel(std::int32_t id, bool startMusic) { return LevelLoader::loadLevel(id, startMusic); }

bool LevelSelector::loadLevelIfAvailable(std::int32_t id, bool startMusic) {
    return LevelLoader::loadLevelIfAvailable(id, startMusic);
}

void LevelSelector::describe(tovrel::Describer& d) {
    d.field("levelHolder", levelHolder);
    d.field("levelIcon", levelIcon);
    d.field("thisCanvas", thisCanvas);
    d.field("iconSpacing", iconSpacing);
    d.method("reRenderLevels", this, &LevelSelector::reRenderLevels);
}

void LevelSelector::onStart() { renderLevelSelector(); }

void LevelSelector::renderLevelSelector() {
    currentLevelCount = 0;
    buttons_.clear();
    if (!levelHolder || !levelIcon) {
        tovrel::log::info("The level selector has no " + std::string(levelHolder ? "button template" : "page holder") +
                          "; no level buttons are made");
        return;
    }
    panelDimensions = rectOf(levelHolder);
    panelDimensionsWithMargin = panelDimensions;
    // Only the right edge moves, so this width is the step from one page to the next: a holder
    // 1000 wide gives 1040.
    panelDimensionsWithMargin.max.x += PAGE_MARGIN;
    iconDimensions = rectOf(levelIcon);

    // A row of n buttons has n - 1 gaps, so one gap is added to the holder's width before
    // dividing. A width of 1000 with buttons of 180 and gaps of 20 gives 1020 / 200 = 5.1, so 5
    // columns, which take 980.
    const double columns = std::floor((static_cast<double>(panelDimensions.width()) + iconSpacing.x) /
                                      (static_cast<double>(iconDimensions.width()) + iconSpacing.x));
    const double rows = std::floor((static_cast<double>(panelDimensions.height()) + iconSpacing.y) /
                                   (static_cast<double>(iconDimensions.height()) + iconSpacing.y));
    const double perPage = columns * rows;
    // A button size and gap that add up to zero divide by zero, and the infinity or NaN that
    // results is caught here as well.
    if (!std::isfinite(perPage) || perPage < 1) {
        // A holder too small for one button would otherwise make endless pages.
        tovrel::log::info("The level holder fits no level button; showing one per page");
        amountPerPage_ = 1;
    } else {
        // The limit is applied while the value is still a double, since converting one too large
        // for the integer type is undefined.
        amountPerPage_ = static_cast<std::int32_t>(std::min<double>(perPage, numberOfLevels));
    }
    LoadPanels(pagePlan(amountPerPage_));
}

// One chapter to a page, labelled with the chapter's name, so a page is a part of the campaign
// rather than a count of buttons. A holder too small for a whole chapter splits it over pages of
// its own ("FOUNDRY 1/2").
std::vector<LevelSelector::Page> LevelSelector::pagePlan(std::int32_t perPage) {
    std::vector<Page> plan;
    // The division below needs at least 1, and callers other than renderLevelSelector may pass
    // anything.
    perPage = std::max(1, perPage);
    for (const auto& chapter : LevelCatalogue::chapters()) {
        const std::int32_t levels = chapter.lastLevel - chapter.firstLevel + 1;
        // Rounds up, so a remainder gets a page of its own: 20 levels at 8 per page make (20 + 7)
        // / 8 = 3 parts, holding 8, 8 and 4.
        const std::int32_t parts = (levels + perPage - 1) / perPage;
        for (std::int32_t part = 0; part < parts; ++part) {
            std::string label = chapter.name;
            if (parts > 1) label += " " + std::to_string(part + 1) + "/" + std::to_string(parts);
            plan.push_back({label, std::min(perPage, levels - part * perPage)});
        }
    }
    return plan;
}

void LevelSelector::LoadPanels(const std::vector<Page>& plan) {
    const auto numberOfPanels = static_cast<std::int32_t>(plan.size());
    tovrel::Engine& e = engine();
    tovrel::Object& holder = *levelHolder;
    tovrel::Object* canvas = thisCanvas.get();
    // Copied before the holder receives anything, so pages do not hold pages.
    tovrel::Object& pageTemplate = e.instantiate(holder, canvas ? canvas : holder.parent());
    // The template is switched off while it serves as the source of copies; each page is switched
    // on after copying.
    pageTemplate.setActive(false);

    // A swiper already on the holder is kept with its settings, and only its page count is
    // replaced.
    PageSwiper* swiper = holder.getComponent<PageSwiper>();
    if (!swiper) swiper = &holder.addComponent<PageSwiper>();
    swiper->totalPages = numberOfPanels;

    for (std::int32_t i = 1; i <= numberOfPanels; ++i) {
        tovrel::Object& page = copyInto(e, pageTemplate, canvas, holder);
        page.setActive(true);
        page.name = "Page-" + std::to_string(i);
        if (auto* label = page.getComponentInChildren<tovrel::UiText>())
            label->text = plan[static_cast<size_t>(i - 1)].label;
        // The first page sits at 0 and each later one a full step to the right, for example 0,
        // 1040 and 2080.
        const tovrel::Vec2 place{static_cast<float>(i - 1) * panelDimensionsWithMargin.width(), 0};
        page.transform().localPosition = tovrel::Vec3(place, 0);
        if (auto* rect = page.getComponent<tovrel::UiRect>()) {
            // For a page with a UiRect the same place is also written as an anchored position,
            // which counts from the anchor reference and so has that subtracted.
            rect->anchoredPosition = place - rect->anchorReference();
            rect->applyAnchoredPosition();
        }
        tovrel::Object* grid = page.find("PanelForGrid");
        if (!grid) {
            tovrel::log::info("The level page has no \"PanelForGrid\"; its buttons go on the page itself");
            grid = &page;
        }
        SetUpGrid(*grid);
        // The second bound stops the ids at numberOfLevels, even if the chapters together were to
        // list more levels than that.
        LoadIcons(std::min(plan[static_cast<size_t>(i - 1)].levels, numberOfLevels - currentLevelCount), *grid);
    }
    // The pages were all copied from the template, so it can go only after the loop.
    e.destroy(pageTemplate);
}

void LevelSelector::SetUpGrid(tovrel::Object& panel) {
    auto* grid = panel.getComponent<tovrel::UiGridLayout>();
    if (!grid) grid = &panel.addComponent<tovrel::UiGridLayout>();
    grid->cellSize = iconDimensions.size();
    grid->spacing = iconSpacing;
    grid->childAlignment = "MiddleCenter";
}

void LevelSelector::LoadIcons(std::int32_t numberOfIcons, tovrel::Object& parentObject) {
    tovrel::Engine& e = engine();
    for (std::int32_t k = 0; k < numberOfIcons; ++k) {
        // The count runs on from the previous page. The id is used up before the button is looked
        // for, so a skipped button does not shift the numbers of those after it.
        const std::int32_t id = ++currentLevelCount;
        tovrel::Object& icon = copyInto(e, *levelIcon, thisCanvas.get(), parentObject);
        icon.setActive(true);
        tovrel::Object* button = icon.find("LevelButton");
        if (!button) {
            tovrel::log::info("The level button template has no \"LevelButton\"; level " + std::to_string(id) +
                              " gets no button");
            continue;
        }
        if (auto* pressable = button->getComponent<tovrel::UiButton>())
            pressable->addListener([id] { loadLevelIfAvailable(id, true); });
        // This text is more than a label: reRenderLevels reads the id back from it, so it must
        // stay a bare number.
        if (tovrel::Object* number = button->find("LevelNumberText"))
            if (auto* text = number->getComponent<tovrel::UiText>()) text->text = std::to_string(id);
        renderButtonAvailability(*button, id);
        buttons_.emplace_back(button);
    }
}

// Ids start at 1 and stored levels at 0, hence id - 1 in each lookup: button 1 shows the state of
// level 0. An indicator missing from the template is simply left out.
void LevelSelector::renderButtonAvailability(tovrel::Object& button, std::int32_t id) {
    const bool done = Saver::levelIsCompleted(id - 1);
    if (tovrel::Object* indicator = button.find("TextIndicator"))
        if (auto* text = indicator->getComponent<tovrel::UiText>()) text->text = done ? "Completed" : "Available";
    if (tovrel::Object* indicator = button.find("ImageIndicator"))
        if (auto* image = indicator->getComponent<tovrel::UiImage>()) image->color = done ? kCompletedColor : kAvailableColor;
    // The medal beside the Part's indicators: shown once the stored best is at or under par.
    if (tovrel::Object* medal = button.find("MedalIndicator")) medal->setActive(ParTimes::hasMedal(id - 1));
}

// Refreshes the indicators of the buttons already made, for use after the stored progress has
// changed. The id comes from the button's own number text, because buttons_ holds handles only and
// its positions need not match the ids when a button was skipped.
void LevelSelector::reRenderLevels() {
    for (auto& button : buttons_) {
        if (!button) continue;
        tovrel::Object* number = button->find("LevelNumberText");
        auto* text = number ? number->getComponent<tovrel::UiText>() : nullptr;
        if (!text) continue;
        std::int32_t id = 0;
        const char* first = text->text.data();
        const char* last = first + text->text.size();
        auto [end, ec] = std::from_chars(first, last, id);
        // The whole text must be a number: "12" passes, while "12a" stops at the "a" and is logged
        // and skipped.
        if (ec != std::errc() || end != last) {
            tovrel::log::info("A level button reads \"" + text->text + "\", which is no level number");
            continue;
        }
        renderButtonAvailability(*button, id);
    }
}
