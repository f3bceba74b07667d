/*
 * Turns the command line into an AppOptions and tells the caller whether to go on or stop with an
 * exit code. The validators refuse a bad value while CLI11 is still parsing, and their text
 * becomes part of the error shown. Rules that join two options are tested afterwards, once the
 * fields are filled. unfitDataFolder guards --data-dir here, and runApp calls it again on the
 * folder finally chosen.
 */
#include "app/Options.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <regex>

namespace tovrel {
namespace {

// A short message for a bad number, instead of the parser's range of the largest double.
CLI::Validator wholeNumber(long long min, long long max) {
    // A CLI11 validator accepts by returning an empty string; any other text is the error. "N" is
    // the value type shown in the help.
    return CLI::Validator(
        [min, max](std::string& s) -> std::string {
            const std::string expected =
                "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max) + ", not \"" +
                (s.size() > 24 ? s.substr(0, 24) + "..." : s) + "\"";
            // Digits alone get past this test, so "-5" and "1.5" are refused before std::stoll
            // sees them.
            if (s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != std::string::npos) return expected;
            const long long v = std::stoll(s);
            return v < min || v > max ? expected : std::string();
        },
        "N");
}

// An option given as "" says nothing; it would otherwise quietly mean the default.
const CLI::Validator kNonEmpty(
    [](std::string& s) { return s.empty() ? std::string("needs a value, not an empty one") : std::string(); }, "");

// What a file that is not a regular one is, for the message.
std::string kindOfFile(const struct stat& st) {
    if (S_ISFIFO(st.st_mode)) return "a pipe";
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    return "not a regular file";
}

// A timeline read or written must be a plain file: a pipe or a device would block the game for
// ever or never end. Only looked at here, never opened.
CLI::Validator regularFile(bool mustExist) {
    return CLI::Validator(
        [mustExist](std::string& s) -> std::string {
            struct stat st{};
            // stat follows links, so a link to a pipe is judged as a pipe. A missing file is
            // accepted when mustExist is false, since --record and --screenshot create theirs.
            if (::stat(s.c_str(), &st) != 0) return mustExist ? "no such file: " + s : std::string();
            return S_ISREG(st.st_mode) ? std::string() : s + " is " + kindOfFile(st) + ", not a regular file";
        },
        "FILE");
}

}  // namespace

// Links are resolved before the tests, so a link in the home folder that points to /etc is judged
// as /etc. weakly_canonical also takes a folder that does not exist yet.
std::optional<std::string> unfitDataFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    // When links cannot be resolved, the path is judged by its text, with ".." folded away:
    // /tmp/../etc becomes /etc.
    if (ec) resolved = fs::absolute(folder, ec).lexically_normal();
    if (resolved == resolved.root_path()) return "it is the root of the file system";
    // The first element of an absolute path is "/", so the second is the top folder: "usr" for
    // /usr/share/x.
    const std::string top = (++resolved.begin() == resolved.end()) ? std::string() : (++resolved.begin())->string();
    // The system's own trees; /var but for its shared temporary folder.
    static const char* const kSystem[] = {"bin", "boot", "dev", "etc", "lib", "lib32", "lib64", "libx32",
                                          "proc", "run", "sbin", "sys", "usr"};
    // Whole names are compared, so /usr/games is refused but /usrdata is not.
    for (const char* name : kSystem)
        if (top == name) return "it is inside the system's own files (/" + top + ")";
    if (top == "var") {
        // /var itself has no third element and is refused like /var/lib, while /var/tmp/x passes.
        auto second = ++(++resolved.begin());
        if (second == resolved.end() || second->string() != "tmp") return "it is inside the system's own files (/var)";
    }
    return std::nullopt;
}

// Options left out keep the defaults set in AppOptions. When an exit code comes back the struct
// may be only partly filled.
std::optional<int> parseOptions(int argc, char** argv, AppOptions& o) {
    CLI::App cli{"Tovrel: a glowing sphere rolls through hand-built levels; tap left to shrink it, right to grow it."};
    cli.set_version_flag("--version", std::string("tovrel ") + TOVREL_VERSION);
    cli.footer(
        "Controls:\n"
        "  tap or click the left half     shrink the sphere (also Down, L1/LB, X)\n"
        "  tap or click the right half    grow the sphere (also Up, R1/RB, B)\n"
        "  Esc, controller Start          pause, or continue when paused\n"
        "  R, controller Back             restart the level (in play, paused or on the summary)\n"
        "  Return, Space, controller A    the main button of the summary; the focused button on menus\n"
        "  arrows, Tab, controller pad    move the focus on menus (also the left stick)\n"
        "  Q, Ctrl+Q                      quit\n"
        "  F11                            toggle fullscreen\n"
        "  K, F12                         save a screenshot into the data folder");
    std::string windowed;
    cli.add_flag("--headless", o.headless, "Run without a window, at a fixed 1/60 s frame, and print the outcome as JSON");
    cli.add_option("--scene", o.scene, "Scene to start (default GoodMenu, the menu; for example Level1)")->check(kNonEmpty);
    // 0 is refused because AppOptions keeps it for "no limit"; the upper bound fits the int field.
    cli.add_option("--frames", o.frames, "Frames to run (headless default 3600, or with --input until 10 s after its last event)")->check(wholeNumber(1, 1000000000));
    // Whole numbers 0 to 2^64 - 1 only: "-1" or "2^64" would otherwise wrap to another seed.
    auto* seed = cli.add_option("--seed", o.seed, "Seed of every random draw (0 to 18446744073709551615)");
    seed->check([](const std::string& text) -> std::string {
        if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos)
            return "expected a whole number from 0 to 18446744073709551615";
        // Digit strings of equal length compare as text just as they do as numbers, so no wider
        // integer is needed: 18446744073709551616 is larger in its last digit and is refused.
        if (text.size() == 20 && text > "18446744073709551615")
            return "expected a whole number from 0 to 18446744073709551615";
        return {};
    });
    cli.add_option("--data-dir", o.dataDir, "Folder for the preference store, logs and screenshots")
        ->check(kNonEmpty)
        ->check(CLI::Validator(
            [](std::string& s) {
                const auto why = unfitDataFolder(s);
                return why ? "cannot hold the game's data: " + *why : std::string();
            },
            "DIR"));
    cli.add_option("--content-dir", o.contentDir,
                   "Folder of the scenes, prefabs and materials (default: the installed content; "
                   "TOVREL_CONTENT_DIR also sets it)")
        ->check(kNonEmpty)
        ->check(CLI::ExistingDirectory);
    cli.add_option("--input", o.inputFile, "Scripted input timeline (JSON)")->check(kNonEmpty)->check(regularFile(true));
    cli.add_option("--record", o.recordFile,
                   "Write the run played in the window to this file as an input timeline with each frame's time "
                   "step; --input replays it")
        ->check(kNonEmpty)
        ->check(regularFile(false));
    cli.add_option("--screenshot", o.screenshotFile, "Save the last frame as a PNG here and exit (use with --frames)")
        ->check(kNonEmpty)
        ->check(regularFile(false));
    // Each side has two to five digits, 10 to 99999, so the std::stoi calls after parsing cannot
    // overflow.
    cli.add_option("--windowed", windowed, "Window size, WIDTHxHEIGHT")->check([](const std::string& s) {
        return std::regex_match(s, std::regex("[1-9][0-9]{1,4}x[1-9][0-9]{1,4}")) ? std::string()
                                                                                 : std::string("expected WIDTHxHEIGHT");
    });
    cli.add_flag("--fullscreen", o.fullscreen, "Start in desktop fullscreen");
    cli.add_flag("--fly-camera", o.flyCamera,
                 "Inspect the scene with a free camera: mouse to look, W/A/S/D to move, shift/ctrl for speed, "
                 "release A/Z to climb");
    cli.add_flag("--verbose", o.verbose, "Also print the log's information and per-frame debug lines on standard error");
    cli.add_flag("--check-content", o.checkContent, "Validate every shipped scene, prefab and material, then exit");
    // CallForHelp and CallForVersion derive from ParseError in CLI11, so they must be caught
    // first; otherwise --help would end as an error with exit code 2.
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        std::cout << cli.help();
        return 0;
    } catch (const CLI::CallForVersion& e) {
        std::cout << e.what() << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "tovrel: " << e.what() << " (see --help)\n";
        return 2;
    }
    // The value alone cannot tell a typed --seed 1 from the default 1. runApp needs the difference
    // to choose a recording's seed or, in a window, a random one.
    o.seedGiven = seed->count() > 0;
    if (!o.recordFile.empty() && o.headless) {
        std::cerr << "tovrel: --record records a run in the window; leave out --headless\n";
        return 2;
    }
    if (!windowed.empty()) {
        // For 800x600 the x is at index 3, giving width 800 and height 600.
        auto x = windowed.find('x');
        o.width = std::stoi(windowed.substr(0, x));
        o.height = std::stoi(windowed.substr(x + 1));
    }
    if (!o.screenshotFile.empty() && o.headless) {
        std::cerr << "tovrel: --screenshot needs a window; leave out --headless\n";
        return 2;
    }
    return std::nullopt;
}

}  // namespace tovrel
