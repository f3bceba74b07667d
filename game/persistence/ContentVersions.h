#pragma once
#include <array>
#include <cstdint>
#include <string>

// The layout version of each numbered level. A level rebuilt so that an older run no longer says
// anything about it gets the next version: its completion stays, but its best time and best-run
// recording start afresh under keys of the new version, while the old ones stay in the store
// untouched (a player who goes back to an older build finds them as they were).
class ContentVersions {
public:
    // Version 1 is every level's first layout, whose keys carry no version.
    static std::int32_t of(std::int32_t level) {
        return level >= 0 && level < static_cast<std::int32_t>(kVersions.size()) ? current()[static_cast<std::size_t>(level)]
                                                                                 : 1;
    }
    // What a level's best-time and recording keys start with: "level7" at version 1, "level7v2" after.
    static std::string keyStem(std::int32_t level) {
        const std::int32_t v = of(level);
        return "level" + std::to_string(level) + (v > 1 ? "v" + std::to_string(v) : std::string());
    }

    // A test's own version of one level, for as long as it lives.
    class Scoped {
    public:
        Scoped(std::int32_t level, std::int32_t version) : level_(static_cast<std::size_t>(level)) {
            previous_ = current().at(level_);
            current().at(level_) = version;
        }
        ~Scoped() { current()[level_] = previous_; }
        Scoped(const Scoped&) = delete;
        Scoped& operator=(const Scoped&) = delete;

    private:
        std::size_t level_;
        std::int32_t previous_;
    };

private:
    static std::array<std::int32_t, 30>& current() {
        static std::array<std::int32_t, 30> v = kVersions;
        return v;
    }
    // Levels 0 to 29; raise a level's number when its layout changes.
    static constexpr std::array<std::int32_t, 30> kVersions{
        1, 2, 2, 2, 2, 2,  // FIRST LIGHT
        2, 2, 2, 2, 2, 2,  // GLASS GARDEN
        2, 2, 2, 2, 2, 2,  // FOUNDRY
        2, 2, 2, 2, 2, 2,  // DEEP ORBIT
        2, 2, 2, 2, 2, 2,  // STORM CROWN
    };
};
