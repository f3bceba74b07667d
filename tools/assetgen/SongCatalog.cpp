/*
 * Builds a fixed list of song recipes as plain data; no sound is made here. Each block fills a
 * fresh local recipe and pushes a copy, so a field left unset keeps its SongRecipe default and
 * nothing carries over from one song to the next. Sections pair a bar count with a layer mask, and
 * SongRenderer plays them back to back while the chord progression loops underneath. Keep section
 * starts on a multiple of barsPerChord, because the renderer starts pads and held bass notes only
 * on a chord's first bar.
 */
#include "tools/assetgen/SongCatalog.h"

namespace tovrel::assetgen {

namespace {
// Shared mixes for the section lists, made of single bits so a section can OR in one more layer,
// as in kCalm | kBass. kFull switches on all six layers: kGroove is 31 and kBells adds 32, giving
// 63.
constexpr unsigned kCalm = kPad | kBells;
constexpr unsigned kDrift = kPad | kArp;
constexpr unsigned kGroove = kPad | kArp | kBass | kBeat | kPerc;
constexpr unsigned kFull = kGroove | kBells;
}  // namespace

std::vector<SongRecipe> songCatalog() {
    std::vector<SongRecipe> songs;

    {  // Menu: D major, slow and wide, no drums; a glow to sit in while choosing.
        SongRecipe s;
        s.name = "music_menu";
        s.seed = 11;
        s.bpm = 76;
        s.rootMidi = 50;
        s.scale = ScaleKind::Major;
        // Degrees count from 0, so in D major these are chords on D, A, B and G. At two bars each
        // the loop lasts 8 bars, and the 24 bars of sections play it three times.
        s.progression = {0, 4, 5, 3};
        s.barsPerChord = 2;
        s.colour = 9;
        s.sections = {{4, kPad}, {4, kCalm}, {8, kCalm | kArp | kBass}, {4, kPad | kArp | kBass | kPerc}, {4, kCalm | kBass}};
        s.padCutoff = 1200;
        s.padAttack = 1.4f;
        s.arp = ArpPattern::UpDown;
        s.arpStepsPerBeat = 2;
        s.arpDecay = 0.3f;
        s.arpCutoff = 1400;
        s.bass = BassPattern::Held;
        // None removes kick, snare and hats, but a section with kPerc still gets the shaker from
        // writeDrums.
        s.drums = DrumStyle::None;
        s.bellRatio = 3.5f;
        s.bellNotesPerPhrase = 3;
        s.reverbRoom = 0.9f;
        s.reverbMix = 0.6f;
        s.delayBeats = 1.5f;
        s.delayFeedback = 0.45f;
        songs.push_back(s);
    }
    {  // Normal level A: A minor, steady eighths and a soft beat.
        SongRecipe s;
        s.name = "music_level_a";
        s.seed = 21;
        s.bpm = 100;
        s.rootMidi = 57;
        s.scale = ScaleKind::Minor;
        s.progression = {0, 5, 2, 6};
        s.barsPerChord = 2;
        s.colour = 7;
        // These 32 bars last 240 / 100 = 2.4 s each, so 76.8 s before the default 3 s tail. The
        // fourth section drops arpeggio, bass and kick, leaving hats over pad and bells until
        // kFull returns.
        s.sections = {{4, kDrift}, {8, kGroove}, {8, kFull}, {4, kPad | kBells | kPerc}, {6, kFull}, {2, kPad}};
        s.padCutoff = 1500;
        s.arp = ArpPattern::Up;
        s.arpStepsPerBeat = 4;
        s.arpDecay = 0.16f;
        s.arpCutoff = 1900;
        s.bass = BassPattern::Pulse;
        s.drums = DrumStyle::Soft;
        s.bellRatio = 2.0f;
        s.bellNotesPerPhrase = 4;
        s.reverbRoom = 0.82f;
        s.delayBeats = 0.75f;
        s.delayFeedback = 0.35f;
        songs.push_back(s);
    }
    {  // Normal level B: E dorian, a little brighter and quicker, syncopated bass.
        SongRecipe s;
        s.name = "music_level_b";
        s.seed = 22;
        s.bpm = 108;
        s.rootMidi = 52;
        s.scale = ScaleKind::Dorian;
        s.progression = {0, 3, 6, 4};
        s.barsPerChord = 2;
        s.colour = 7;
        // kPerc without kBeat lets the hats start four bars before the kick, snare and bass enter
        // with kGroove.
        s.sections = {{4, kDrift | kPerc}, {8, kGroove}, {8, kFull}, {4, kDrift | kBells}, {6, kFull}, {2, kPad}};
        s.padCutoff = 1700;
        s.arp = ArpPattern::Shuffled;
        s.arpStepsPerBeat = 4;
        s.arpDecay = 0.14f;
        s.arpCutoff = 2200;
        s.bass = BassPattern::Offbeat;
        s.drums = DrumStyle::Soft;
        s.bellRatio = 3.0f;
        s.bellNotesPerPhrase = 5;
        s.reverbRoom = 0.8f;
        s.delayBeats = 0.75f;
        s.delayFeedback = 0.38f;
        songs.push_back(s);
    }
    {  // Zero gravity A: F# minor, slow, floating triplets, only a shaker for a pulse.
        SongRecipe s;
        s.name = "music_zg_a";
        s.seed = 31;
        s.bpm = 70;
        s.rootMidi = 54;
        s.scale = ScaleKind::Minor;
        s.progression = {0, 5, 3, 4};
        s.barsPerChord = 2;
        s.colour = 9;
        s.sections = {{4, kPad}, {4, kDrift}, {8, kDrift | kBass | kPerc | kBells}, {4, kCalm | kBass}, {4, kPad | kBells}};
        s.padCutoff = 1100;
        s.padAttack = 1.6f;
        s.arp = ArpPattern::UpDown;
        // Three steps per beat make 12 plucks a bar. The UpDown order has 10 entries and its
        // counter runs on across bars, so each bar begins two entries further along.
        s.arpStepsPerBeat = 3;
        s.arpDecay = 0.28f;
        s.arpCutoff = 1500;
        // MIDI 66 shares its pitch class with the tonic, 54, so the tonic is the lowest note the
        // arpeggio can reach.
        s.arpLow = 66;
        s.bass = BassPattern::Held;
        s.drums = DrumStyle::None;
        s.bellRatio = 3.5f;
        s.bellNotesPerPhrase = 3;
        s.reverbRoom = 0.93f;
        s.reverbMix = 0.65f;
        s.delayBeats = 1.0f;
        s.delayFeedback = 0.5f;
        s.tailSeconds = 4.0f;
        songs.push_back(s);
    }
    {  // Zero gravity B: B-flat lydian, the slowest; a raised fourth that never quite lands.
        SongRecipe s;
        s.name = "music_zg_b";
        s.seed = 32;
        s.bpm = 64;
        s.rootMidi = 58;
        s.scale = ScaleKind::Lydian;
        s.progression = {0, 1, 4, 5};
        // One bar per chord still gives each chord 240 / 64 = 3.75 s. The loop is 4 bars long, so
        // each section starts on the first chord.
        s.barsPerChord = 1;
        s.colour = 7;
        s.sections = {{4, kPad}, {4, kCalm}, {8, kCalm | kArp | kBass | kPerc}, {4, kCalm | kBass}};
        s.padCutoff = 1300;
        s.padAttack = 1.5f;
        s.arp = ArpPattern::Up;
        s.arpStepsPerBeat = 2;
        s.arpDecay = 0.32f;
        s.arpCutoff = 1600;
        s.arpLow = 65;
        s.bass = BassPattern::Held;
        s.drums = DrumStyle::None;
        s.bellRatio = 2.0f;
        s.bellNotesPerPhrase = 4;
        s.reverbRoom = 0.92f;
        s.reverbMix = 0.65f;
        s.delayBeats = 1.5f;
        s.delayFeedback = 0.5f;
        s.tailSeconds = 4.0f;
        songs.push_back(s);
    }
    {  // Free play (Bars, Wave): G minor, the most driving, four on the floor kept soft.
        SongRecipe s;
        s.name = "music_freeplay_a";
        s.seed = 41;
        s.bpm = 118;
        s.rootMidi = 55;
        s.scale = ScaleKind::Minor;
        s.progression = {0, 6, 5, 6};
        s.barsPerChord = 2;
        s.colour = 7;
        // The 40 bars hold five passes of the 8-bar chord loop. The fourth section takes out kick,
        // snare and bass, so the following kFull lands harder.
        s.sections = {{4, kDrift | kPerc}, {8, kGroove}, {8, kFull}, {4, kPad | kArp | kPerc}, {8, kFull}, {4, kGroove}, {4, kDrift}};
        s.padCutoff = 1600;
        s.arp = ArpPattern::Shuffled;
        s.arpStepsPerBeat = 4;
        s.arpDecay = 0.13f;
        s.arpCutoff = 2300;
        s.bass = BassPattern::Offbeat;
        s.drums = DrumStyle::Four;
        s.bellRatio = 2.0f;
        s.bellNotesPerPhrase = 5;
        s.reverbRoom = 0.78f;
        s.delayBeats = 0.75f;
        s.delayFeedback = 0.33f;
        songs.push_back(s);
    }
    {  // Free play in zero gravity (Tunnel, Swarm, River): C minor, half-time, spacious.
        SongRecipe s;
        s.name = "music_freeplay_b";
        s.seed = 42;
        s.bpm = 92;
        s.rootMidi = 48;
        s.scale = ScaleKind::Minor;
        s.progression = {0, 3, 5, 6};
        s.barsPerChord = 2;
        s.colour = 9;
        s.sections = {{4, kDrift}, {8, kGroove}, {8, kFull}, {4, kCalm | kPerc}, {6, kFull}, {2, kPad}};
        s.padCutoff = 1300;
        s.arp = ArpPattern::UpDown;
        s.arpStepsPerBeat = 4;
        s.arpDecay = 0.18f;
        s.arpCutoff = 1800;
        s.arpLow = 64;
        // Bass and drums are set as a pair here: the bass plays at beats 0, 1.5 and 2.5, around
        // kicks at 0 and 1.75 and a snare at 2.
        s.bass = BassPattern::Halftime;
        s.drums = DrumStyle::Halftime;
        s.bellRatio = 3.5f;
        s.bellNotesPerPhrase = 4;
        s.reverbRoom = 0.88f;
        s.reverbMix = 0.55f;
        s.delayBeats = 0.75f;
        s.delayFeedback = 0.45f;
        songs.push_back(s);
    }
    return songs;
}

}  // namespace tovrel::assetgen
