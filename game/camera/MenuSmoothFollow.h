#pragma once
#include "game/camera/FollowCameraBase.h"

// The menu's camera: follows the background sphere further back and slower than the play
// camera, with no speed term in its offset.
class MenuSmoothFollow : public FollowCameraBase {
    TOVREL_COMPONENT(MenuSmoothFollow)
public:
    MenuSmoothFollow() : FollowCameraBase(0.7f) {}

    tovrel::Vec3 wantedOffset(int sizeStep) const;

protected:
    tovrel::Vec3 wantedOffsetNow() const override { return wantedOffset(followed.sizeStep()); }
    tovrel::Vec3 lookDirection(const tovrel::Vec3& targetPosition) const override;
};
