/*
 * Turns a camera with the mouse and, while "Fire1" is held, places it at a picked object plus an
 * offset. The pick comes first, so its ray uses the main camera's view before this call's turn.
 * The angles add up in cameraRotation and replace the transform's rotation at each call, with or
 * without input.
 */
#include "game/camera/MTPCamera.h"

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "game/camera/FlyControls.h"

void MTPCamera::describe(tovrel::Describer& d) {
    d.field("sensitivity", sensitivity);
    d.field("offset", offset);
    d.field("rotationLimitsX", rotationLimitsX);
    d.field("rotationLimitsY", rotationLimitsY);
    d.field("limitXRotation", limitXRotation);
    d.field("limitYRotation", limitYRotation);
    d.field("useMousePosition", useMousePosition);
}

void MTPCamera::onAfterFrame() {
    const tovrel::Input* input = engine().system<tovrel::Input>();
    const float dt = engine().time().deltaTime();
    if (input && input->getButton("Fire1")) {
        tovrel::Camera* view = tovrel::Camera::main(engine());
        tovrel::PhysicsWorld* world = tovrel::PhysicsWorld::of(engine());
        if (view && world) {
            // (0.5, 0.5) is a pixel, near the bottom left corner, not the middle of the screen.
            const tovrel::Vec2 pixel = useMousePosition ? input->mousePosition() : tovrel::Vec2(0.5f, 0.5f);
            const tovrel::Ray ray = view->screenPointToRay(pixel);
            tovrel::RaycastHit hit;
            // The object's own position is used, not the point that was hit, so any spot on the
            // same object gives the same place. The offset is not turned with the camera, and a
            // miss leaves the camera where it is.
            if (world->raycast(ray.origin, ray.direction, hit) && hit.collider)
                transform().setPosition(hit.collider->object().transform().position() + offset);
        }
    }
    if (input) {
        cameraRotation.x += input->getAxis("Mouse X") * sensitivity * dt;
        // Subtracted because a positive pitch looks down, so a positive mouse axis tilts the view
        // up. At sensitivity 120, an axis value of 0.5 over 0.02 seconds turns it by 1.2 degrees.
        cameraRotation.y -= input->getAxis("Mouse Y") * sensitivity * dt;
    }
    cameraRotation.x = fly_controls::limit(cameraRotation.x, limitXRotation, rotationLimitsX);
    cameraRotation.y = fly_controls::limit(cameraRotation.y, limitYRotation, rotationLimitsY);
    // The two angles swap places: pitch turns about x and heading about y, with the roll held at
    // 0.
    transform().setRotation(tovrel::quatFromEuler({cameraRotation.y, cameraRotation.x, 0}));
}
