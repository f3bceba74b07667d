/*
 * Picks the main camera and converts between world, viewport and pixel coordinates. The
 * conversions share viewProjection, whose aspect comes from pixelSize, so a change to the
 * renderer's viewport shows in the next call. Pixel functions go through the viewport ones, and
 * the rays come from the inverse of the same matrix.
 */
#include "engine/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"

namespace tovrel {

Camera* Camera::main() {
    if (!Engine::hasCurrent()) return nullptr;
    return main(Engine::current());
}

Camera* Camera::main(const Engine& engine) {
    Camera* first = nullptr;
    for (Camera* c : detail::renderList<Camera>(engine)) {
        if (!c->isActiveAndEnabled() || c->destroyPending()) continue;
        // A tagged camera wins wherever it stands in the list; first is only the fallback.
        if (c->object().tag == "MainCamera") return c;
        if (!first) first = c;
    }
    return first;
}

Vec2 Camera::pixelSize() const {
    if (objectPtr()) {
        if (auto* r = engine().system<RenderSystem>())
            return {static_cast<float>(r->viewportWidth()), static_cast<float>(r->viewportHeight())};
    }
    // Without an object or a render system the aspect is still usable, 16:9.
    return {1280, 720};
}

float Camera::aspect() const {
    const Vec2 s = pixelSize();
    return s.y > 0 ? s.x / s.y : 1.0f;
}

Mat4 Camera::viewMatrix() const {
    const Vec3 p = transform().position();
    const Quat q = transform().rotation();
    return glm::lookAtLH(p, p + q * kForward, q * kUp);
}

Mat4 Camera::projectionMatrix() const { return projectionMatrix(aspect()); }

Mat4 Camera::projectionMatrix(float a) const {
    const float n = std::max(nearClipPlane, 1e-4f);
    // Keeps the depth range from being empty, which would divide by zero in the projection.
    const float f = std::max(farClipPlane, n + 1e-3f);
    // How much taller the view is than the field it was given, on a screen narrower than the kept aspect.
    const float widen = keepWidthOfAspect > 0 && a > 0 && a < keepWidthOfAspect ? keepWidthOfAspect / a : 1.0f;
    if (orthographic) {
        // At size 5 and aspect 4:3 with 16:9 kept, widen is 1.333: h is 6.67 and the half width
        // 8.89, the same as 5 * 16 / 9.
        const float h = orthographicSize * widen;
        return glm::orthoLH_NO(-h * a, h * a, -h, h, n, f);
    }
    // The tangent is widened, not the angle, because the visible height grows with it: 60 degrees
    // widened by 1.333 gives about 75.2.
    const float halfTan = std::tan(glm::radians(glm::clamp(fieldOfView, 1e-3f, 179.0f)) * 0.5f) * widen;
    return glm::perspectiveLH_NO(2.0f * std::atan(halfTan), a, n, f);
}

Ray Camera::viewportPointToRay(const Vec2& v) const {
    const Mat4 inv = glm::inverse(viewProjection());
    const Vec2 ndc = v * 2.0f - 1.0f;
    // Clip depth runs from -1 at the near plane to 1 at the far plane, as in the NO projections
    // above.
    Vec4 nearP = inv * Vec4(ndc, -1, 1);
    Vec4 farP = inv * Vec4(ndc, 1, 1);
    const Vec3 a = Vec3(nearP) / nearP.w;
    const Vec3 b = Vec3(farP) / farP.w;
    return {a, glm::normalize(b - a)};
}

Ray Camera::screenPointToRay(const Vec2& pixel) const { return viewportPointToRay(pixel / pixelSize()); }

Vec3 Camera::worldToViewportPoint(const Vec3& world) const {
    const Vec4 clip = viewProjection() * Vec4(world, 1);
    const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    const Vec2 ndc = Vec2(clip) / w;
    // Negative behind the camera, where x and y come out mirrored; callers must check it.
    const float z = glm::dot(world - transform().position(), transform().forward());
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, z};
}

Vec3 Camera::worldToScreenPoint(const Vec3& world) const {
    const Vec3 v = worldToViewportPoint(world);
    const Vec2 s = pixelSize();
    return {v.x * s.x, v.y * s.y, v.z};
}

Vec3 Camera::screenToWorldPoint(const Vec3& screen) const {
    const Ray r = screenPointToRay(Vec2(screen));
    const Vec3 fwd = transform().forward();
    const Vec3 pos = transform().position();
    const float along = glm::dot(r.direction, fwd);
    if (std::abs(along) < 1e-6f) return r.origin;
    // Depth is measured along the forward axis and the ray starts on the near plane: straight
    // ahead with near 0.3, a z of 10 gives t = 9.7.
    const float t = (screen.z - glm::dot(r.origin - pos, fwd)) / along;
    return r.getPoint(t);
}

void Camera::describe(Describer& d) {
    d.field("orthographic", orthographic);
    d.field("fieldOfView", fieldOfView, range(0.001, 179));
    d.field("orthographicSize", orthographicSize, range(0.001, 1e6));
    d.field("nearClipPlane", nearClipPlane, range(0.0001, 1e6));
    d.field("farClipPlane", farClipPlane, range(0.001, 1e7));
    d.field("keepWidthOfAspect", keepWidthOfAspect, range(0, 100));
    d.field("backgroundColor", backgroundColor);
    d.field("cullingMask", cullingMask);
    d.field("depth", depth);
}

void Camera::onCreate() { listed_.join(this, engine()); }
void Camera::onDestroy() { listed_.leave(); }

}  // namespace tovrel
