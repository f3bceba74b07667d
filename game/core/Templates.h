#pragma once

#include "engine/scene/Handle.h"

namespace tovrel {
class Component;
class Object;
}  // namespace tovrel

// A component that copies a template object must not sit inside that template: each copy would
// carry the copier with it and copy again, and the scene would grow without end. Such a template
// is dropped (set empty) with one error line, and the copier goes on as without one; true if so.
bool dropSelfCopyingTemplate(const tovrel::Component& copier, tovrel::Handle<tovrel::Object>& templ, const char* field);
