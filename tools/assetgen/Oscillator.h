/*
 * Produces one waveform sample per call from a phase kept in [0, 1). The waveform methods read the
 * phase and then advance it, so calling two of them on one oscillator moves it two steps.
 */
#pragma once
#include <cmath>

namespace tovrel::assetgen {

inline constexpr double kTwoPi = 6.283185307179586;

// Phase-accumulating oscillator; saw and pulse are band-limited with polyBLEP so high notes do not alias.
class Oscillator {
public:
    explicit Oscillator(double phase = 0.0) : phase_(phase - std::floor(phase)) {}

    // inc is frequency / sample rate.
    float sine(double inc) {
        auto v = static_cast<float>(std::sin(kTwoPi * phase_));
        advance(inc);
        return v;
    }

    float saw(double inc) {
        auto v = static_cast<float>(2.0 * phase_ - 1.0 - blep(phase_, inc));
        advance(inc);
        return v;
    }

    // The second correction sits where the phase passes width, the falling edge. The last term
    // removes the average: width 0.25 gives levels of 1.5 and -0.5, which balance to zero.
    float pulse(double inc, double width) {
        double t2 = phase_ + (1.0 - width);
        t2 -= std::floor(t2);
        double v = (phase_ < width ? 1.0 : -1.0) + blep(phase_, inc) - blep(t2, inc);
        advance(inc);
        return static_cast<float>(v - (2.0 * width - 1.0));
    }

    // A triangle has corners but no jumps, so it goes without the step correction.
    float triangle(double inc) {
        auto v = static_cast<float>(1.0 - 4.0 * std::fabs(phase_ - 0.5));
        advance(inc);
        return v;
    }

    double phase() const { return phase_; }

private:
    // Rounds a jump over one sample on either side: the result is near 1 just before the wrap, -1
    // at it, and 0 further away.
    static double blep(double t, double dt) {
        if (dt <= 0.0) return 0.0;
        if (t < dt) {
            t /= dt;
            return t + t - t * t - 1.0;
        }
        if (t > 1.0 - dt) {
            t = (t - 1.0) / dt;
            return t * t + t + t + 1.0;
        }
        return 0.0;
    }

    void advance(double inc) {
        phase_ += inc;
        phase_ -= std::floor(phase_);
    }

    double phase_;
};

// Note 69 is 440 Hz, and 12 steps double it.
inline double midiToHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

}  // namespace tovrel::assetgen
