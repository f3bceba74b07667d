#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/assetgen/Clip.h"

namespace tovrel::assetgen {

// One generated file: effects become WAV (short, decoded once), songs Ogg Vorbis (long, streamed).
struct Asset {
    enum class Kind { Effect, Song };

    std::string name;
    Kind kind = Kind::Effect;
    std::function<Clip()> render;

    std::string fileName() const { return name + (kind == Kind::Song ? ".ogg" : ".wav"); }
};

// Every asset the game uses, effects first.
std::vector<Asset> assetCatalog();

// Encodes a rendered clip as its file bytes; empty with a reason in error on failure.
std::vector<uint8_t> encodeAsset(const Asset& asset, const Clip& clip, std::string& error);

}  // namespace tovrel::assetgen
