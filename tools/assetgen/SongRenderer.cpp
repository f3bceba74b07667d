/*
 * Turns a SongRecipe into a finished stereo clip. The constructor repairs the recipe and draws the
 * arpeggio order and bell motif; render() then walks the bars, and the write functions choose
 * notes for the instrument functions, which add samples to five shared buses: dry left and right,
 * reverb left and right, and a mono delay feed. mixDown runs the effects over those buses, and
 * render() fades, levels and limits the result. One random generator serves notes, velocities and
 * drum noise in sequence, so adding, removing or reordering a draw changes what follows it.
 */
#include "tools/assetgen/SongRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tools/assetgen/DenormalGuard.h"
#include "tools/assetgen/Envelope.h"
#include "tools/assetgen/Mastering.h"
#include "tools/assetgen/Oscillator.h"
#include "tools/assetgen/PingPongDelay.h"
#include "tools/assetgen/Reverb.h"
#include "tools/assetgen/SvFilter.h"

namespace tovrel::assetgen {

namespace {

constexpr float kRate = static_cast<float>(SongRenderer::kSampleRate);
// Kept in double because times and phase steps are multiplied from it over long sample counts.
constexpr double kInvRate = 1.0 / SongRenderer::kSampleRate;
// Filters follow their sweeps in small blocks; a tan() per sample would cost more than the voices.
constexpr size_t kControlBlock = 16;
// Leaves headroom for the lossy encoder, whose decoded peaks overshoot the source slightly.
constexpr float kSongPeak = 0.84f;
constexpr double kSongRms = 0.13;  // about -18 dBFS
constexpr float kLimiterThreshold = 0.6f;

// Semitones above the tonic for the seven degrees of each scale. The tables are static, so the
// returned reference stays valid after the call.
const std::array<int, 7>& scaleSteps(ScaleKind kind) {
    static const std::array<int, 7> major = {0, 2, 4, 5, 7, 9, 11};
    static const std::array<int, 7> minor = {0, 2, 3, 5, 7, 8, 10};
    static const std::array<int, 7> dorian = {0, 2, 3, 5, 7, 9, 10};
    static const std::array<int, 7> lydian = {0, 2, 4, 6, 7, 9, 11};
    switch (kind) {
        case ScaleKind::Major: return major;
        case ScaleKind::Minor: return minor;
        case ScaleKind::Dorian: return dorian;
        case ScaleKind::Lydian: return lydian;
    }
    // Reached only when kind holds a value outside the enumerators.
    return minor;
}

// Finds the lowest MIDI note at or above low with the given pitch class. C++ keeps the sign in %,
// hence the added 12 and second remainder: pitch class 2 with low 55 gives -53 % 12 = -5, then 7,
// so note 62.
int wrapInto(int pitchClass, int low) { return low + (((pitchClass - low) % 12) + 12) % 12; }

}  // namespace

SongRenderer::SongRenderer(const SongRecipe& recipe) : recipe_(recipe), rng_(recipe.seed) {
    // These three repairs protect later arithmetic: the progression size, barsPerChord and
    // arpStepsPerBeat are all used as divisors, so a zero would break the bar and step
    // calculations.
    if (recipe_.progression.empty()) recipe_.progression = {0};
    recipe_.barsPerChord = std::max(1, recipe_.barsPerChord);
    recipe_.arpStepsPerBeat = std::max(1, recipe_.arpStepsPerBeat);

    switch (recipe_.arp) {
        case ArpPattern::Up: arpPattern_ = {0, 1, 2, 3, 4, 5, 6, 7}; break;
        case ArpPattern::UpDown: arpPattern_ = {0, 1, 2, 3, 4, 5, 4, 3, 2, 1}; break;
        // Draws eight positions from 0 to 6, starting at 0 and redrawing when a value would repeat
        // its neighbour. These draws come before the motif's, so switching a recipe to or from
        // Shuffled also changes its bell tune.
        case ArpPattern::Shuffled:
            arpPattern_ = {0};
            while (arpPattern_.size() < 8) {
                const int next = rng_.below(7);
                if (next != arpPattern_.back()) arpPattern_.push_back(next);
            }
            break;
    }

    // One two-bar motif per song, replayed over the changing chords, gives the bells a tune to remember.
    std::vector<double> beats;
    const int wanted = std::clamp(recipe_.bellNotesPerPhrase, 1, 8);
    // The phrase opens on the beat or half a beat late.
    beats.push_back(rng_.chance(0.5f) ? 0.0 : 0.5);
    while (static_cast<int>(beats.size()) < wanted) {
        // Gives beats 0.5 to 6.5 in half steps. With 13 candidates and at most 8 wanted, the
        // search for unused beats can always finish, and halves are exact in binary, so comparing
        // with == is reliable.
        const double b = 0.5 * (1 + rng_.below(13));
        if (std::find(beats.begin(), beats.end(), b) == beats.end()) beats.push_back(b);
    }
    // writeBells adds the steps up one after another, so the notes must be in time order.
    std::sort(beats.begin(), beats.end());
    // Steps of one chord note appear four times and steps of two twice, so the tune mostly moves
    // to a neighbour. There is no zero, so a note repeats only where the range clamps it.
    static constexpr std::array<int, 6> steps = {-2, -1, 1, 2, 1, -1};
    for (double b : beats) motif_.push_back({b, steps[static_cast<size_t>(rng_.below(6))]});
}

// Never returns less than 1. A recipe without sections therefore renders one bar, for which
// layersAtBar falls back to the pad.
int SongRenderer::totalBars() const {
    int bars = 0;
    for (const Section& s : recipe_.sections) bars += std::max(0, s.bars);
    return std::max(1, bars);
}

// Degrees past 6 continue into higher octaves: degree 8 in minor is steps[1] + 12 = 14. The degree
// must not be negative, since its remainder is used as an array index.
int SongRenderer::semitones(int degree) const {
    const auto& steps = scaleSteps(recipe_.scale);
    return steps[static_cast<size_t>(degree % 7)] + 12 * (degree / 7);
}

// Stacks every second scale degree on the chord's root. For A minor, degree 5 and colour 7,
// degrees 5, 7, 9 and 11 are 8, 12, 15 and 19 semitones up, giving pitch classes 5, 9, 0 and 4: F,
// A, C, E. Colour 9 adds the ninth without the seventh.
std::vector<int> SongRenderer::chordPitchClasses(int degree) const {
    std::vector<int> pcs;
    std::vector<int> degrees = {degree, degree + 2, degree + 4};
    if (recipe_.colour == 7) degrees.push_back(degree + 6);
    if (recipe_.colour == 9) degrees.push_back(degree + 8);
    for (int d : degrees) pcs.push_back((recipe_.rootMidi + semitones(d)) % 12);
    return pcs;
}

// Moves each pitch class into the octave starting at low, so the chord's root need not be the
// lowest note. That same F chord with low 55 becomes 57, 60, 64, 65. Sorting makes a higher index
// a higher note, which the arpeggio and bells depend on.
std::vector<int> SongRenderer::chordNotes(int degree, int low, int octaves) const {
    std::vector<int> notes;
    for (int pc : chordPitchClasses(degree))
        for (int o = 0; o < octaves; ++o) notes.push_back(wrapInto(pc, low) + 12 * o);
    std::sort(notes.begin(), notes.end());
    return notes;
}

// Counts from the start of the song, not of the section, so the progression runs on through
// section changes. With two bars per chord and four chords, bar 9 gives 9 / 2 = 4, which wraps to
// the first chord.
int SongRenderer::chordDegreeAtBar(int bar) const {
    const auto n = static_cast<int>(recipe_.progression.size());
    return recipe_.progression[static_cast<size_t>((bar / recipe_.barsPerChord) % n)];
}

unsigned SongRenderer::layersAtBar(int bar) const {
    int first = 0;
    for (const Section& s : recipe_.sections) {
        if (bar < first + s.bars) return s.layers;
        first += s.bars;
    }
    return kPad;
}

// Negative times are raised to zero first, because converting a negative double to size_t is
// undefined.
size_t SongRenderer::index(double seconds) const { return static_cast<size_t>(std::max(0.0, seconds) * kRate); }

// Equal-power panning: pan -1 to 1 maps to an angle from 0 to a quarter turn, so the squares of
// the two gains always sum to 1. Centre gives about 0.707 on each side.
SongRenderer::Send SongRenderer::sendOf(float pan, float reverb, float delay) {
    const float a = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.25f * 3.14159265f;
    return {std::cos(a), std::sin(a), reverb, delay};
}

// Samples past the end are dropped, so a note may ring beyond the song without its caller
// checking. One size test covers all five buses because render() gives them the same length. The
// reverb feed follows the pan, while the delay feed is mono.
void SongRenderer::add(size_t i, float value, const Send& send) {
    if (i >= dryL_.size()) return;
    dryL_[i] += value * send.left;
    dryR_[i] += value * send.right;
    revL_[i] += value * send.reverb * send.left;
    revR_[i] += value * send.reverb * send.right;
    delay_[i] += value * send.delay;
}

// ---- instruments -------------------------------------------------------------------------------

void SongRenderer::pad(double start, double gate, int midi, float vel, float pan) {
    const Envelope env{recipe_.padAttack, 1.0f, 1.0f, 1.8f};
    const double f = midiToHz(midi);
    // Cents to a frequency ratio: the default 8 cents gives about 1.0046. The left saw is divided
    // by it and the right multiplied, with an undetuned saw shared between them.
    const double detune = std::pow(2.0, recipe_.padDetuneCents / 1200.0);
    Oscillator a(rng_.uniform()), b(rng_.uniform()), c(rng_.uniform());
    SvFilter fl, fr;
    const Send left = sendOf(std::clamp(pan - 0.45f, -1.0f, 1.0f), 0.6f, 0.0f);
    const Send right = sendOf(std::clamp(pan + 0.45f, -1.0f, 1.0f), 0.6f, 0.0f);
    const size_t first = index(start);
    // The length comes from the envelope rather than the gate alone, so the release can overlap
    // the next chord.
    const auto count = static_cast<size_t>(env.length(static_cast<float>(gate)) * kRate);
    const double lfoPeriod = barSeconds() * 4.0;
    for (size_t j = 0; j < count; ++j) {
        if (j % kControlBlock == 0) {
            // The sweep uses song time, not note time, so the pad notes open and close together
            // across chord changes. Over four bars the cutoff moves 30% either way: 980 to 1820 Hz
            // for the default 1400.
            const double tAbs = static_cast<double>(first + j) * kInvRate;
            const auto cutoff = static_cast<float>(recipe_.padCutoff * (1.0 + 0.3 * std::sin(kTwoPi * tAbs / lfoPeriod)));
            fl.set(cutoff, 0.9f, kRate);
            fr.set(cutoff * 1.05f, 0.9f, kRate);
        }
        const float t = static_cast<float>(j * kInvRate);
        const float amp = env.at(t, static_cast<float>(gate)) * vel * 0.037f;
        const float centre = b.saw(f * kInvRate);
        const float l = a.saw(f / detune * kInvRate) + 0.6f * centre;
        const float r = c.saw(f * detune * kInvRate) + 0.6f * centre;
        add(first + j, fl.process(l).low * amp, left);
        add(first + j, fr.process(r).low * amp, right);
    }
}

void SongRenderer::pluck(double start, int midi, float vel, float pan) {
    const Envelope env{0.002f, recipe_.arpDecay, 0.0f, 0.06f};
    // Independent of step spacing, so plucks overlap: a 0.16 s decay holds for 0.48 s, while
    // sixteenths at 100 bpm are 0.15 s apart.
    const float gate = recipe_.arpDecay * 3.0f;
    const double inc = midiToHz(midi) * kInvRate;
    Oscillator a(rng_.uniform()), b(rng_.uniform());
    SvFilter filter;
    const Send send = sendOf(pan, 0.35f, 0.45f);
    const size_t first = index(start);
    const auto count = static_cast<size_t>(env.length(gate) * kRate);
    for (size_t j = 0; j < count; ++j) {
        const float t = static_cast<float>(j * kInvRate);
        // The cutoff starts at twice arpCutoff and falls towards 0.3 of it with a 50 ms time
        // constant, which makes the bright pick at the front of each note.
        if (j % kControlBlock == 0) filter.set(recipe_.arpCutoff * (0.3f + 1.7f * std::exp(-t / 0.05f)), 1.2f, kRate);
        const float raw = 0.65f * a.saw(inc) + 0.35f * b.triangle(inc * 2.0);
        add(first + j, filter.process(raw).low * env.at(t, gate) * vel * 0.24f, send);
    }
}

void SongRenderer::bell(double start, int midi, float vel, float pan) {
    const Envelope env{0.003f, 1.0f, 0.0f, 0.3f};
    const float gate = 2.6f;
    const double inc = midiToHz(midi) * kInvRate;
    Oscillator mod(0.0), shimmerMod(0.0);
    double carrier = 0.0, shimmer = 0.0;
    const Send send = sendOf(pan, 0.6f, 0.35f);
    const size_t first = index(start);
    const auto count = static_cast<size_t>(env.length(gate) * kRate);
    // The second voice is 0.25% sharp, so the pair beats slowly, about 2.2 times a second at 880
    // Hz.
    const double shimmerInc = inc * 1.0025;
    for (size_t j = 0; j < count; ++j) {
        const float t = static_cast<float>(j * kInvRate);
        // Modulation depth falls from 1.75 to about 0.15 radians, so the strike is rich in
        // overtones and the ring nearly pure.
        const double depth = 1.6 * std::exp(-t / 0.35f) + 0.15;
        const double m1 = mod.sine(inc * recipe_.bellRatio) * depth;
        const double m2 = shimmerMod.sine(shimmerInc * recipe_.bellRatio) * depth;
        const double v = std::sin(kTwoPi * carrier + m1) + 0.5 * std::sin(kTwoPi * shimmer + m2);
        carrier += inc;
        // Phases are kept in cycles and wrapped below 1, so precision does not fall as the note
        // goes on.
        carrier -= std::floor(carrier);
        shimmer += shimmerInc;
        shimmer -= std::floor(shimmer);
        add(first + j, static_cast<float>(v) * env.at(t, gate) * vel * 0.1f, send);
    }
}

void SongRenderer::bassNote(double start, double gate, int midi, float vel) {
    const Envelope env{0.006f, 0.3f, 0.7f, 0.09f};
    const double inc = midiToHz(midi) * kInvRate;
    Oscillator sine, saw(0.5);
    SvFilter filter;
    filter.set(480.0f, 0.7f, kRate);
    const Send send = sendOf(0.0f, 0.05f, 0.0f);
    const size_t first = index(start);
    const auto g = static_cast<float>(gate);
    const auto count = static_cast<size_t>(env.length(g) * kRate);
    for (size_t j = 0; j < count; ++j) {
        const float t = static_cast<float>(j * kInvRate);
        const float raw = sine.sine(inc) + 0.4f * saw.saw(inc);
        // tanh rounds off the peaks and adds harmonics, and it bounds the voice to ±1 before
        // envelope and velocity scale it.
        const float v = std::tanh(1.4f * filter.process(raw).low);
        add(first + j, v * env.at(t, g) * vel * 0.18f, send);
    }
}

void SongRenderer::kick(double start, float vel) {
    Oscillator body;
    const Send send = sendOf(0.0f, 0.04f, 0.0f);
    const size_t first = index(start);
    const auto count = static_cast<size_t>(0.42 * kRate);
    for (size_t j = 0; j < count; ++j) {
        const float t = static_cast<float>(j * kInvRate);
        // The pitch drops from 123 Hz towards 48 Hz with a 30 ms time constant, which gives the
        // thump.
        const double f = 48.0 + 75.0 * std::exp(-t / 0.03f);
        // A 2 ms ramp avoids a click at the start, and the linear term brings the level to zero at
        // 0.42 s. That figure must match the length used for count.
        const float amp = std::min(1.0f, t / 0.002f) * std::exp(-t / 0.2f) * (1.0f - t / 0.42f);
        add(first + j, body.sine(f * kInvRate) * amp * vel * 0.32f, send);
    }
}

void SongRenderer::snare(double start, float vel) {
    Oscillator tone;
    SvFilter filter;
    filter.set(1700.0f, 0.8f, kRate);
    const Send send = sendOf(0.05f, 0.7f, 0.1f);
    const size_t first = index(start);
    const auto count = static_cast<size_t>(0.3 * kRate);
    for (size_t j = 0; j < count; ++j) {
        const float t = static_cast<float>(j * kInvRate);
        const float attack = std::min(1.0f, t / 0.0015f);
        // Noise takes one draw per sample, over 13,000 for one snare. Changing a drum's length
        // therefore changes the velocities and noise of everything written after it.
        const float noise = filter.process(rng_.bipolar()).band * std::exp(-t / 0.085f);
        const float body = tone.sine(190.0 * kInvRate) * std::exp(-t / 0.04f) * 0.45f;
        add(first + j, (noise + body) * attack * (1.0f - t / 0.3f) * vel * 0.11f, send);
    }
}

void SongRenderer::hat(double start, float vel, bool open) {
    SvFilter filter;
    filter.set(7500.0f, 0.7f, kRate);
    const float decay = open ? 0.11f : 0.03f;
    const Send send = sendOf(0.25f, 0.2f, 0.0f);
    const size_t first = index(start);
    // Five decays long: 0.55 s open, 0.15 s closed. The exponential is under 1% by then, and the
    // linear factor takes out the rest.
    const auto count = static_cast<size_t>(decay * 5.0f * kRate);
    for (size_t j = 0; j < count; ++j) {
        const float t = static_cast<float>(j * kInvRate);
        const float v = filter.process(rng_.bipolar()).high * std::exp(-t / decay) * (1.0f - t / (decay * 5.0f));
        add(first + j, v * std::min(1.0f, t / 0.001f) * vel * 0.17f, send);
    }
}

void SongRenderer::shaker(double start, float vel) {
    SvFilter filter;
    filter.set(5800.0f, 1.3f, kRate);
    const Send send = sendOf(-0.3f, 0.25f, 0.0f);
    const size_t first = index(start);
    const auto count = static_cast<size_t>(0.14 * kRate);
    for (size_t j = 0; j < count; ++j) {
        const float t = static_cast<float>(j * kInvRate);
        // The 12 ms rise, against 1 ms for the hat, makes this a swish rather than a tick.
        const float shape = std::min(1.0f, t / 0.012f) * std::exp(-t / 0.035f) * (1.0f - t / 0.14f);
        add(first + j, filter.process(rng_.bipolar()).band * shape * vel * 0.24f, send);
    }
}

// ---- arrangement -------------------------------------------------------------------------------

void SongRenderer::writePad(int bar) {
    // One set of notes covers the whole chord, so a pad layer that starts in mid-chord stays
    // silent until the next chord.
    if (bar % recipe_.barsPerChord != 0) return;
    const int degree = chordDegreeAtBar(bar);
    const double start = bar * barSeconds();
    const double gate = recipe_.barsPerChord * barSeconds();
    // A fixed window (G3 up to F#4) keeps neighbouring chords close, so changes glide instead of jump.
    const std::vector<int> notes = chordNotes(degree, 55, 1);
    for (size_t k = 0; k < notes.size(); ++k) {
        const float pan = notes.size() > 1 ? -0.5f + static_cast<float>(k) / static_cast<float>(notes.size() - 1) : 0.0f;
        pad(start, gate, notes[k], 1.0f, pan);
    }
}

// step is owned by render() and runs on across bars. With 16 steps a bar and the 10-entry UpDown
// order, the second bar starts at entry 6.
void SongRenderer::writeArp(int bar, int& step) {
    const int degree = chordDegreeAtBar(bar);
    const std::vector<int> notes = chordNotes(degree, recipe_.arpLow, 2);
    const double beat = barSeconds() / 4.0;
    const int steps = 4 * recipe_.arpStepsPerBeat;
    for (int s = 0; s < steps; ++s, ++step) {
        const int at = arpPattern_[static_cast<size_t>(step) % arpPattern_.size()];
        // Pattern positions reach 7, but a plain triad over two octaves has just 6 notes, so the
        // position wraps.
        const int midi = notes[static_cast<size_t>(at) % notes.size()];
        const bool onBeat = s % recipe_.arpStepsPerBeat == 0;
        const float vel = (onBeat ? 1.0f : 0.72f) * rng_.range(0.88f, 1.0f);
        const float pan = (step % 2 == 0) ? -0.3f : 0.3f;
        pluck(bar * barSeconds() + s * beat / recipe_.arpStepsPerBeat, midi, vel, pan);
    }
}

void SongRenderer::writeBass(int bar) {
    const int degree = chordDegreeAtBar(bar);
    // Puts the chord root between MIDI 36 and 47, whatever octave the recipe's tonic is in.
    const int root = wrapInto((recipe_.rootMidi + semitones(degree)) % 12, 36);
    const double beat = barSeconds() / 4.0;
    const double t0 = bar * barSeconds();
    switch (recipe_.bass) {
        case BassPattern::Held:
            // Ends 0.1 s before the chord does, leaving room for the next root to be heard as a
            // new note.
            if (bar % recipe_.barsPerChord == 0) bassNote(t0, recipe_.barsPerChord * barSeconds() - 0.1, root, 0.9f);
            break;
        case BassPattern::Pulse:
            for (int b = 0; b < 4; ++b) bassNote(t0 + b * beat, 0.85 * beat, b == 3 ? root + 7 : root, b == 0 ? 1.0f : 0.8f);
            break;
        case BassPattern::Offbeat:
            bassNote(t0, 0.4 * beat, root, 0.7f);
            for (int b = 0; b < 4; ++b) bassNote(t0 + (b + 0.5) * beat, 0.4 * beat, root, 0.95f);
            break;
        case BassPattern::Halftime:
            bassNote(t0, 1.4 * beat, root, 1.0f);
            bassNote(t0 + 1.5 * beat, 0.4 * beat, root, 0.7f);
            bassNote(t0 + 2.5 * beat, 1.3 * beat, root + 7, 0.85f);
            break;
    }
}

void SongRenderer::writeDrums(int bar, unsigned layers) {
    const double beat = barSeconds() / 4.0;
    const double t0 = bar * barSeconds();
    // Varies loudness alone; hits stay exactly on the grid.
    auto human = [this] { return rng_.range(0.85f, 1.0f); };
    const bool beatOn = (layers & kBeat) != 0;
    const bool percOn = (layers & kPerc) != 0;
    switch (recipe_.drums) {
        case DrumStyle::None:
            if (percOn)
                for (int e = 0; e < 8; ++e) shaker(t0 + e * 0.5 * beat, (e % 2 ? 0.9f : 0.55f) * human());
            break;
        case DrumStyle::Soft:
            if (beatOn) {
                kick(t0, human());
                kick(t0 + 2 * beat, 0.85f * human());
                if (bar % 2 == 1) kick(t0 + 2.5 * beat, 0.6f * human());
                snare(t0 + beat, 0.8f * human());
                snare(t0 + 3 * beat, 0.85f * human());
            }
            if (percOn)
                for (int e = 0; e < 8; ++e) hat(t0 + e * 0.5 * beat, (e % 2 ? 0.6f : 1.0f) * human(), false);
            break;
        case DrumStyle::Four:
            if (beatOn) {
                for (int b = 0; b < 4; ++b) kick(t0 + b * beat, human());
                snare(t0 + beat, 0.7f * human());
                snare(t0 + 3 * beat, 0.75f * human());
            }
            if (percOn) {
                for (int b = 0; b < 4; ++b) hat(t0 + (b + 0.5) * beat, 0.9f * human(), true);
                for (int s = 0; s < 16; ++s) shaker(t0 + s * 0.25 * beat, (s % 2 ? 0.7f : 0.4f) * human());
            }
            break;
        case DrumStyle::Halftime:
            if (beatOn) {
                kick(t0, human());
                kick(t0 + 1.75 * beat, 0.6f * human());
                snare(t0 + 2 * beat, 0.9f * human());
            }
            if (percOn) {
                for (int e = 0; e < 8; ++e) hat(t0 + e * 0.5 * beat, (e % 2 ? 0.55f : 0.9f) * human(), e == 7);
                // Odd sixteenths fall between the eighth-note hats, so the two never strike
                // together.
                for (int s = 1; s < 16; s += 2) shaker(t0 + s * 0.25 * beat, 0.5f * human());
            }
            break;
    }
}

// Phrases start on even bars but span two, so render() calls this without a layer test and each
// note checks the bar it lands in. Beat 5.5, for example, belongs to bar + 1 and takes that bar's
// chord and layers.
void SongRenderer::writeBells(int bar) {
    if (bar % 2 != 0) return;
    const int phrase = bar / 2;
    const double beat = barSeconds() / 4.0;
    int at = -1;
    for (size_t k = 0; k < motif_.size(); ++k) {
        const double beatInPhrase = motif_[k].beat;
        const int noteBar = bar + static_cast<int>(beatInPhrase / 4.0);
        if (noteBar >= totalBars() || (layersAtBar(noteBar) & kBells) == 0) continue;
        const std::vector<int> notes = chordNotes(chordDegreeAtBar(noteBar), 72, 2);
        // The first note that sounds sets out from the middle of the chord's notes. The position
        // then carries through the phrase, even when the chord changes under it; skipped notes do
        // not move it.
        if (at < 0) at = static_cast<int>(notes.size() / 2);
        int step = motif_[k].step;
        // Every other phrase answers the first by turning its last step around.
        if (phrase % 2 == 1 && k + 1 == motif_.size()) step = -step;
        at = std::clamp(at + step, 0, static_cast<int>(notes.size()) - 1);
        // Drawn in its own statement so that pan always comes before velocity. C++ does not fix
        // the order in which call arguments are evaluated, and swapped draws would alter the song.
        const float pan = rng_.range(-0.4f, 0.4f);
        bell(bar * barSeconds() + beatInPhrase * beat, notes[static_cast<size_t>(at)], rng_.range(0.8f, 1.0f), pan);
    }
}

// The echo also feeds the room at 0.3, so repeats gain reverb of their own. Delay time follows the
// tempo: 0.75 beats at 100 bpm is 0.45 s. Samples must pass in order, as both effects carry state
// from one to the next.
void SongRenderer::mixDown(std::vector<float>& left, std::vector<float>& right) {
    const float beat = static_cast<float>(barSeconds() / 4.0);
    PingPongDelay echo(kRate, recipe_.delayBeats * beat, recipe_.delayFeedback, 3200.0f);
    Reverb room(kRate, recipe_.reverbRoom, 0.5f, 1.0f);
    left.assign(dryL_.size(), 0.0f);
    right.assign(dryR_.size(), 0.0f);
    for (size_t i = 0; i < dryL_.size(); ++i) {
        float el = 0.0f, er = 0.0f, wl = 0.0f, wr = 0.0f;
        echo.process(delay_[i], el, er);
        room.process(revL_[i] + 0.3f * el, revR_[i] + 0.3f * er, wl, wr);
        left[i] = dryL_[i] + 0.55f * el + recipe_.reverbMix * wl;
        right[i] = dryR_[i] + 0.55f * er + recipe_.reverbMix * wr;
    }
}

Clip SongRenderer::render() {
    DenormalGuard guard;
    // Reseeding makes a repeated render() give the same samples, wherever the last one left the
    // generator. The arpeggio order and motif stay as the constructor drew them.
    rng_ = Rng(recipe_.seed ^ 0x9e3779b97f4a7c15ULL);
    const auto n = static_cast<size_t>(seconds() * kRate);
    // Clears what an earlier render left and must come before any note is written, since add()
    // discards samples outside the buses.
    for (auto* bus : {&dryL_, &dryR_, &revL_, &revR_, &delay_}) bus->assign(n, 0.0f);

    int arpStep = 0;
    for (int bar = 0; bar < totalBars(); ++bar) {
        const unsigned layers = layersAtBar(bar);
        if (layers & kPad) writePad(bar);
        if (layers & kArp) writeArp(bar, arpStep);
        if (layers & kBass) writeBass(bar);
        if (layers & (kBeat | kPerc)) writeDrums(bar, layers);
        writeBells(bar);
    }

    std::vector<float> left, right;
    mixDown(left, right);
    // Swapping with an empty vector gives the memory back, which clear() need not do. An 80 s song
    // holds about 14 MB per bus.
    for (auto* bus : {&dryL_, &dryR_, &revL_, &revR_, &delay_}) std::vector<float>().swap(*bus);

    for (auto* ch : {&left, &right}) {
        // Offset removal comes before the fades, so it cannot shift ends that have already been
        // brought to silence.
        mastering::removeDc(*ch, kRate);
        mastering::fadeIn(*ch, kRate, 0.25f);
        // The last bar and the room's tail fade together, so the next song (or this one again) starts on silence.
        mastering::fadeOut(*ch, kRate, static_cast<float>(barSeconds()) + recipe_.tailSeconds);
    }
    Clip clip = makeStereo(kSampleRate, left, right);
    // Songs follow each other, so they are matched in loudness rather than in peak.
    const double rms = clip.rms();
    // A mix measuring 0.065 gets a gain of 2; a silent one keeps 1 instead of dividing by zero.
    // Limiting follows because this gain can lift peaks too high, and masterGain_ does not include
    // the limiter's effect.
    masterGain_ = rms > 0.0 ? static_cast<float>(kSongRms / rms) : 1.0f;
    for (float& s : clip.samples) s *= masterGain_;
    mastering::limitPeaks(clip.samples, kLimiterThreshold, kSongPeak);
    return clip;
}

}  // namespace tovrel::assetgen
