#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "TempDir.h"
#include "engine/render/GlShaders.h"

namespace {

namespace fs = std::filesystem;

struct Source {
    std::string name;
    std::string text;
};

// Every source of GlShaders.h, read from the file itself so that a shader added later is held
// to the same rule without being listed here.
std::vector<Source> shippedSources() {
    std::ifstream in(fs::path(TOVREL_SOURCE_DIR) / "engine/render/GlShaders.h");
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    std::vector<Source> out;
    const std::regex start(R"re(inline const char\* const (k\w+) = R"\()re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), start); it != std::sregex_iterator(); ++it) {
        const size_t from = static_cast<size_t>(it->position() + it->length());
        const size_t to = text.find(")\";", from);
        if (to == std::string::npos) continue;
        out.push_back({(*it)[1].str(), text.substr(from, to - from)});
    }
    return out;
}

// The desktop's and the browser's GLSL: each source under each header, as the program builder
// puts them together, through Debian's reference compiler.
TEST(ShaderDialect, EverySourceCompilesAsGlsl330AndGlslEs300) {
    const std::vector<Source> sources = shippedSources();
    ASSERT_GE(sources.size(), 10u) << "the shader sources were not found in GlShaders.h";
    ASSERT_EQ(std::system("glslangValidator --version >/dev/null 2>&1"), 0)
        << "glslangValidator is missing (bash scripts/setup.sh installs glslang-tools)";
    TestTempDir dir("shader-dialect");
    for (const Source& s : sources) {
        EXPECT_EQ(s.text.find("#version"), std::string::npos) << s.name << " has a version line of its own";
        const bool vertex = s.name.find("Vertex") != std::string::npos;
        for (const auto& [target, header] : {std::pair{"desktop", tovrel::glsl::kDesktopHeader},
                                             std::pair{"web", tovrel::glsl::kWebHeader}}) {
            const fs::path file = dir.path() / (s.name + "-" + target + (vertex ? ".vert" : ".frag"));
            std::ofstream(file) << header << s.text;
            const fs::path log = dir.path() / "log.txt";
            const int rc = std::system(("glslangValidator '" + file.string() + "' >'" + log.string() + "' 2>&1").c_str());
            std::ifstream why(log);
            std::stringstream msg;
            msg << why.rdbuf();
            EXPECT_EQ(rc, 0) << s.name << " as " << target << " GLSL:\n" << msg.str();
        }
    }
}

}  // namespace
