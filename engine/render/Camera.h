#pragma once
#include "engine/math/Math.h"
#include "engine/render/Ray.h"
#include "engine/render/RenderRegistry.h"
#include "engine/scene/Component.h"

namespace tovrel {

// A view of the world from the object's position along its forward axis (left-handed: looking
// along +z, +x is to the right on screen). Screen points are pixels with the origin bottom left.
class Camera : public Component {
    TOVREL_COMPONENT(Camera)
public:
    bool orthographic = false;
    float fieldOfView = 60;      // degrees, vertical (at aspects of keepWidthOfAspect and wider)
    // On a screen narrower than this aspect (width / height) the view widens its vertical field so
    // that it shows as much across as at this aspect: a 4:3 window sees as far ahead as 16:9.
    // 0 keeps the vertical field at every aspect.
    float keepWidthOfAspect = 16.0f / 9.0f;
    float orthographicSize = 5;  // half the view's height in metres
    float nearClipPlane = 0.3f;  // metres
    float farClipPlane = 1000;   // metres
    Color backgroundColor{0.035f, 0.04f, 0.07f, 1};
    int cullingMask = -1;  // bit per layer drawn
    float depth = 0;       // among several cameras, the highest depth is drawn last

    // The active camera on an object tagged "MainCamera", else the first active camera; nullptr
    // when there is none.
    static Camera* main();
    static Camera* main(const class Engine& engine);

    // The size of the screen in pixels this camera maps to (the renderer's viewport).
    Vec2 pixelSize() const;
    float aspect() const;

    Mat4 viewMatrix() const;
    Mat4 projectionMatrix() const;
    Mat4 projectionMatrix(float aspect) const;
    Mat4 viewProjection() const { return projectionMatrix() * viewMatrix(); }

    // The ray from the camera through a pixel (origin bottom left).
    Ray screenPointToRay(const Vec2& pixel) const;
    // x, y in pixels (origin bottom left); z the distance in metres in front of the camera.
    Vec3 worldToScreenPoint(const Vec3& world) const;
    // The inverse: a pixel (x, y) and a distance z in front of the camera.
    Vec3 screenToWorldPoint(const Vec3& screen) const;
    // Viewport points: 0..1 across the screen.
    Vec3 worldToViewportPoint(const Vec3& world) const;
    Ray viewportPointToRay(const Vec2& viewport) const;

    void describe(Describer& d) override;
    void onCreate() override;
    void onDestroy() override;

private:
    detail::RenderListEntry<Camera> listed_;
};

}  // namespace tovrel
