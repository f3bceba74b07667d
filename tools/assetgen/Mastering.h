#pragma once
#include <vector>

#include "tools/assetgen/Clip.h"

namespace tovrel::assetgen {

// Final touches shared by effects and songs.
namespace mastering {

// Removes the offset below ~cutoffHz, run forwards then backwards so it adds no phase smear.
void removeDc(std::vector<float>& channel, float sampleRate, float cutoffHz = 18.0f);
// Raised-cosine fades so neither edge clicks.
void fadeIn(std::vector<float>& channel, float sampleRate, float seconds);
void fadeOut(std::vector<float>& channel, float sampleRate, float seconds);
// Rounds off peaks; drive 1 is gentle.
void softClip(std::vector<float>& channel, float drive);
// Leaves samples up to threshold alone and bends louder ones smoothly towards ceiling, which
// none reaches: a limiter without attack or release, fine for the rare peaks of a soft mix.
void limitPeaks(std::vector<float>& samples, float threshold, float ceiling);
// Scales every channel by one factor so the loudest sample of the clip is targetPeak.
void normalizePeak(Clip& clip, float targetPeak);

}  // namespace mastering
}  // namespace tovrel::assetgen
