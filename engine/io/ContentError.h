#pragma once
#include <string>

#include "engine/scene/SceneRegistry.h"

namespace tovrel {

// A fault in a content file: the file as shown to people, the JSON pointer into it, and what is wrong.
// It is a SceneLoadError, so a scene builder that meets one leaves the engine where it was.
class ContentError : public SceneLoadError {
public:
    ContentError(std::string file, std::string pointer, std::string message);

    const std::string& file() const { return file_; }
    const std::string& pointer() const { return pointer_; }
    const std::string& message() const { return message_; }

private:
    std::string file_;
    std::string pointer_;
    std::string message_;
};

}  // namespace tovrel
