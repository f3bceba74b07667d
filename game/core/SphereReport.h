#pragma once
#include <cstdint>

// What the sphere reports to the screens above it, which it knows only by these two faces, found
// on its scene references: the summary on `gameSummary` reads how the level ended, the HUD on
// `gameUI` reads the size. A report is read in the step it happens, so the end frame is the frame
// of the contact; the sphere marks the run ended before it reports, so a second end in the same
// step is ignored whoever reads the first.

// One level's end.
struct LevelEnd {
    std::int32_t level = 0;
    bool completed = false;
    float score = 0;  // seconds when scoreIsTime, otherwise a distance
    bool scoreIsTime = false;
};

class LevelEndReader {
public:
    virtual void readLevelEnd(const LevelEnd& end) = 0;

protected:
    ~LevelEndReader() = default;
};

class SizeReader {
public:
    // The sphere has a new size step (and at its start, its first one).
    virtual void sizeChanged() = 0;
    // A tap asked for a step past the smallest or the largest size.
    virtual void sizeRefused() = 0;

protected:
    ~SizeReader() = default;
};
