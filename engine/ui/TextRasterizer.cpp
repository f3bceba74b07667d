#include "engine/ui/TextRasterizer.h"

#include "engine/services/Desktop.h"

namespace tovrel {

namespace {
// Texts stay blank and measure nothing; the reason was logged when the libraries failed to load.
class NoFont final : public TextRasterizer {
public:
    bool render(const std::string&, int, bool, int, float, Image& out) override {
        out = Image{};
        return false;
    }
    Vec2 measure(const std::string&, int, bool) override { return {0, 0}; }
    bool available() override { return false; }
};
}  // namespace

TextRasterizer& TextRasterizer::shared() {
    if (const DesktopLibraries* d = desktop::get()) return d->text();
    static NoFont none;
    return none;
}

}  // namespace tovrel
