/*
 * Synthesises short mono sound effects one sample at a time. Each public function allocates a
 * silent buffer of fixed length, fills it from oscillators and filtered noise shaped by decays,
 * then hands it to finish, which cleans the edges and sets the loudness. Layers inside an effect
 * therefore only need the right levels relative to each other. Oscillators, filters and noise
 * generators are locals with fixed seeds, so the effects can be rendered in any order and repeat
 * exactly.
 */
#include "tools/assetgen/EffectSynth.h"

#include <cmath>
#include <vector>

#include "tools/assetgen/DenormalGuard.h"
#include "tools/assetgen/Envelope.h"
#include "tools/assetgen/Mastering.h"
#include "tools/assetgen/Oscillator.h"
#include "tools/assetgen/Reverb.h"
#include "tools/assetgen/Rng.h"
#include "tools/assetgen/SvFilter.h"

namespace tovrel::assetgen::effects {

namespace {

constexpr float kRate = static_cast<float>(kSampleRate);

// The length is cut to whole samples: 0.5 s gives 22050 zeros. Callers add into this buffer or
// overwrite it, and its size bounds their loops.
std::vector<float> silence(float seconds) { return std::vector<float>(static_cast<size_t>(seconds * kRate), 0.0f); }

// Takes the buffer by value so callers can move it in. The offset goes first because filtering can
// shift the ends away from zero, which the fades then correct. The fades cover about 44 samples at
// the start and 529 at the end.
Clip finish(std::vector<float> s, float peak) {
    mastering::removeDc(s, kRate, 30.0f);
    mastering::fadeIn(s, kRate, 0.001f);
    mastering::fadeOut(s, kRate, 0.012f);
    Clip clip = makeMono(kSampleRate, std::move(s));
    // Scaling comes last, so nothing afterwards can move the loudest sample away from peak.
    mastering::normalizePeak(clip, peak);
    return clip;
}

}  // namespace

Clip hit() {
    DenormalGuard guard;
    Rng rng(0x6869u);
    auto s = silence(0.12f);
    Oscillator body, overtone(0.25);
    SvFilter click;
    click.set(2600.0f, 1.1f, kRate);
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        // The decays below all start at full level, so this ramp lifts the sound from zero over
        // about 35 samples instead of letting the noise start with a jump.
        const float attack = std::min(1.0f, t / 0.0008f);
        // A knock a phone's speaker can carry: the body sits above 400 Hz, the click higher still.
        const double f = 560.0 + 260.0 * std::exp(-t / 0.012f);
        // The pitch starts at 820 Hz, is near 656 Hz after 12 ms and settles at 560 Hz. The
        // oscillator takes cycles per sample, hence the division by kRate. The body fades more
        // slowly than the pitch falls, so the settled pitch is still heard.
        const float b = body.sine(f / kRate) * std::exp(-t / 0.03f);
        // 2.76 is not a whole multiple, so this partial sounds struck rather than like a harmonic
        // of the body. It follows the same pitch fall.
        const float o = overtone.sine(f * 2.76 / kRate) * std::exp(-t / 0.012f) * 0.35f;
        const float c = click.process(rng.bipolar()).band * std::exp(-t / 0.006f) * 1.1f;
        s[i] = attack * (b + o + c);
    }
    return finish(std::move(s), kEffectPeak * 0.8f);
}

Clip hardImpact() {
    DenormalGuard guard;
    Rng rng(0x6372u);
    auto s = silence(0.55f);
    Oscillator thump;
    SvFilter crash, grit;
    struct Grain {
        float start, freq;
    };
    std::vector<Grain> grains;
    // Values in a braced list are drawn left to right, start before freq. These ten draws also
    // come before the noise below, so adding a grain or swapping the fields changes all the later
    // noise.
    for (int g = 0; g < 5; ++g) grains.push_back({rng.range(0.0f, 0.045f), rng.range(700.0f, 2200.0f)});
    // A filter carries its state from sample to sample, so each grain needs its own.
    std::vector<SvFilter> grainFilters(grains.size());
    for (size_t g = 0; g < grains.size(); ++g) grainFilters[g].set(grains[g].freq, 2.0f, kRate);
    // Width 0 makes the room mono, which is why the loop uses only the left output.
    Reverb room(kRate, 0.45f, 0.6f, 0.0f);
    grit.set(1200.0f, 0.7f, kRate);

    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float attack = std::min(1.0f, t / 0.0015f);
        // The thump is felt more than heard; the crunch above it is what a small speaker plays.
        const double f = 42.0 + 120.0 * std::exp(-t / 0.035f);
        float v = thump.sine(f / kRate) * std::exp(-t / 0.16f) * 0.3f;

        // The cutoff falls from 5500 Hz towards 300 Hz and is retuned every 16 samples, about 0.36
        // ms, in which it hardly moves. Sample 0 passes the test, so the filter is set before its
        // first use.
        if (i % 16 == 0) crash.set(300.0f + 5200.0f * std::exp(-t / 0.07f), 0.8f, kRate);
        // One draw feeds both crash and grit, so the two bands shape the same noise; the grains
        // draw their own.
        const float noise = rng.bipolar();
        v += crash.process(noise).band * std::exp(-t / 0.11f) * 1.1f;
        v += grit.process(noise).band * std::exp(-t / 0.03f) * 0.7f;
        for (size_t g = 0; g < grains.size(); ++g) {
            const float gt = t - grains[g].start;
            // A grain that has not started takes no random number and leaves its filter at rest.
            // Moving a start time therefore also changes the noise that everything after it
            // receives.
            if (gt < 0.0f) continue;
            v += grainFilters[g].process(rng.bipolar()).band * std::exp(-gt / 0.012f) * 0.7f;
        }
        // The ramp is applied before the room, so the reverb is fed the softened onset too.
        v *= attack;
        float wl = 0.0f, wr = 0.0f;
        room.process(v, v, wl, wr);
        s[i] = v + 0.25f * wl;
    }
    // Clipping works on the raw mix, so changing a layer's level changes how hard it is driven.
    // finish sets the peak afterwards.
    mastering::softClip(s, 1.4f);
    return finish(std::move(s), kEffectPeak);
}

Clip sizeChange() {
    DenormalGuard guard;
    auto s = silence(0.2f);
    Oscillator carrier, modulator, second(0.1);
    SvFilter soft;
    soft.set(3200.0f, 0.7f, kRate);
    // With sustain 0 and the gate at 0.13 s used below, the sound reaches zero at 0.18 s, before
    // the 12 ms end fade of the 0.2 s buffer begins.
    const Envelope env{0.004f, 0.055f, 0.0f, 0.05f};
    double phaseMod = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        // Glides up half an octave: a bubble rising, neither a beep nor a chime.
        const double f = 520.0 * std::pow(2.0, 0.5 * (1.0 - std::exp(-t / 0.028f)));
        // The modulation fades within the glide, so the tone opens bright and ends close to a
        // plain sine. The pitch rises from 520 Hz towards 735 Hz.
        const float index = 0.9f * std::exp(-t / 0.025f);
        phaseMod = modulator.sine(f / kRate) * index;
        const double inc = f / kRate;
        const float c = static_cast<float>(std::sin(kTwoPi * carrier.phase() + phaseMod));
        // The returned sample is dropped; the call only moves the carrier's phase on. It follows
        // the sine above so that the first sample uses the starting phase.
        carrier.sine(inc);
        const float h = second.sine(2.0 * inc) * 0.12f;
        s[i] = soft.process((c + h) * env.at(t, 0.13f)).low;
    }
    return finish(std::move(s), kEffectPeak * 0.9f);
}

Clip refused() {
    DenormalGuard guard;
    auto s = silence(0.32f);
    struct Pulse {
        float start, length;
        double freq;
    };
    // With the 35 ms release the first pulse ends at 0.135 s, before the second starts at 0.15 s.
    // The second ends at 0.305 s, inside the 0.32 s buffer.
    const Pulse pulses[] = {{0.0f, 0.1f, 220.0}, {0.15f, 0.12f, 196.0}};
    const Envelope env{0.008f, 0.08f, 0.75f, 0.035f};
    for (const Pulse& p : pulses) {
        // Fresh oscillators and a fresh filter for each pulse, so the second carries nothing over
        // from the first.
        Oscillator a, b(0.37);
        SvFilter tone;
        tone.set(2200.0f, 0.75f, kRate);
        const auto first = static_cast<size_t>(p.start * kRate);
        // The count covers the gate and the release. Stopping at the gate would cut the release
        // off with a click.
        const auto count = static_cast<size_t>(env.length(p.length) * kRate);
        for (size_t j = 0; j < count && first + j < s.size(); ++j) {
            const float t = static_cast<float>(j) / kRate;
            // Two saws a few cents apart beat slowly: a buzz that sounds "no" without sounding harsh.
            const float raw = 0.5f * (a.saw(p.freq / kRate) + b.saw(p.freq * 1.008 / kRate));
            s[first + j] += tone.process(raw).low * env.at(t, p.length);
        }
    }
    return finish(std::move(s), kEffectPeak * 0.8f);
}

namespace {

// A plucked note: a sine and its octave, struck and fading; added into `s` from `start` seconds.
void note(std::vector<float>& s, float start, double freq, float decay, float gain, float octave = 0.25f) {
    Oscillator a, b(0.25);
    const auto first = static_cast<size_t>(start * kRate);
    for (size_t j = 0; first + j < s.size(); ++j) {
        const float t = static_cast<float>(j) / kRate;
        const float env = std::min(1.0f, t / 0.003f) * std::exp(-t / decay);
        // The level is also near zero at the very start of the attack, so without the time test
        // the note would stop at its first sample. A decay of 0.04 s ends after about 0.37 s;
        // longer ones may run to the end of the buffer.
        if (env < 1e-4f && t > 0.01f) break;
        s[first + j] += gain * env * (a.sine(freq / kRate) + octave * b.sine(2.0 * freq / kRate));
    }
}

}  // namespace

Clip button() {
    DenormalGuard guard;
    Rng rng(0x6274u);
    auto s = silence(0.07f);
    Oscillator tone;
    SvFilter air;
    air.set(4200.0f, 1.2f, kRate);
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float env = std::min(1.0f, t / 0.0008f) * std::exp(-t / 0.009f);
        s[i] = env * (tone.sine(1750.0 / kRate) + 0.5f * air.process(rng.bipolar()).band);
    }
    return finish(std::move(s), kEffectPeak * 0.75f);
}

Clip completed() {
    DenormalGuard guard;
    auto s = silence(0.55f);
    // C, E, G an octave above the middle: a resolved, bright "done".
    const double notes[] = {1046.5, 1318.5, 1568.0};
    // Starts are 90 ms apart and the notes overlap, summing in the buffer. The last one decays
    // more slowly, so the chord settles on it.
    for (int i = 0; i < 3; ++i) note(s, 0.09f * static_cast<float>(i), notes[i], i == 2 ? 0.16f : 0.09f, 1.0f);
    return finish(std::move(s), kEffectPeak * 0.85f);
}

Clip failed() {
    DenormalGuard guard;
    auto s = silence(0.5f);
    // Two notes falling a fourth, through a soft filter: "not this time", without a buzzer.
    struct Step {
        float start;
        double freq;
    };
    for (const Step& st : {Step{0.0f, 587.3}, Step{0.17f, 440.0}}) {
        Oscillator saw;
        SvFilter tone;
        tone.set(2400.0f, 0.7f, kRate);
        const auto first = static_cast<size_t>(st.start * kRate);
        // The loop runs to the end of the buffer, so the first note still rings at about 15 % when
        // the second enters at 0.17 s.
        for (size_t j = 0; first + j < s.size(); ++j) {
            const float t = static_cast<float>(j) / kRate;
            const float env = std::min(1.0f, t / 0.006f) * std::exp(-t / 0.09f);
            s[first + j] += tone.process(saw.saw(st.freq / kRate)).low * env;
        }
    }
    return finish(std::move(s), kEffectPeak * 0.8f);
}

Clip newBest() {
    DenormalGuard guard;
    auto s = silence(0.58f);
    const double notes[] = {1318.5, 1568.0, 2093.0, 2637.0, 3136.0};
    // Each note fades more slowly than the one before, from 0.07 s up to 0.15 s, so the top of the
    // run lingers.
    for (int i = 0; i < 5; ++i) note(s, 0.055f * static_cast<float>(i), notes[i], 0.07f + 0.02f * static_cast<float>(i), 0.8f, 0.15f);
    return finish(std::move(s), kEffectPeak * 0.85f);
}

Clip medal() {
    DenormalGuard guard;
    auto s = silence(0.6f);
    // A bell: partials of a struck bar, the higher ones dying first.
    const double base = 1174.7;
    const double ratios[] = {1.0, 2.76, 5.40, 8.93};
    const float decays[] = {0.22f, 0.12f, 0.07f, 0.04f};
    const float gains[] = {1.0f, 0.5f, 0.3f, 0.18f};
    // All partials start together and fuse into one strike. Octave gain 0 silences the extra sine
    // in note. The highest partial is near 10.5 kHz, below half the sample rate.
    for (int k = 0; k < 4; ++k) note(s, 0.0f, base * ratios[k], decays[k], gains[k], 0.0f);
    return finish(std::move(s), kEffectPeak * 0.85f);
}

}  // namespace tovrel::assetgen::effects
