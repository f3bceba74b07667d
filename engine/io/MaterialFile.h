#pragma once
#include <memory>
#include <string>

#include "engine/io/ContentLibrary.h"

namespace tovrel {

class CodecRegistry;
class DecodeContext;
class Material;

// A material file: {"format": 1, "color": ..., "emission": ..., "emissionStrength": ..., "colors":
// {"_Name": colour}, "blend": "Opaque" | "Transparent" | "Additive", "lit": ..., "smoothness": ...}.
// The material takes the file's name. Throws ContentError naming the material file.
std::shared_ptr<Material> readMaterialFile(const ContentLibrary& library, const std::string& name,
                                           const CodecRegistry& codecs, const DecodeContext& within);

// Reads a material file fully, as a scene that used it would; throws ContentError.
void checkMaterialFile(const ContentLibrary& library, const std::string& name, const CodecRegistry& codecs);

}  // namespace tovrel
