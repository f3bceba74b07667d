/*
 * Draws the 3D part of a frame into the multisampled HDR buffer. drawBackground binds and clears
 * that buffer, and drawScene relies on the binding and the cleared depth it leaves. drawScene sets
 * the mesh uniforms, uploads the instances, draws the mesh batches and then the effects over them.
 * The passes share GL's global state (blending, depth writes, culling, polygon offset), which
 * drawScene puts back at its end. The list returned by uploadInstances tells drawBatches whether
 * pulled batches can go out in one call.
 */
#include <cmath>

#include <algorithm>

#include "engine/render/detail/GlRendererImpl.h"

namespace tovrel {

using namespace gl_detail;
using Impl = GlRenderer::Impl;

// Clears the HDR buffer to the scene's background gradient.
void Impl::drawBackground(const FrameData& f) {
    const int w = f.viewportWidth, h = f.viewportHeight;
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
    glViewport(0, 0, w, h);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    // glClear obeys the depth mask, so with writes off the old depth would survive the clear.
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(bgProg);
    glUniform3f(bgColor, f.background.r, f.background.g, f.background.b);
    glUniform1f(bgAspect, static_cast<float>(w) / static_cast<float>(h));
    // The shader reads these values only with the backdrop on. The drift is small, 2.0 at a camera
    // x of 500, and fmod keeps its size below 1000 so the noise keeps its float precision.
    const SceneLook& l = f.look;
    glUniform4f(bgBackdrop, l.backdrop ? 1.0f : 0.0f, l.horizon, l.stars, l.silhouettes);
    // The ridge drifts slowly as the camera travels, far away as it is.
    glUniform2f(bgRidge, l.silhouetteSharpness, std::fmod(f.cameraPosition.x * 0.004f, 1000.0f));
    glUniform3f(bgSkyTop, l.skyTop.r, l.skyTop.g, l.skyTop.b);
    glUniform3f(bgSkyHorizon, l.skyHorizon.r, l.skyHorizon.g, l.skyHorizon.b);
    glUniform3f(bgSkyBottom, l.skyBottom.r, l.skyBottom.g, l.skyBottom.b);
    glUniform3f(bgStarColor, l.starColor.r, l.starColor.g, l.starColor.b);
    glUniform3f(bgRidgeColor, l.silhouetteColor.r, l.silhouetteColor.g, l.silhouetteColor.b);
    // Drawn with the depth test off, which also stops depth writes, so the cleared depth stays and
    // the scene lands in front.
    fullscreen();
}

// The lit meshes, then ribbons and billboards, depth-tested over the background.
void Impl::drawScene(const FrameData& f) {
    const Mat4 vp = f.projection * f.view;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Triangles that run clockwise on screen are the front ones. The fragment shader's
    // gl_FrontFacing follows the same setting when it flips normals.
    glFrontFace(GL_CW);
    // Leaves meshProg in use, which drawBatches needs for the uniforms it sets.
    setMeshUniforms(f, vp);
    drawBatches(f, uploadInstances(f));
    // A see-through batch may have come last and left the offset on, which would shift the effects
    // in depth.
    glDisable(GL_POLYGON_OFFSET_FILL);
    if (!f.effectBatches.empty()) drawEffects(f, vp);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}

void Impl::setMeshUniforms(const FrameData& f, const Mat4& vp) {
    glUseProgram(meshProg);
    glUniformMatrix4fv(mu.viewProj, 1, GL_FALSE, &vp[0][0]);
    glUniform3fv(mu.camPos, 1, &f.cameraPosition[0]);
    Vec4 pos[kMaxPointLights];
    Vec3 col[kMaxPointLights];
    // Lights past the limit are dropped in list order. The shader's arrays hold eight, so the
    // constant and those sizes have to change together.
    const int n = static_cast<int>(std::min<size_t>(f.pointLights.size(), kMaxPointLights));
    for (int i = 0; i < n; ++i) {
        pos[i] = Vec4(f.pointLights[i].position, f.pointLights[i].range);
        col[i] = f.pointLights[i].color;
    }
    glUniform1i(mu.pointCount, n);
    // With no lights the arrays above are unset and stay here; a count of 0 keeps the shader from
    // reading old ones.
    if (n) {
        glUniform4fv(mu.pointPos, n, &pos[0][0]);
        glUniform3fv(mu.pointColor, n, &col[0][0]);
    }
    // Without a directional light its colour is black, so its term adds nothing whatever the
    // direction.
    const Vec3 dirColor = f.hasDirectionalLight ? f.directionalColor : Vec3(0);
    glUniform3fv(mu.dirDir, 1, &f.directionalDirection[0]);
    glUniform3fv(mu.dirColor, 1, &dirColor[0]);
    glUniform3f(mu.sky, f.look.ambientSky.r, f.look.ambientSky.g, f.look.ambientSky.b);
    glUniform3f(mu.ground, f.look.ambientGround.r, f.look.ambientGround.g, f.look.ambientGround.b);
    glUniform3f(mu.fogColor, f.look.fogColor.r, f.look.fogColor.g, f.look.fogColor.b);
    glUniform3f(mu.fog, f.look.fogStart, f.look.fogEnd, f.look.fog ? 1.0f : 0.0f);
    glUniform1i(mu.pulled, 0);
}

// Every instance of the frame in one buffer; each batch points its attributes at its range. Returns
// the pulled instances, as preparePulled does.
const std::vector<InstanceData>* Impl::uploadInstances(const FrameData& f) {
    const std::vector<InstanceData>* pulled = preparePulled(f);
    // The pulled list stands in for the frame's own instances, yet the size below comes from
    // f.instances, so both must have the same length and order.
    const InstanceData* instances = pulled ? pulled->data() : f.instances.data();
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const size_t bytes = f.instances.size() * sizeof(InstanceData);
    if (bytes > instanceCapacity) {
        // Grows at least twofold: from 1000 bytes, a need of 1200 gives 2000, so a slowly growing
        // scene seldom reallocates.
        instanceCapacity = std::max(bytes, instanceCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
    } else {
        // Asking for the same size with no data lets the driver hand out fresh storage instead of
        // waiting for draws that still read the old.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances);
    return pulled;
}

void Impl::drawBatches(const FrameData& f, const std::vector<InstanceData>* pulled) {
    BlendMode current = BlendMode::Opaque;
    // Makes the first batch set its state even when it is opaque, since GL may hold something
    // else.
    bool first = true;
    for (const MeshBatch& b : f.batches) {
        if (b.blend != current || first) {
            first = false;
            current = b.blend;
            if (current == BlendMode::Opaque) {
                glDisable(GL_BLEND);
                glDepthMask(GL_TRUE);
                glDisable(GL_POLYGON_OFFSET_FILL);
            } else {
                glEnable(GL_BLEND);
                glDepthMask(GL_FALSE);
                // A see-through surface where a solid one lies (the ghost of the best run over
                // the sphere) sits just behind it, so the two never flicker in depth.
                glEnable(GL_POLYGON_OFFSET_FILL);
                // Pushes depth away by the surface's slope plus eight of the smallest depth steps;
                // a surface facing the camera moves by the eight alone.
                glPolygonOffset(1.0f, 8.0f);
                if (current == BlendMode::Additive)
                    glBlendFunc(GL_ONE, GL_ONE);
                else
                    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            }
            glUniform1i(mu.additive, current == BlendMode::Additive ? 1 : 0);
        }
        if (!b.pulled) {
            drawMesh(*b.mesh, b.first, b.count);
        } else if (pulled) {
            // The shape's triangles from its first mesh; every copy's vertices from the buffer.
            glUniform1i(mu.pulled, 1);
            drawMesh(*b.mesh, b.first, b.count);
            glUniform1i(mu.pulled, 0);
        } else {
            // Without the shared vertex buffer, neighbours with the same mesh are drawn as one
            // run. The loop goes one past the end to flush the last run, and the bounds test comes
            // first so that index is not read. From first 10, meshes A A B B B draw A at 10 for 2,
            // then B at 12 for 3.
            for (uint32_t i = b.first, run = b.first; i <= b.first + b.count; ++i) {
                if (i < b.first + b.count && f.instanceMeshes[i] == f.instanceMeshes[run]) continue;
                drawMesh(*f.instanceMeshes[run], run, i - run);
                run = i;
            }
        }
    }
}

// Ribbons and billboards: depth-tested against the scene, never writing depth.
void Impl::drawEffects(const FrameData& f, const Mat4& vp) {
    // Ribbons and billboards have no back side to hide, so both windings are drawn.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glUseProgram(effectProg);
    glUniformMatrix4fv(effViewProj, 1, GL_FALSE, &vp[0][0]);
    glUniform1f(effBoost, 1.6f);
    glBindVertexArray(effectVao);
    glBindBuffer(GL_ARRAY_BUFFER, effectVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(f.effectVertices.size() * sizeof(EffectVertex)),
                 f.effectVertices.data(), GL_STREAM_DRAW);
    // Must follow the vertex array bind, because the index buffer binding belongs to the bound
    // array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, effectIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(f.effectIndices.size() * sizeof(uint32_t)),
                 f.effectIndices.data(), GL_STREAM_DRAW);
    // Batches blend in list order; nothing is sorted here.
    for (const EffectBatch& b : f.effectBatches) {
        if (b.additive)
            glBlendFunc(GL_ONE, GL_ONE);
        else
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUniform1i(effAdditive, b.additive ? 1 : 0);
        glUniform1i(effBillboard, b.billboards ? 1 : 0);
        drawElements(static_cast<GLsizei>(b.indexCount), b.firstIndex);
    }
}

}  // namespace tovrel
