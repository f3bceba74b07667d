/*
 * Exposes the fields of look to a Describer by name and keeps the component in its engine's render
 * list from onCreate to onDestroy. Fog distances carry a range of 0 to 1e6, bloom and exposure 0
 * to 100, and the other ranged fields 0 to 1.
 */
#include "engine/render/RenderSettings.h"

namespace tovrel {

void RenderSettings::describe(Describer& d) {
    d.field("ambientSky", look.ambientSky);
    d.field("ambientGround", look.ambientGround);
    d.field("fog", look.fog);
    d.field("fogColor", look.fogColor);
    d.field("fogStart", look.fogStart, range(0, 1e6));
    d.field("fogEnd", look.fogEnd, range(0, 1e6));
    d.field("bloomThreshold", look.bloomThreshold, range(0, 100));
    d.field("bloomIntensity", look.bloomIntensity, range(0, 100));
    d.field("exposure", look.exposure, range(0, 100));
    d.field("vignette", look.vignette, range(0, 1));
    d.field("backdrop", look.backdrop);
    d.field("skyTop", look.skyTop);
    d.field("skyHorizon", look.skyHorizon);
    d.field("skyBottom", look.skyBottom);
    d.field("horizon", look.horizon, range(0, 1));
    d.field("stars", look.stars, range(0, 1));
    d.field("starColor", look.starColor);
    d.field("silhouettes", look.silhouettes, range(0, 1));
    d.field("silhouetteSharpness", look.silhouetteSharpness, range(0, 1));
    d.field("silhouetteColor", look.silhouetteColor);
}

// The entry ignores a second join while it is listed, and leaving twice does nothing.
void RenderSettings::onCreate() { listed_.join(this, engine()); }
void RenderSettings::onDestroy() { listed_.leave(); }

}  // namespace tovrel
