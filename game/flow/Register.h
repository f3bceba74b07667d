#pragma once

namespace tovrel {
class ComponentRegistry;
}

// The HUD, the summary, the hints, the level selector and its page swiper.
void registerFlowComponents(tovrel::ComponentRegistry& registry);
