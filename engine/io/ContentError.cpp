/*
 * Joins file, pointer and message into the text a ContentError carries, leaving out an empty
 * pointer.
 */
#include "engine/io/ContentError.h"

#include "engine/services/Printable.h"

namespace tovrel {

namespace {
std::string compose(const std::string& file, const std::string& pointer, const std::string& message) {
    std::string out = file;
    if (!pointer.empty()) out += ": " + pointer;
    return printable(out + ": " + message);
}
}  // namespace

// The base is built before the members, so compose reads the three strings before they are moved
// from.
ContentError::ContentError(std::string file, std::string pointer, std::string message)
    : SceneLoadError(compose(file, pointer, message)),
      file_(std::move(file)),
      pointer_(std::move(pointer)),
      message_(std::move(message)) {}

}  // namespace tovrel
