#pragma once

namespace tovrel {
class ComponentRegistry;
}

// The run recorder and ghost player.
void registerPersistenceComponents(tovrel::ComponentRegistry& registry);
