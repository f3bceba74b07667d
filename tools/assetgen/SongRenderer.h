#pragma once
#include <cstddef>
#include <vector>

#include "tools/assetgen/Clip.h"
#include "tools/assetgen/Rng.h"
#include "tools/assetgen/SongRecipe.h"

namespace tovrel::assetgen {

// Composes and plays one song from its recipe: pad chords, arpeggio, bass, bells and light drums
// into a shared room and echo. The same recipe always gives the same samples.
class SongRenderer {
public:
    static constexpr int kSampleRate = 44100;

    explicit SongRenderer(const SongRecipe& recipe);

    Clip render();

    double barSeconds() const { return 240.0 / recipe_.bpm; }
    int totalBars() const;
    double seconds() const { return totalBars() * barSeconds() + recipe_.tailSeconds; }
    // Gain the last render applied to reach its peak; shows how loud the mix came out before mastering.
    float masterGain() const { return masterGain_; }

private:
    struct Send {
        float left, right, reverb, delay;
    };

    int semitones(int degree) const;
    std::vector<int> chordPitchClasses(int degree) const;
    std::vector<int> chordNotes(int degree, int low, int octaves) const;
    int chordDegreeAtBar(int bar) const;
    unsigned layersAtBar(int bar) const;

    void writePad(int bar);
    void writeArp(int bar, int& step);
    void writeBass(int bar);
    void writeDrums(int bar, unsigned layers);
    void writeBells(int bar);

    void pad(double start, double gate, int midi, float vel, float pan);
    void pluck(double start, int midi, float vel, float pan);
    void bell(double start, int midi, float vel, float pan);
    void bassNote(double start, double gate, int midi, float vel);
    void kick(double start, float vel);
    void snare(double start, float vel);
    void hat(double start, float vel, bool open);
    void shaker(double start, float vel);

    void add(size_t i, float value, const Send& send);
    static Send sendOf(float pan, float reverb, float delay);
    size_t index(double seconds) const;

    void mixDown(std::vector<float>& left, std::vector<float>& right);

    SongRecipe recipe_;
    Rng rng_;
    std::vector<int> arpPattern_;
    struct MotifNote {
        double beat;
        int step;
    };
    std::vector<MotifNote> motif_;
    std::vector<float> dryL_, dryR_, revL_, revR_, delay_;
    float masterGain_ = 1.0f;
};

}  // namespace tovrel::assetgen
