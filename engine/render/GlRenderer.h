#pragma once
#include <memory>
#include <string>

#include "engine/render/RenderSystem.h"

namespace tovrel {

class Window;

// OpenGL 3.3 core backend: lit instanced meshes, fog, glowing emission (bloom), ribbons and
// billboards, then the overlay. Needs a current GL context (Window::create makes one).
class GlRenderer : public RenderSystem {
public:
    // Follows the window's drawable size each frame when given one.
    explicit GlRenderer(Window* window = nullptr);
    ~GlRenderer() override;

    // Loads GL functions and builds shaders and buffers; false with a reason on failure.
    bool init(std::string& error);
    bool initialized() const;

    TextureId createTexture(int width, int height, const uint8_t* rgba) override;
    bool updateTexture(TextureId id, int width, int height, const uint8_t* rgba) override;
    void destroyTexture(TextureId id) override;
    std::vector<uint8_t> readPixels(int& width, int& height) override;

    // Multisampling of the scene (0 or 1: off). Takes effect at the next frame.
    void setSamples(int samples);

    struct Impl;  // engine/render/detail/GlRendererImpl.h

protected:
    void prepare(Engine& engine) override;
    void draw(const FrameData& frame, RenderStats& stats) override;

private:
    std::unique_ptr<Impl> impl_;
    Window* window_;
};

}  // namespace tovrel
