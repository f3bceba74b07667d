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

void PageSwiper::onStart() { panelLocation_ = transform().position(); }

void PageSwiper::onDrag(const tovrel::PointerEvent& e) {
    const float offset = e.pressPosition.x - e.position.x;
    transform().setPosition(panelLocation_ - tovrel::Vec3(offset, 0, 0));
}

void PageSwiper::onEndDrag(const tovrel::PointerEvent& e) {
    const float screenWidth = tovrel::UiCanvas::screenSize(engine()).x;
    turn(screenWidth > 0 ? (e.pressPosition.x - e.position.x) / screenWidth : 0.0f);
}

void PageSwiper::nextPage() { turn(1.0f); }
void PageSwiper::previousPage() { turn(-1.0f); }

void PageSwiper::turn(float fraction) {
    const float screenWidth = tovrel::UiCanvas::screenSize(engine()).x;
    if (std::abs(fraction) < percentThreshold) {
        SmoothMove(transform().position(), panelLocation_, easing);
        return;
    }
    tovrel::Vec3 target = panelLocation_;
    if (fraction > 0 && currentPage_ < totalPages) {
        ++currentPage_;
        target.x -= screenWidth;
    } else if (fraction < 0 && currentPage_ > 1) {
        --currentPage_;
        target.x += screenWidth;
    }
    SmoothMove(transform().position(), target, easing);
    panelLocation_ = target;
}

bool PageSwiper::step(Glide& g) {
    // Without a duration the glide arrives in its first step.
    g.t += g.seconds > 0 ? engine().time().deltaTime() / g.seconds : 2.0f;
    const float t = std::clamp(g.t, 0.0f, 1.0f);
    const float w = t * t * (3.0f - 2.0f * t);
    transform().setPosition(g.start + (g.end - g.start) * w);
    return g.t <= 1.0f;
}

void PageSwiper::SmoothMove(tovrel::Vec3 startpos, tovrel::Vec3 endpos, float seconds) {
    Glide g{startpos, endpos, seconds, 0.0f};
    if (step(g)) glides_.push_back(g);
}

void PageSwiper::onFrame() {
    std::erase_if(glides_, [this](Glide& g) { return !step(g); });
}
