#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tovrel::assetgen {

enum class ScaleKind { Major, Minor, Dorian, Lydian };
enum class ArpPattern { Up, UpDown, Shuffled };
enum class BassPattern { Held, Pulse, Offbeat, Halftime };
enum class DrumStyle { None, Soft, Four, Halftime };

// Layers a section switches on.
enum Layer : unsigned {
    kPad = 1u << 0,
    kArp = 1u << 1,
    kBass = 1u << 2,
    kBeat = 1u << 3,   // kick and snare
    kPerc = 1u << 4,   // hats and shaker
    kBells = 1u << 5,
};

struct Section {
    int bars = 4;
    unsigned layers = kPad;
};

// Everything that makes one song differ from another; the renderer does the rest.
struct SongRecipe {
    std::string name;
    uint64_t seed = 1;
    double bpm = 90.0;
    int rootMidi = 57;                 // tonic; only its pitch class matters, voicings sit in fixed ranges
    ScaleKind scale = ScaleKind::Minor;
    std::vector<int> progression;      // scale degrees 0..6, one chord each
    int barsPerChord = 2;
    int colour = 7;                    // 0 plain triads, 7 add the seventh, 9 add the ninth
    std::vector<Section> sections;

    float padCutoff = 1400.0f;         // Hz
    float padDetuneCents = 8.0f;
    float padAttack = 0.9f;            // seconds
    ArpPattern arp = ArpPattern::Up;
    int arpStepsPerBeat = 2;
    float arpDecay = 0.2f;             // seconds
    float arpCutoff = 1800.0f;         // Hz
    int arpLow = 62;                   // lowest arp note (MIDI)
    BassPattern bass = BassPattern::Held;
    DrumStyle drums = DrumStyle::None;
    float bellRatio = 2.0f;            // FM modulator ratio; non-integers ring like glass
    int bellNotesPerPhrase = 4;
    float reverbRoom = 0.85f;          // 0..1
    float reverbMix = 0.5f;
    float delayBeats = 0.75f;
    float delayFeedback = 0.4f;
    float tailSeconds = 3.0f;          // after the last bar, for the room to die away
};

}  // namespace tovrel::assetgen
