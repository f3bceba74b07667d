#pragma once
#include <vector>

#include "engine/math/Math.h"
#include "engine/ui/UiDragHandler.h"

// Swipes the level selector's holder from page to page: the holder follows the finger, and a
// drag over percentThreshold of the screen's width turns the page; anything shorter springs back.
class PageSwiper : public tovrel::UiDragHandler {
    TOVREL_COMPONENT(PageSwiper)
public:
    // Fraction of the screen width a drag must cover to change page.
    float percentThreshold = 0.2f;
    // Seconds of game time of the glide to the resting place.
    float easing = 0.5f;
    int totalPages = 1;

    int currentPage() const { return currentPage_; }
    // The holder's resting world position for the current page, pixels.
    tovrel::Vec3 panelLocation() const;
    bool gliding() const { return !glides_.empty(); }

    // Turn one page, as a long enough swipe would (the page buttons and keys use these).
    void nextPage();
    void previousPage();

    void onDrag(const tovrel::PointerEvent& e) override;
    void onEndDrag(const tovrel::PointerEvent& e) override;

    void describe(tovrel::Describer& d) override;
    void onStart() override;
    void onFrame() override;

private:
    tovrel::Vec3 toWorld(const tovrel::Vec3& local) const;
    tovrel::Vec3 toLocal(const tovrel::Vec3& world) const;

    // In the parent's space, as the resting place below.
    struct Glide {
        tovrel::Vec3 start;
        tovrel::Vec3 end;
        float seconds;
        float t;
    };
    // One step of a glide; false once it has arrived.
    bool step(Glide& g);
    void SmoothMove(tovrel::Vec3 startpos, tovrel::Vec3 endpos, float seconds);
    // Glides to the page after (+1) or before (-1) the current one, or back to it at either end.
    void turn(float fraction);

    tovrel::Vec3 panelLocation_{0, 0, 0};  // the holder's local position at rest
    int currentPage_ = 1;
    // Glides run to their end; a later one overrides an earlier one where both move the holder.
    std::vector<Glide> glides_;
};
