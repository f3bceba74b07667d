#pragma once

namespace tovrel {
class ComponentRegistry;
}

// The sphere and the fail flash.
void registerCoreComponents(tovrel::ComponentRegistry& registry);
