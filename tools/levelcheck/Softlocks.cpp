#include "tools/levelcheck/Softlocks.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <random>
#include <sstream>

#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "game/core/LevelCatalogue.h"
#include "game/core/StuckWatch.h"
#include "game/core/sphereControl.h"
#include "tools/levelcheck/SoftlockSection.h"
#include "tools/levelcheck/Solution.h"

namespace levelcheck {

namespace {

constexpr int kFramesPerSecond = 60;
constexpr int kRecoveryStepFrames = 15;   // a tap tried every 0.25 s
constexpr int kRecoverySteps = 33;        // over 8 s, both ends included
constexpr float kRecoveryEndSeconds = 30;  // the tap's run must end within this, or be freed
constexpr float kFreedDistance = 20;       // metres from where the sphere was caught

int framesOf(float seconds) { return static_cast<int>(seconds * kFramesPerSecond + 0.5f); }

sphereControl* sphereOf(LevelSession& s) {
    tovrel::Object* o = s.engine().findWithTag("Player");
    return o ? o->getComponent<sphereControl>() : nullptr;
}

struct Played {
    enum Kind { Ended, Waiting, Stuck, Unended } kind = Unended;
    int frame = 0;  // the frame it ended, got stuck or was given up in
    tovrel::Vec3 where{0};  // the sphere's centre then
};

// Plays the taps from the level's start until it ends, or (once the last tap is past) it is stuck
// or still going `settle` frames later; never beyond `limit` frames.
Played play(const SoftlockOptions& o, const FrameTimeline& taps, int settle, int limit) {
    Played p;
    LevelSession session(o.scene, o.seed);
    std::string error;
    if (!session.start(error)) return p;
    std::vector<tovrel::ScriptedInput::Event> events;
    int lastTap = 0;
    for (auto& [f, tap] : taps) {
        events.push_back(tapEvent(tap, f));
        lastTap = std::max(lastTap, f);
    }
    session.addEvents(std::move(events));
    const int until = std::min(limit, lastTap + settle);
    const int stuckFrames = framesOf(StuckWatch::STUCK_SECONDS + StuckWatch::SAMPLE_SECONDS);
    for (int f = 1; f <= until; ++f) {
        session.frame();
        p.frame = f;
        if (session.ended()) {
            p.kind = Played::Ended;
            return p;
        }
        // Stuck counts only once it has held for its whole time after the last tap: still stuck
        // right after a tap is the rest from before it.
        if (f <= lastTap + stuckFrames) continue;
        sphereControl* sphere = sphereOf(session);
        if (sphere && sphere->isStuck()) {
            p.kind = Played::Stuck;
            p.where = sphere->transform().position();
            return p;
        }
    }
    sphereControl* sphere = sphereOf(session);
    const bool holding = session.holdsInput() || (sphere && sphere->isWaiting());
    p.kind = holding ? Played::Waiting : Played::Unended;
    if (sphere) p.where = sphere->transform().position();
    return p;
}

// Some single tap, either side, every 0.25 s over the 8 s from `from`, ends the run, or frees the
// sphere: it plays on, not stuck, far from where it was caught (a long level's end may lie further
// off than the tap's run is followed).
bool recoverable(const SoftlockOptions& o, const FrameTimeline& taps, const Played& caught, int limit) {
    for (int k = 0; k < kRecoverySteps; ++k) {
        const int at = caught.frame + k * kRecoveryStepFrames;
        for (Tap side : {Tap::Grow, Tap::Shrink}) {
            FrameTimeline t = taps;
            t.emplace_back(at, side);
            const int end = at + framesOf(kRecoveryEndSeconds);
            const Played p = play(o, t, end - at, std::max(limit, end));
            if (p.kind == Played::Ended) return true;
            // Freed: it went on far from where it was caught (whatever it meets there is a run of its own).
            if (p.kind != Played::Waiting && glm::length(p.where - caught.where) > kFreedDistance) return true;
        }
    }
    return false;
}

enum class Family { RandomTaps, EveryFrame, Extremes, Cut, Moved };

const char* nameOf(Family f) {
    switch (f) {
        case Family::RandomTaps:
            return "random taps";
        case Family::EveryFrame:
            return "a tap every frame";
        case Family::Extremes:
            return "an extreme size";
        case Family::Cut:
            return "the solution cut";
        case Family::Moved:
            return "a solution tap moved";
    }
    return "";
}

// Every tap off by a normal error of 100 ms, as a person taps.
void jitter(FrameTimeline& t, std::mt19937_64& rng) {
    std::normal_distribution<float> error(0, 0.1f);
    for (auto& [f, tap] : t) f = std::max(1, f + static_cast<int>(std::lround(error(rng) * kFramesPerSecond)));
}

FrameTimeline runOf(Family family, int sub, std::mt19937_64& rng, const FrameTimeline& solution) {
    FrameTimeline t;
    auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    auto side = [&] { return std::uniform_int_distribution<int>(0, 1)(rng) ? Tap::Grow : Tap::Shrink; };
    switch (family) {
        case Family::RandomTaps: {
            const int end = framesOf(uniform(3, 60));
            for (int f = 1 + framesOf(uniform(0, 2)); f <= end; f += std::max(1, framesOf(uniform(0.15f, 2.5f))))
                t.emplace_back(f, side());
            break;
        }
        case Family::EveryFrame: {
            const int end = framesOf(uniform(0.5f, 15));
            for (int f = 1; f <= end; ++f) {
                const int v = sub % 3;
                t.emplace_back(f, v == 0 ? Tap::Grow : v == 1 ? Tap::Shrink : (f % 2 ? Tap::Grow : Tap::Shrink));
            }
            break;
        }
        case Family::Extremes: {
            // Two taps a size step apart take the sphere from its start to the largest or smallest.
            const int at = 1 + (sub / 2) * framesOf(0.5f);
            const Tap tap = sub % 2 ? Tap::Shrink : Tap::Grow;
            t.emplace_back(at, tap);
            t.emplace_back(at + 8, tap);
            break;
        }
        case Family::Cut: {
            const int n = static_cast<int>(solution.size());
            t.assign(solution.begin(), solution.begin() + (sub % n + 1));
            // Once every cut has been played, the kept taps come off by a person's error too.
            if (sub >= n) jitter(t, rng);
            break;
        }
        case Family::Moved: {
            t = solution;
            const int n = static_cast<int>(solution.size());
            if (sub < 2 * n) {
                const size_t k = static_cast<size_t>(sub / 2);
                t[k].first = std::max(1, t[k].first + (sub % 2 ? framesOf(0.5f) : -framesOf(0.5f)));
            } else {
                jitter(t, rng);
            }
            std::stable_sort(t.begin(), t.end(), [](auto& a, auto& b) { return a.first < b.first; });
            break;
        }
    }
    return t;
}

std::string describe(const FrameTimeline& t) {
    std::ostringstream s;
    size_t shown = 0;
    for (auto& [f, tap] : t) {
        if (shown++ == 60) {
            s << " ... (" << t.size() << " taps)";
            break;
        }
        s << (shown > 1 ? " " : "") << (tap == Tap::Grow ? "+" : "-") << f;
    }
    return t.empty() ? "no taps" : s.str();
}

std::string serialise(const SoftlockReport& r) {
    std::ostringstream s;
    s << r.scene << "\t" << r.runs << "\t" << r.ended << "\t" << r.waiting << "\t" << r.neverEnded << "\t"
      << r.unrecoverable << "\n";
    for (const auto& e : r.examples) s << e << "\n";
    return s.str();
}

SoftlockReport parse(const std::string& text) {
    SoftlockReport r;
    std::istringstream in(text);
    std::string line;
    if (std::getline(in, line)) {
        std::istringstream f(line);
        std::getline(f, r.scene, '\t');
        f >> r.runs >> r.ended >> r.waiting >> r.neverEnded >> r.unrecoverable;
    }
    while (std::getline(in, line))
        if (!line.empty()) r.examples.push_back(line);
    return r;
}

std::string lineOf(const SoftlockReport& r) {
    return r.scene + ": " + std::to_string(r.runs) + " runs, " + std::to_string(r.ended) + " ended, " +
           std::to_string(r.waiting) + " waiting, " + std::to_string(r.neverEnded) + " stuck or unended, " +
           std::to_string(r.unrecoverable) + " unrecoverable";
}

}  // namespace

SoftlockReport searchSoftlocks(const SoftlockOptions& o) {
    tovrel::log::setStderr(false);
    SoftlockReport r;
    r.scene = o.scene;
    FrameTimeline solution;
    std::string error;
    // A scene that does not load has no runs to count, and is no soft-lock.
    if (LevelSession probe(o.scene, o.seed); !probe.start(error)) {
        r.unrecoverable = 1;
        r.examples.push_back("no search: " + error);
        return r;
    }
    if (auto stored = readSolution(timelinePath(solutionsDir(), o.scene), error))
        for (const auto& e : stored->events)
            solution.emplace_back(static_cast<int>(e.at), e.pos.x >= kScreenWidth / 2.0f ? Tap::Grow : Tap::Shrink);
    std::vector<Family> families{Family::RandomTaps, Family::EveryFrame, Family::Extremes};
    if (!solution.empty()) {
        families.push_back(Family::Cut);
        families.push_back(Family::Moved);
    }
    // An endless mode must end by itself: its runs are played out to the longest run, not let go
    // once they come to rest.
    const bool endless = LevelCatalogue::freePlayLevelOfScene(o.scene) != LevelCatalogue::NO_LEVEL;
    const int settle = framesOf(endless ? o.maxSeconds : o.settleSeconds);
    const int limit = framesOf(o.maxSeconds);
    for (int i = 0; i < o.runs; ++i) {
        const Family family = families[static_cast<size_t>(i) % families.size()];
        const int sub = i / static_cast<int>(families.size());
        std::mt19937_64 rng(o.seed * 0x9E3779B97F4A7C15ULL + static_cast<std::uint64_t>(i));
        const FrameTimeline taps = runOf(family, sub, rng, solution);
        ++r.runs;
        const Played p = play(o, taps, settle, limit);
        if (p.kind == Played::Ended) {
            ++r.ended;
            continue;
        }
        if (p.kind == Played::Waiting) {
            ++r.waiting;
            continue;
        }
        ++r.neverEnded;
        if (recoverable(o, taps, p, limit)) continue;
        ++r.unrecoverable;
        if (r.examples.size() < 40)
            r.examples.push_back(std::string(nameOf(family)) + " (" + describe(taps) + "), " +
                             (p.kind == Played::Stuck ? "stuck" : "still going") + " from frame " +
                             std::to_string(p.frame));
    }
    return r;
}

int runSoftlocks(const std::vector<std::string>& scenes, const SoftlockOptions& o, int atOnce,
                 const std::filesystem::path& tableFile) {
    std::vector<SoftlockReport> reports(scenes.size());
    struct Child {
        size_t index;
        int fd;
    };
    std::map<pid_t, Child> running;
    auto finish = [&](pid_t pid) {
        Child c = running[pid];
        running.erase(pid);
        std::string text;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(c.fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
        ::close(c.fd);
        reports[c.index] = text.empty() ? SoftlockReport{scenes[c.index], 0, 0, 0, 0, 1, {"the search failed"}} : parse(text);
        std::cout << lineOf(reports[c.index]) << std::endl;
        for (const auto& e : reports[c.index].examples) std::cout << "  unrecoverable: " << e << std::endl;
    };
    // Children are read as they finish: a report is small enough for the pipe to hold it.
    auto reapOne = [&] {
        int status = 0;
        pid_t pid = ::wait(&status);
        if (pid > 0 && running.count(pid)) finish(pid);
        return pid > 0;
    };
    for (size_t i = 0; i < scenes.size(); ++i) {
        while (static_cast<int>(running.size()) >= std::max(1, atOnce) && reapOne()) {
        }
        int fds[2];
        if (::pipe(fds) != 0) return 2;
        std::cout.flush();
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            SoftlockOptions each = o;
            each.scene = scenes[i];
            const std::string text = serialise(searchSoftlocks(each));
            const char* p = text.data();
            size_t left = text.size();
            while (left > 0) {
                ssize_t n = ::write(fds[1], p, left);
                if (n <= 0) break;
                p += n;
                left -= static_cast<size_t>(n);
            }
            _exit(0);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            return 2;
        }
        running[pid] = {i, fds[0]};
    }
    while (!running.empty() && reapOne()) {
    }
    int unrecoverable = 0;
    std::cout << "\n" << softlockTableHead();
    for (const auto& r : reports) {
        std::cout << softlockRow(r);
        unrecoverable += r.unrecoverable;
    }
    if (!tableFile.empty()) {
        std::string error;
        if (!writeSoftlockRows(tableFile, reports, error)) {
            std::cerr << "tovrel_levelcheck: " << error << "\n";
            return 2;
        }
        std::cout << "soft-lock table of " << tableFile.string() << " updated" << std::endl;
    }
    return unrecoverable == 0 ? 0 : 1;
}

}  // namespace levelcheck
