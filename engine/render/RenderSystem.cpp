/*
 * Turns the engine's live render components into one FrameData and hands it to the backend's
 * draw(). render() drives this: buildFrame() picks look, camera and lights, then meshes, trails
 * and particles are added in that order, sharing the frame's buffers. The later steps rely on the
 * view, projection and camera position set before them. Overlay quads queued since the last built
 * frame move in first, so they are kept even when no camera exists.
 */
#include "engine/render/RenderSystem.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PointLight.h"
#include "engine/render/RenderRegistry.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/TrailRenderer.h"

namespace tovrel {

namespace {

// CPU time of the calling thread, so time spent blocked is not counted; only differences between
// two readings are used.
double threadCpuMicros() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

template <class T>
bool live(const T* c, const Engine& engine) {
    // Objects awaiting destruction can still be in the lists, as a component leaves its list only
    // in onDestroy or its destructor.
    return &c->engine() == &engine && c->isActiveAndEnabled() && !c->destroyPending() && !c->object().destroyPending();
}

// Frustum planes (a, b, c, d; inside when a x + b y + c z + d >= 0) of a GL-style clip matrix.
struct Frustum {
    // Order: left, right, bottom, top, near, far.
    Vec4 planes[6];
    explicit Frustum(const Mat4& m) {
        // glm stores columns, so transposing makes t[i] row i. The clip rule x >= -w then reads as
        // row 3 plus row 0 being at least zero, and the others follow alike.
        const Mat4 t = glm::transpose(m);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
        for (auto& p : planes) p /= glm::length(Vec3(p));
    }
    // r is the box's reach towards the plane. For the plane x >= 0, a centre at -1 with half-width
    // 2 is kept, as -1 is not below -2; half-width 0.5 is culled. Boxes near a corner may pass
    // while outside, which costs a draw but loses nothing.
    bool visible(const Vec3& center, const Vec3& extents) const {
        for (const auto& p : planes) {
            const float r = extents.x * std::abs(p.x) + extents.y * std::abs(p.y) + extents.z * std::abs(p.z);
            if (glm::dot(Vec3(p), center) + p.w < -r) return false;
        }
        return true;
    }
};

}  // namespace

void RenderSystem::setViewportSize(int width, int height) {
    // At least one pixel each way, so the aspect ratio never divides by zero.
    viewportWidth_ = std::max(width, 1);
    viewportHeight_ = std::max(height, 1);
}

// Neighbouring quads with one texture share a draw. Textures 1, 1, 2, 1 make three runs, because
// merging the last with the first would break submission order.
int RenderSystem::overlayRuns(const std::vector<OverlayQuad>& quads) {
    int runs = 0;
    for (size_t i = 0; i < quads.size(); ++i)
        if (i == 0 || quads[i].texture != quads[i - 1].texture) ++runs;
    return runs;
}

int RenderSystem::drawCallsFor(const FrameData& frame) {
    return kFullscreenDraws + static_cast<int>(frame.batches.size() + frame.effectBatches.size()) +
           overlayRuns(frame.overlay);
}

void RenderSystem::render(Engine& engine) {
    if (!buildsFrames_) {
        stats_ = {};
        timings_ = {};
        return;
    }
    prepare(engine);
    // Room for a busy level up front, so the first frames of a run do not grow the buffers one by one.
    if (frame_.instances.capacity() == 0) frame_.reserve();
    // Taken after prepare() and the reservation, so neither counts as build time.
    const double start = threadCpuMicros();
    buildFrame(engine, frame_);
    stats_ = {};
    stats_.instances = static_cast<int>(frame_.instances.size());
    stats_.batches = static_cast<int>(frame_.batches.size());
    stats_.culled = frame_.culled;
    stats_.particles = frame_.particles;
    stats_.trailSegments = frame_.trailSegments;
    stats_.overlayQuads = static_cast<int>(frame_.overlay.size());
    stats_.pointLights = static_cast<int>(frame_.pointLights.size());
    const double built = threadCpuMicros();
    const auto builtWall = std::chrono::steady_clock::now();
    // The counts are filled in beforehand, and the backend gets them by reference to add its own.
    draw(frame_, stats_);
    // Build CPU time, draw CPU time and draw wall time, in microseconds; the last also includes
    // time spent waiting.
    timings_ = {built - start, threadCpuMicros() - built,
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - builtWall).count()};
}

void RenderSystem::buildFrame(Engine& engine, FrameData& out) {
    out.clear();
    out.viewportWidth = viewportWidth_;
    out.viewportHeight = viewportHeight_;
    // Swapping instead of copying lets the two buffers trade places and keep their memory; the
    // clear then drops what came back from the frame.
    out.overlay.swap(overlay_);
    overlay_.clear();

    out.look = SceneLook{};
    bool sceneLook = false;
    for (RenderSettings* s : detail::renderList<RenderSettings>(engine)) {
        if (live(s, engine)) {
            out.look = s->look;
            sceneLook = true;
            break;
        }
    }

    Camera* cam = Camera::main(engine);
    if (!cam) {
        // Without a camera the frame is only this background and the overlay.
        out.background = out.look.fogColor;
        return;
    }
    // Without settings of its own, the scene fades into its camera's background.
    if (!sceneLook) out.look.fogColor = cam->backgroundColor;
    out.hasCamera = true;
    out.view = cam->viewMatrix();
    out.projection = cam->projectionMatrix(static_cast<float>(viewportWidth_) / static_cast<float>(viewportHeight_));
    out.cameraPosition = cam->transform().position();
    out.background = cam->backgroundColor;

    for (PointLight* l : detail::renderList<PointLight>(engine)) {
        if (!live(l, engine) || l->intensity <= 0 || l->range <= 0) continue;
        // Masking with 31 keeps the shift within the mask's 32 bits. Layer 3 is seen when bit 3 is
        // set: 8 >> 3 leaves 1.
        if (((cam->cullingMask >> (l->object().layer & 31)) & 1) == 0) continue;
        out.pointLights.push_back(
            {l->transform().position(), Vec3(l->color.r, l->color.g, l->color.b) * l->intensity, l->range});
    }
    // The lights that reach nearest to the camera win when there are too many.
    if (out.pointLights.size() > kMaxPointLights) {
        const Vec3 eye = out.cameraPosition;
        // Ranked by distance minus range: a light 20 m away reaching 15 m scores 5 and beats one
        // 10 m away reaching 3 m, which scores 7. Only the kept front part needs sorting.
        std::partial_sort(out.pointLights.begin(), out.pointLights.begin() + kMaxPointLights, out.pointLights.end(),
                          [&](const PointLightData& a, const PointLightData& b) {
                              return glm::length(a.position - eye) - a.range < glm::length(b.position - eye) - b.range;
                          });
        out.pointLights.resize(kMaxPointLights);
    }
    // Only the first live one in creation order lights the scene.
    for (DirectionalLight* l : detail::renderList<DirectionalLight>(engine)) {
        if (!live(l, engine)) continue;
        out.hasDirectionalLight = true;
        out.directionalDirection = l->direction();
        out.directionalColor = Vec3(l->color.r, l->color.g, l->color.b) * l->intensity;
        break;
    }

    buildMeshes(engine, out);
    // Additive effects come before blended ones within each kind, and all trails before all
    // particles, giving at most four effect batches.
    for (bool additive : {true, false}) buildTrails(engine, out, additive);
    for (bool additive : {true, false}) buildParticles(engine, out, additive);
}

void RenderSystem::buildMeshes(Engine& engine, FrameData& out) {
    // Not null here, because buildFrame() returns early when there is no main camera.
    Camera* cam = Camera::main(engine);
    const Frustum frustum(out.projection * out.view);
    const Vec3 eye = out.cameraPosition;
    const Vec3 forward = cam->transform().forward();
    candidates_.clear();
    for (MeshRenderer* r : detail::renderList<MeshRenderer>(engine)) {
        if (!live(r, engine) || !r->mesh || r->mesh->indices().empty()) continue;
        if (((cam->cullingMask >> (r->object().layer & 31)) & 1) == 0) continue;
        const Mesh& mesh = *r->mesh;
        const Mat4 model = r->transform().localToWorld();
        const Bounds& b = mesh.bounds();
        const Vec3 c = Vec3(model * Vec4(b.center(), 1));
        const Vec3 e = b.extents();
        // Half-size of the world-aligned box around the transformed one. Absolute values stop
        // rotated axes cancelling out: a quarter turn about z makes (2, 1, 0) into (1, 2, 0).
        const Vec3 we(std::abs(model[0][0]) * e.x + std::abs(model[1][0]) * e.y + std::abs(model[2][0]) * e.z,
                      std::abs(model[0][1]) * e.x + std::abs(model[1][1]) * e.y + std::abs(model[2][1]) * e.z,
                      std::abs(model[0][2]) * e.x + std::abs(model[1][2]) * e.y + std::abs(model[2][2]) * e.z);
        if (!frustum.visible(c, we)) {
            ++out.culled;
            continue;
        }
        const Material& m = r->sharedMaterial ? *r->sharedMaterial : *Materials::defaultMaterial();
        const Color em = m.getColor(Material::kEmissionColor);
        Candidate cand;
        // The low two bits hold the blend mode and the rest the shape: shape 5 with blend value 1
        // gives 21.
        cand.key = (mesh.shapeId() << 2) | static_cast<uint64_t>(m.blend);
        // Distance along the view direction, not straight-line distance; it is negative behind the
        // eye.
        cand.depth = glm::dot(c - eye, forward);
        // A broken transform must not break the sort's ordering.
        if (std::isnan(cand.depth)) cand.depth = 0;
        cand.order = static_cast<uint32_t>(candidates_.size());
        cand.mesh = &mesh;
        cand.blend = m.blend;
        cand.instance = {model, m.color.vec(), Vec4(em.r, em.g, em.b, m.smoothness),
                         Vec4(m.lit ? 1.0f : 0.0f, m.emissionStrength, 0, 0)};
        candidates_.push_back(cand);
    }
    // Opaque by shape, so each shape is one instanced draw; blended ones back to front after them.
    // Ties keep submission order; one total order instead of stable sorts, which take a scratch
    // buffer from the heap each frame.
    std::sort(candidates_.begin(), candidates_.end(), [](const Candidate& a, const Candidate& b) {
        const bool aBlended = a.blend != BlendMode::Opaque, bBlended = b.blend != BlendMode::Opaque;
        if (aBlended != bBlended) return bBlended;
        if (!aBlended && a.key != b.key) return a.key < b.key;
        if (aBlended && a.depth != b.depth) return a.depth > b.depth;
        return a.order < b.order;
    });
    for (const Candidate& c : candidates_) {
        // Only the last batch can grow, because a batch is one contiguous run of instances.
        // Blended objects in the order sphere, cube, sphere therefore need three batches, while
        // opaque ones were sorted by shape and need two. Different meshes with the same shape id
        // still share a batch, which is then marked pulled.
        MeshBatch* last = out.batches.empty() ? nullptr : &out.batches.back();
        if (!last || last->mesh->shapeId() != c.mesh->shapeId() || last->blend != c.blend)
            out.batches.push_back({c.mesh, c.blend, static_cast<uint32_t>(out.instances.size()), 0});
        else if (last->mesh != c.mesh)
            last->pulled = true;
        out.instances.push_back(c.instance);
        // Kept in step with instances, so entry i names the mesh of instance i even where a batch
        // mixes meshes.
        out.instanceMeshes.push_back(c.mesh);
        ++out.batches.back().count;
    }
}

// Builds a camera-facing ribbon per trail, with two vertices at each point, and gathers all trails
// of one blend mode into a single batch.
void RenderSystem::buildTrails(Engine& engine, FrameData& out, bool additive) {
    const float now = engine.time().time();
    const uint32_t firstIndex = static_cast<uint32_t>(out.effectIndices.size());
    for (TrailRenderer* t : detail::renderList<TrailRenderer>(engine)) {
        if (t->additive != additive || !live(t, engine)) continue;
        const auto& pts = t->points();
        ribbon_.clear();
        for (const auto& p : pts) ribbon_.push_back(p.position);
        // A head sitting exactly on the newest point is left out, as it would add a segment of no
        // length.
        const bool head = t->hasHead() && (pts.empty() || t->headPosition() != pts.back().position);
        if (head) ribbon_.push_back(t->headPosition());
        if (ribbon_.size() < 2) continue;
        // Indices count from the start of the shared vertex buffer, so each trail offsets its own
        // by this base.
        const uint32_t base = static_cast<uint32_t>(out.effectVertices.size());
        Vec3 lastSide(0, 0, 0);
        for (size_t i = 0; i < ribbon_.size(); ++i) {
            // The head has no stored point and counts as brand new, age 0.
            const float age = i < pts.size() ? t->ageFraction(pts[i], now) : 0.0f;
            const Vec3& p = ribbon_[i];
            // Runs from the previous to the next point, which smooths corners; the ends use their
            // single neighbour.
            const Vec3 tangent = ribbon_[std::min(i + 1, ribbon_.size() - 1)] - ribbon_[i > 0 ? i - 1 : 0];
            Vec3 side = glm::cross(tangent, out.cameraPosition - p);
            const float len = glm::length(side);
            // The cross product vanishes when the path points straight at the camera or two points
            // coincide. The previous side is reused then, or world up at the first point.
            side = len > 1e-8f ? side / len : (i > 0 ? lastSide : Vec3(0, 1, 0));
            // Where the path turns back on itself (a point on the rim of a rolling sphere does at
            // every touch of the ground) the side flips; keeping it on the same side as before
            // stops the ribbon twisting into a bow tie.
            if (i > 0 && glm::dot(side, lastSide) < 0) side = -side;
            lastSide = side;
            const float half = t->widthAt(age) * 0.5f;
            const Vec4 col = t->colorAt(age).vec();
            Vec3 lo = p - side * half, hi = p + side * half;
            // On the inside of a turn tighter than the ribbon is wide, an edge would run backwards
            // and fold the segment over the one before; that edge waits where it was instead.
            if (i > 0) {
                const Vec3 step = p - ribbon_[i - 1];
                // The previous point's pair, as already adjusted. The pointer must be used before
                // the pushes below, which may move the buffer.
                const EffectVertex* prev = &out.effectVertices[out.effectVertices.size() - 2];
                if (glm::dot(lo - prev[0].position, step) < 0) lo = prev[0].position;
                if (glm::dot(hi - prev[1].position, step) < 0) hi = prev[1].position;
            }
            out.effectVertices.push_back({lo, col, Vec2(age, 0)});
            out.effectVertices.push_back({hi, col, Vec2(age, 1)});
        }
        // Two triangles per segment: with base 0, the first uses vertices 0, 1, 3 and 0, 3, 2.
        // Four points give three segments and 18 indices.
        for (uint32_t i = 0; i + 1 < ribbon_.size(); ++i) {
            const uint32_t a = base + i * 2;
            out.effectIndices.insert(out.effectIndices.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
        }
        out.trailSegments += static_cast<int>(ribbon_.size() - 1);
    }
    const uint32_t count = static_cast<uint32_t>(out.effectIndices.size()) - firstIndex;
    // Skipped when nothing was added, so no empty draw is counted.
    if (count) out.effectBatches.push_back({additive, false, firstIndex, count});
}

void RenderSystem::buildParticles(Engine& engine, FrameData& out, bool additive) {
    const Mat4& v = out.view;
    // The rows of the view's rotation are the camera's right and up axes in world space, so the
    // quads face the view.
    const Vec3 right(v[0][0], v[1][0], v[2][0]);
    const Vec3 up(v[0][1], v[1][1], v[2][1]);
    const uint32_t firstIndex = static_cast<uint32_t>(out.effectIndices.size());
    for (ParticleSystem* ps : detail::renderList<ParticleSystem>(engine)) {
        if (ps->additive != additive || !live(ps, engine) || ps->particleCount() == 0) continue;
        const bool local = ps->simulationSpace == SimulationSpace::Local;
        // World particles are already placed. For local ones the object's scale moves the centre
        // but does not change the quad's size.
        const Mat4 model = local ? ps->transform().localToWorld() : Mat4(1);
        for (const Particle& p : ps->particles()) {
            const Vec3 c = local ? Vec3(model * Vec4(p.position, 1)) : p.position;
            const float h = ps->sizeOf(p) * 0.5f;
            const Vec4 col = ps->colorOf(p).vec();
            const uint32_t base = static_cast<uint32_t>(out.effectVertices.size());
            // Corner coordinates run from -1 to 1, so (0, 0) is the particle's centre.
            out.effectVertices.push_back({c + (-right - up) * h, col, Vec2(-1, -1)});
            out.effectVertices.push_back({c + (-right + up) * h, col, Vec2(-1, 1)});
            out.effectVertices.push_back({c + (right + up) * h, col, Vec2(1, 1)});
            out.effectVertices.push_back({c + (right - up) * h, col, Vec2(1, -1)});
            out.effectIndices.insert(out.effectIndices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            ++out.particles;
        }
    }
    const uint32_t count = static_cast<uint32_t>(out.effectIndices.size()) - firstIndex;
    if (count) out.effectBatches.push_back({additive, true, firstIndex, count});
}

}  // namespace tovrel
