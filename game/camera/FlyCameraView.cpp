/*
 * At each scene load, disables the other camera controllers on the main camera's object and adds a
 * FlyCamera that starts from the present view. Without a main camera it only logs a message.
 */
#include "game/camera/FlyCameraView.h"

#include "engine/render/Camera.h"
#include "engine/scene/Object.h"
#include "engine/services/Log.h"
#include "game/camera/FlyCamera.h"
#include "game/camera/FlyCamera2D.h"
#include "game/camera/FollowCameraBase.h"
#include "game/camera/MTPCamera.h"
#include "game/camera/SmoothFollowCamera.h"

void FlyCameraView::sceneLoaded(tovrel::Engine& engine) {
    tovrel::Camera* view = tovrel::Camera::main(engine);
    if (!view) {
        tovrel::log::info("The fly camera has no camera to take over in this scene");
        return;
    }
    tovrel::Object& camera = view->object();
    // The controllers are disabled, not removed, so the component list does not change while it is
    // walked.
    for (const auto& c : camera.components()) {
        if (dynamic_cast<FollowCameraBase*>(c.get()) || dynamic_cast<SmoothFollowCamera*>(c.get()) ||
            dynamic_cast<MTPCamera*>(c.get()) || dynamic_cast<FlyCamera2D*>(c.get()))
            c->enabled = false;
    }
    // A FlyCamera already present keeps its own angles and limits.
    if (camera.getComponent<FlyCamera>()) return;
    // Start from the view the scene gave, so the level builder sees the usual picture first.
    const tovrel::Vec3 euler = camera.transform().eulerAngles();
    auto& fly = camera.addComponent<FlyCamera>();
    // Folds the pitch into a signed range: 350 becomes -10, and the minus below makes it 10, since
    // FlyCamera pitches about the left axis. Unfolded, it would be -350 and be limited to -89.
    const float pitch = euler.x > 180 ? euler.x - 360 : euler.x;
    fly.cameraRotation = {euler.y, -pitch};
    fly.limitYRotation = true;
    fly.rotationLimitsY = {-89, 89};
}
