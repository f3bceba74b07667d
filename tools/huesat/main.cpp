// Compares screenshots by their colours: the hue-saturation histogram intersection of every pair,
// HUD strip left out. Exits 1 when a pair reaches the limit.
//   tovrel_huesat [--limit 0.5] [--hud 0.14] A.png B.png ...
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "tools/huesat/HueSat.h"

int main(int argc, char** argv) {
    CLI::App app{"Hue-saturation histogram intersection of every pair of screenshots"};
    double limit = 0.5;
    double hud = 0.14;
    std::vector<std::string> files;
    app.add_option("--limit", limit, "A pair at or over this shares too much of its colours (default 0.5)");
    app.add_option("--hud", hud, "Share of the picture's height at the top left out as the HUD (default 0.14)");
    app.add_option("pictures", files, "PNG screenshots")->required()->check(CLI::ExistingFile);
    CLI11_PARSE(app, argc, argv);
    std::vector<huesat::Histogram> hists;
    for (const std::string& f : files) {
        int w = 0, h = 0, n = 0;
        // The final 4 asks for four channels whatever the file holds, matching the four-byte step
        // of the histogram; n receives the file's own count and goes unused.
        unsigned char* px = stbi_load(f.c_str(), &w, &h, &n, 4);
        if (!px) {
            std::fprintf(stderr, "huesat: %s could not be read\n", f.c_str());
            // Status 2 keeps an unreadable picture apart from the 1 of a pair too alike. Leaving
            // here also keeps hists[i] in step with files[i].
            return 2;
        }
        std::vector<std::uint8_t> rgba(px, px + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        stbi_image_free(px);
        // The cast rounds down: 0.14 of 1080 rows is 151.2, so 151 are skipped.
        hists.push_back(huesat::of(rgba, w, h, static_cast<int>(hud * h)));
    }
    bool ok = true;
    // Starting j after i takes each pair once: three pictures make three pairs, a single one makes
    // none and exits 0.
    for (size_t i = 0; i < files.size(); ++i)
        for (size_t j = i + 1; j < files.size(); ++j) {
            const double v = huesat::intersection(hists[i], hists[j]);
            std::printf("%.3f  %s  %s%s\n", v, files[i].c_str(), files[j].c_str(), v >= limit ? "  (too alike)" : "");
            // A pair exactly at the limit fails too, and the loop goes on so that every pair is
            // printed.
            ok = ok && v < limit;
        }
    return ok ? 0 : 1;
}
