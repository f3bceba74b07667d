#pragma once
#include <map>
#include <utility>

#include "engine/ui/TextRasterizer.h"

typedef struct _TTF_Font TTF_Font;

namespace tovrel {

// The text renderer on SDL_ttf, one per process; fonts are opened once per size and weight.
class TtfTextRasterizer final : public TextRasterizer {
public:
    static TtfTextRasterizer& instance();
    ~TtfTextRasterizer() override;

    bool render(const std::string& text, int pixelSize, bool bold, int wrapWidth, float horizontal,
                Image& out) override;
    Vec2 measure(const std::string& text, int pixelSize, bool bold) override;
    bool available() override;

private:
    TtfTextRasterizer() = default;
    TTF_Font* font(int pixelSize, bool bold);

    bool initTried_ = false, ok_ = false, loggedMissing_ = false;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
};

}  // namespace tovrel
