// The game's folders lean one way: the screens and scripts use the sphere, the sphere uses the
// stored state, and nothing below reaches back up. These tests read the includes of game/ as
// written, so a new upward include or a circle fails here before it tangles the code.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// How low a folder sits: a folder may include its own files and those of lower folders. The
// folders of one floor may use each other while no circle forms (see the tests below).
const std::map<std::string, int> kFloor = {
    {"persistence", 0}, {"core", 1},   {"flow", 2},    {"menu", 2}, {"levels", 2},
    {"freeplay", 2},    {"camera", 2}, {"effects", 2}, {"", 3},  // game/Register.*: registers every folder
};

// Pairs of one floor that must not meet this way round.
const std::set<std::pair<std::string, std::string>> kForbidden = {{"flow", "menu"}};

struct Include {
    std::string from;  // unit: a path under game/ without its extension (a header and its sources)
    std::string to;
};

std::string folderOf(const std::string& unit) {
    const auto slash = unit.find('/');
    return slash == std::string::npos ? "" : unit.substr(0, slash);
}

// "core/sphereControlContacts" belongs to "core/sphereControl": the sphere's files by concern are one class.
std::string unitOf(std::string path, const std::set<std::string>& headers) {
    path = path.substr(0, path.rfind('.'));
    if (headers.count(path)) return path;
    std::string best;
    for (const std::string& h : headers)
        if (folderOf(h) == folderOf(path) && path.rfind(h, 0) == 0 && h.size() > best.size()) best = h;
    return best.empty() ? path : best;
}

std::vector<Include> readIncludes(const fs::path& game) {
    std::set<std::string> headers;
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(game)) {
        if (!e.is_regular_file()) continue;
        const std::string ext = e.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        files.push_back(e.path());
        if (ext == ".h") {
            const std::string rel = fs::relative(e.path(), game).generic_string();
            headers.insert(rel.substr(0, rel.size() - 2));
        }
    }
    const std::regex include(R"(^\s*#\s*include\s*"game/([^"]+)\")");
    std::vector<Include> out;
    for (const fs::path& f : files) {
        const std::string from = unitOf(fs::relative(f, game).generic_string(), headers);
        std::ifstream in(f);
        std::string line;
        std::smatch m;
        while (std::getline(in, line))
            if (std::regex_search(line, m, include)) {
                const std::string to = unitOf(m[1].str(), headers);
                if (to != from) out.push_back({from, to});
            }
    }
    return out;
}

// A circle through `edges`, as the names along it, or empty.
std::vector<std::string> findCircle(const std::map<std::string, std::set<std::string>>& edges) {
    std::map<std::string, int> state;  // 1 on the path, 2 done
    std::vector<std::string> path;
    std::vector<std::string> circle;
    std::function<bool(const std::string&)> visit = [&](const std::string& n) {
        state[n] = 1;
        path.push_back(n);
        if (auto it = edges.find(n); it != edges.end())
            for (const std::string& next : it->second) {
                if (state[next] == 1) {
                    circle.assign(std::find(path.begin(), path.end(), next), path.end());
                    circle.push_back(next);
                    return true;
                }
                if (state[next] == 0 && visit(next)) return true;
            }
        path.pop_back();
        state[n] = 2;
        return false;
    };
    for (const auto& [n, _] : edges)
        if (state[n] == 0 && visit(n)) return circle;
    return {};
}

std::string joined(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += (s.empty() ? "" : " -> ") + n;
    return s;
}

const fs::path kGame = fs::path(TOVREL_SOURCE_DIR) / "game";

}  // namespace

TEST(IncludeGraph, EveryFolderOfGameHasItsFloor) {
    ASSERT_TRUE(fs::is_directory(kGame));
    for (const auto& e : fs::directory_iterator(kGame))
        if (e.is_directory()) {
            EXPECT_TRUE(kFloor.count(e.path().filename().string())) << e.path() << " has no floor";
        }
}

TEST(IncludeGraph, NoIncludePointsUp) {
    const std::vector<Include> includes = readIncludes(kGame);
    ASSERT_GT(includes.size(), 50u);
    for (const Include& i : includes) {
        const std::string a = folderOf(i.from), b = folderOf(i.to);
        if (a == b) continue;
        ASSERT_TRUE(kFloor.count(a) && kFloor.count(b)) << i.from << " -> " << i.to;
        EXPECT_LE(kFloor.at(b), kFloor.at(a)) << i.from << " includes " << i.to << ", which sits above it";
        EXPECT_FALSE(kForbidden.count({a, b})) << i.from << " includes " << i.to << ": " << a << " never uses " << b;
    }
}

TEST(IncludeGraph, NoCircleOfFilesOrFolders) {
    std::map<std::string, std::set<std::string>> units, folders;
    for (const Include& i : readIncludes(kGame)) {
        units[i.from].insert(i.to);
        if (folderOf(i.from) != folderOf(i.to)) folders[folderOf(i.from)].insert(folderOf(i.to));
    }
    EXPECT_EQ(joined(findCircle(units)), "");
    EXPECT_EQ(joined(findCircle(folders)), "");
}

TEST(IncludeGraph, TheCheckSeesACircleAndASideStep) {
    // The checker itself, on a made-up graph: a -> b -> c -> a is found, a tree is not.
    EXPECT_EQ(joined(findCircle({{"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}})), "a -> b -> c -> a");
    EXPECT_EQ(joined(findCircle({{"a", {"b", "c"}}, {"b", {"c"}}})), "");
    EXPECT_EQ(unitOf("core/sphereControlContacts.cpp", {"core/sphereControl", "core/Controls"}), "core/sphereControl");
    EXPECT_EQ(unitOf("core/Controls.cpp", {"core/sphereControl", "core/Controls"}), "core/Controls");
}
