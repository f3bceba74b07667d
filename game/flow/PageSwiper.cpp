/*
 * Moves its object sideways with a drag and then glides it to a page's resting place. onDrag
 * places it directly, onEndDrag turns the drag into a fraction of the screen width, and turn picks
 * the target that SmoothMove and onFrame glide to. Targets are worked out in world space but
 * stored in the parent's space.
 */
#include "game/flow/PageSwiper.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/ui/UiCanvas.h"

void PageSwiper::describe(tovrel::Describer& d) {
    UiDragHandler::describe(d);
    d.field("percentThreshold", percentThreshold, tovrel::range(0, 1));
    d.field("easing", easing, tovrel::range(0, 60));
    d.field("totalPages", totalPages, tovrel::range(1, 1000000));
    d.method("nextPage", this, &PageSwiper::nextPage);
    d.method("previousPage", this, &PageSwiper::previousPage);
}

// Places are kept in the parent's space, canvas units: a window that changes size rescales the
// canvas, and a place kept in pixels would then put the pages off where they belong.
tovrel::Vec3 PageSwiper::toWorld(const tovrel::Vec3& local) const {
    const tovrel::Object* parent = object().parent();
    return parent ? parent->transform().transformPoint(local) : local;
}

tovrel::Vec3 PageSwiper::toLocal(const tovrel::Vec3& world) const {
    const tovrel::Object* parent = object().parent();
    return parent ? parent->transform().inverseTransformPoint(world) : world;
}

tovrel::Vec3 PageSwiper::panelLocation() const { return toWorld(panelLocation_); }

// Wherever the object stands at start becomes the rest position of page 1.
void PageSwiper::onStart() { panelLocation_ = transform().localPosition; }

void PageSwiper::onDrag(const tovrel::PointerEvent& e) {
    // Measured from the press point, not the previous event, so repeated events do not add up:
    // pressed at 300 and now at 250, the holder sits 50 left of its rest.
    const float offset = e.pressPosition.x - e.position.x;
    transform().setPosition(panelLocation() - tovrel::Vec3(offset, 0, 0));
}

void PageSwiper::onEndDrag(const tovrel::PointerEvent& e) {
    const float screenWidth = tovrel::UiCanvas::screenSize(engine()).x;
    turn(screenWidth > 0 ? (e.pressPosition.x - e.position.x) / screenWidth : 0.0f);
}

// A full 1.0 is never below a threshold within 0 to 1, so these calls always get past the
// spring-back test.
void PageSwiper::nextPage() { turn(1.0f); }
void PageSwiper::previousPage() { turn(-1.0f); }

void PageSwiper::turn(float fraction) {
    const float screenWidth = tovrel::UiCanvas::screenSize(engine()).x;
    if (std::abs(fraction) < percentThreshold) {
        SmoothMove(transform().position(), panelLocation(), easing);
        return;
    }
    tovrel::Vec3 target = panelLocation();
    if (fraction > 0 && currentPage_ < totalPages) {
        ++currentPage_;
        target.x -= screenWidth;
    } else if (fraction < 0 && currentPage_ > 1) {
        --currentPage_;
        target.x += screenWidth;
    }
    SmoothMove(transform().position(), target, easing);
    // Updated at once rather than on arrival, so a turn made during a glide counts from the new
    // page's place.
    panelLocation_ = toLocal(target);
}

bool PageSwiper::step(Glide& g) {
    // Without a duration the glide arrives in its first step.
    g.t += g.seconds > 0 ? engine().time().deltaTime() / g.seconds : 2.0f;
    const float t = std::clamp(g.t, 0.0f, 1.0f);
    // Smoothstep easing, slow at both ends: a quarter of the time covers about 0.16 of the way,
    // half the time exactly half.
    const float w = t * t * (3.0f - 2.0f * t);
    transform().localPosition = g.start + (g.end - g.start) * w;
    return g.t <= 1.0f;
}

void PageSwiper::SmoothMove(tovrel::Vec3 startpos, tovrel::Vec3 endpos, float seconds) {
    Glide g{toLocal(startpos), toLocal(endpos), seconds, 0.0f};
    // The first step is taken here, so a glide without a duration arrives at once and never enters
    // the list.
    if (step(g)) glides_.push_back(g);
}

void PageSwiper::onFrame() {
    std::erase_if(glides_, [this](Glide& g) { return !step(g); });
}
