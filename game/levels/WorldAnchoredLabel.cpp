/*
 * Projects the anchor's world position to the screen once at the start and then after every frame,
 * and moves this element there. The same pass decides whether the children show.
 */
#include "game/levels/WorldAnchoredLabel.h"

#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"

using namespace tovrel;

void WorldAnchoredLabel::describe(Describer& d) { d.field("anchor", anchor); }

void WorldAnchoredLabel::onStart() { follow(); }

void WorldAnchoredLabel::onAfterFrame() { follow(); }

void WorldAnchoredLabel::follow() {
    const Camera* camera = Camera::main(engine());
    // Behind the camera a point has no place on the screen.
    bool visible = anchor && anchor->activeInHierarchy() && camera;
    if (visible) {
        const Vec3 p = camera->worldToScreenPoint(anchor->transform().position());
        visible = p.z > 0;
        // The element keeps its own z; only x and y come from the projection.
        if (visible) transform().setPosition(Vec3(p.x, p.y, transform().position().z));
    }
    // Only the children are switched, never this object, and only when their state differs.
    for (size_t i = 0; i < object().childCount(); ++i) {
        Object* child = object().child(i);
        if (child->activeSelf() != visible) child->setActive(visible);
    }
}
