/*
 * Holds the shader text for a frame, from lit meshes to the overlay. Meshes, effects and
 * background write linear HDR colour. The rows pass keeps what rises above a soft brightness
 * threshold and blurs it along x into a strip of four sizes, and the columns pass blurs that strip
 * along y. The composite adds the strip to the scene, tone-maps and returns to display values,
 * over which the overlay blends its own colours unconverted. Attribute locations and uniform names
 * are a contract with the C++ side, so both must change together.
 */
#pragma once
// GLSL sources of the GL backend. Private to engine/render.
// Each source is written once, without a version line, in what GLSL 3.30 core and GLSL ES 3.00
// share; the program builder puts kHeader in front. Nothing here may need a buffer texture, a
// geometry stage or a precision the ES header does not give.
// Colours arrive as the sRGB values scenes are written in; lighting runs in linear light and the
// composite pass tone-maps and converts back.

namespace tovrel::glsl {

// GLSL accepts only blanks and comments ahead of the version line, which is why the header goes in
// front of a source and the sources carry none.
inline const char* const kDesktopHeader = "#version 330 core\n";
// ES fragment shaders have no default float precision and give sampler2D a low one. Without these
// lines the fragment sources would not compile, and HDR colours and the glow's weight tables could
// lose digits when read.
inline const char* const kWebHeader =
    "#version 300 es\n"
    "precision highp float;\n"
    "precision highp int;\n"
    "precision highp sampler2D;\n";
#ifdef __EMSCRIPTEN__
// The choice falls at compile time, so one build holds a single dialect, while each source below
// still has to be valid in both.
inline const char* const kHeader = kWebHeader;
#else
inline const char* const kHeader = kDesktopHeader;
#endif

// A pulled vertex takes two texels, position then normal. With width 1024, a start of 5000 and
// vertex 100, the index is 5200, which is row 5, column 80, and the normal sits at 5201. Each
// index is split on its own, so a pair may cross a row's end. The inverse transpose keeps normals
// upright under uneven scaling, where the plain matrix would tilt them; their length is left for
// the fragment shader to fix. iParams.x switches lighting on, y scales the emission and z is the
// start texel.
inline const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iEmission;
layout(location = 9) in vec4 iParams;
uniform mat4 uViewProj;
// Copies of one shape drawn together read their own vertices (position, normal) from here,
// starting at texel iParams.z counted row by row.
uniform int uPulled;
uniform sampler2D uVertices;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vEmission;
out vec4 vParams;
void main() {
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec3 pos = aPos;
    vec3 normal = aNormal;
    if (uPulled != 0) {
        int width = textureSize(uVertices, 0).x;
        int at = int(iParams.z) + gl_VertexID * 2;
        pos = texelFetch(uVertices, ivec2(at % width, at / width), 0).xyz;
        at += 1;
        normal = texelFetch(uVertices, ivec2(at % width, at / width), 0).xyz;
    }
    vec4 w = m * vec4(pos, 1.0);
    vWorld = w.xyz;
    vNormal = transpose(inverse(mat3(m))) * normal;
    vColor = iColor;
    vEmission = iEmission;
    vParams = iParams;
    gl_Position = uViewProj * w;
}
)";

// Adds sky and ground light, the directional light, point lights and a rim, then emission and fog;
// unlit surfaces skip to emission. Smoothness 0 to 1 gives a shininess of 2 to 2048, and the
// strength rises with it so that tighter highlights are also brighter. A point light fades to
// exactly zero at its range, which must be above zero as it is a divisor: at half range the window
// squared is 0.879, over 7.25, about 0.12. Fog from 20 to 60 is a quarter strong at 30. Additive
// output multiplies by alpha here because that blend ignores it.
inline const char* const kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec4 vEmission;
in vec4 vParams;
uniform vec3 uCamPos;
uniform int uPointCount;
uniform vec4 uPointPos[8];
uniform vec3 uPointColor[8];
uniform vec3 uDirDir;
uniform vec3 uDirColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uFogColor;
uniform vec3 uFog;
uniform int uAdditive;
out vec4 frag;

vec3 toLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }

void main() {
    vec3 base = toLinear(vColor.rgb);
    vec3 emission = toLinear(vEmission.rgb) * vParams.y;
    vec3 color;
    if (vParams.x > 0.5) {
        // Deformed meshes may carry zero normals until they are recalculated.
        vec3 n = dot(vNormal, vNormal) > 1e-12 ? normalize(vNormal) : vec3(0.0, 1.0, 0.0);
        if (!gl_FrontFacing) n = -n;
        vec3 v = normalize(uCamPos - vWorld);
        float smoothness = clamp(vEmission.a, 0.0, 1.0);
        float shininess = exp2(10.0 * smoothness + 1.0);
        float specular = mix(0.03, 0.45, smoothness) * (shininess + 8.0) / 25.0;
        float hemi = n.y * 0.5 + 0.5;
        vec3 light = mix(toLinear(uGround), toLinear(uSky), hemi) * base;
        vec3 l = -uDirDir;
        float nd = max(dot(n, l), 0.0);
        vec3 h = normalize(l + v);
        light += toLinear(uDirColor) * nd * (base + specular * pow(max(dot(n, h), 0.0), shininess));
        for (int i = 0; i < uPointCount; ++i) {
            vec3 d = uPointPos[i].xyz - vWorld;
            float dist = length(d);
            float x = dist / uPointPos[i].w;
            float window = clamp(1.0 - x * x * x * x, 0.0, 1.0);
            float att = window * window / (1.0 + 25.0 * x * x);
            vec3 pl = d / max(dist, 1e-4);
            float pnd = max(dot(n, pl), 0.0);
            vec3 ph = normalize(pl + v);
            light += toLinear(uPointColor[i]) * att * pnd * (base + specular * pow(max(dot(n, ph), 0.0), shininess));
        }
        // A faint rim from the sky keeps dark geometry readable against the dark background.
        float rim = pow(1.0 - max(dot(n, v), 0.0), 4.0);
        light += toLinear(uSky) * rim * 0.25;
        color = light + emission;
    } else {
        color = base + emission;
    }
    float dist = length(uCamPos - vWorld);
    float fog = uFog.z * clamp((dist - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
    color = mix(color, toLinear(uFogColor), fog);
    if (uAdditive == 1) frag = vec4(color * vColor.a, 1.0);
    else frag = vec4(color, vColor.a);
}
)";

// There is no model matrix, so positions must already be in world space. Locations 0, 1 and 2
// match the EffectVertex pointers set in init: three floats of position, four of colour, two of
// uv. The fragment shader declares the same two values centroid as well, and the pair should be
// changed together.
inline const char* const kEffectVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
// Centroid: a multisampled edge pixel whose centre lies outside a thin ribbon would otherwise
// read its values past the edge (an alpha below zero, which darkens what lies behind).
centroid out vec4 vColor;
centroid out vec2 vUv;
void main() {
    vColor = aColor;
    vUv = aUv;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Billboard uv runs from the centre outwards: at radius 0.5 the falloff is 0.5, squared to 0.25,
// and corners past 1 are discarded. On a ribbon only uv.y counts: full strength at 0.5, 0.75 at
// 0.25, and zero at both edges, where the min stops a uv slightly outside from turning alpha
// negative. The additive blend ignores alpha, so colour is multiplied by it here; the boost
// applies in that case alone and can lift the result into the range that glows.
inline const char* const kEffectFragment = R"(
centroid in vec4 vColor;
centroid in vec2 vUv;
uniform int uBillboard;
uniform int uAdditive;
uniform float uBoost;
out vec4 frag;
void main() {
    float a;
    if (uBillboard == 1) {
        float r = length(vUv);
        if (r > 1.0) discard;
        a = 1.0 - smoothstep(0.0, 1.0, r);
        a *= a;
    } else {
        float across = min(abs(vUv.y * 2.0 - 1.0), 1.0);
        a = 1.0 - across * across;
    }
    vec3 c = pow(max(vColor.rgb, vec3(0.0)), vec3(2.2));
    float alpha = clamp(vColor.a, 0.0, 1.0) * a;
    if (uAdditive == 1) frag = vec4(c * alpha * uBoost, 1.0);
    else frag = vec4(c, alpha);
}
)";

// One triangle that covers the screen; uv 0..1.
inline const char* const kFullscreenVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// With the backdrop off, the plain gradient returns early. Otherwise both sky halves reach
// uSkyHorizon at height h, so no seam shows. Stars live in 220 rows of cells; a density of 1
// lights about 3 cells in 100. A spot's centre stays within 0.2 to 0.8 of its cell and its radius
// is 0.2, so no dot is cut at a cell edge. The ridge is mixed in last to cover the stars, and a
// silhouette height of 0 removes it. The local named dot hides the built-in function for the rest
// of main.
inline const char* const kBackgroundFragment = R"(
in vec2 vUv;
uniform vec3 uColor;
uniform float uAspect;
// The scene's backdrop: uBackdrop.x on (1) or off (0), y the horizon, z the star density, w the
// silhouettes' height; uRidge.x their sharpness, y the camera's sideways drift.
uniform vec4 uBackdrop;
uniform vec2 uRidge;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uSkyBottom;
uniform vec3 uStarColor;
uniform vec3 uRidgeColor;
out vec4 frag;

vec3 toLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
// Hashes on floats only, so both GL targets give the same sky.
float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(float x) {
    float i = floor(x);
    float f = fract(x);
    float u = f * f * (3.0 - 2.0 * f);
    return mix(hash(vec2(i, 1.7)), hash(vec2(i + 1.0, 1.7)), u);
}

void main() {
    if (uBackdrop.x < 0.5) {
        vec3 c = toLinear(uColor);
        // Lighter towards the top and the middle, darker at the floor: depth without a skybox.
        float vertical = mix(0.55, 1.35, smoothstep(0.0, 1.0, vUv.y));
        vec2 d = (vUv - vec2(0.5, 0.62)) * vec2(uAspect, 1.0);
        float glow = exp(-dot(d, d) * 2.2) * 0.6;
        frag = vec4(c * (vertical + glow), 1.0);
        return;
    }
    float h = uBackdrop.y;
    vec3 sky;
    if (vUv.y >= h) sky = mix(toLinear(uSkyHorizon), toLinear(uSkyTop), pow((vUv.y - h) / max(1.0 - h, 1e-3), 0.7));
    else sky = mix(toLinear(uSkyBottom), toLinear(uSkyHorizon), pow(vUv.y / max(h, 1e-3), 1.6));
    // Stars: a small round dot in one cell of a few, fading towards the horizon.
    vec2 grid = vUv * vec2(uAspect, 1.0) * 220.0;
    vec2 cell = floor(grid);
    vec2 spot = vec2(hash(cell + 7.3), hash(cell + 1.9)) * 0.6 + 0.2;
    float dot = 1.0 - smoothstep(0.08, 0.2, length(fract(grid) - spot));
    float star = step(1.0 - uBackdrop.z * 0.03, hash(cell)) * dot * smoothstep(h, h + 0.25, vUv.y);
    sky += toLinear(uStarColor) * star * (0.35 + 0.65 * hash(cell + 3.1));
    // The far ridge: rolling noise, and straight-sided peaks as it sharpens.
    float x = vUv.x * uAspect * 3.0 + uRidge.y;
    float n = 0.65 * noise(x) + 0.35 * noise(x * 2.7 + 5.0);
    float peaks = 0.6 * (1.0 - abs(2.0 * fract(x * 0.9) - 1.0)) + 0.4 * (1.0 - abs(2.0 * fract(x * 2.3 + 0.3) - 1.0));
    n = mix(n, peaks * (0.6 + 0.4 * n), uRidge.x);
    float top = h - 0.02 + uBackdrop.w * n;
    float ridge = 1.0 - smoothstep(top - 0.003, top + 0.003, vUv.y);
    sky = mix(sky, toLinear(uRidgeColor), ridge * step(0.001, uBackdrop.w));
    frag = vec4(sky, 1.0);
}
)";

// The glow in two passes over one strip that holds its four sizes side by side, each size's
// columns after the one before: first along x over the scene at half size (each term the bright
// part of one of its texels), then along y over those rows. Each output texel's weights come from
// a table, column by column: row 0 the first texel it reads, then the weights (see
// GlPostProcess.cpp).
// uWeights: four weights a texel, for four texels in turn; uTaps of them are read.
inline const char* const kGlowRowsFragment = R"(
uniform sampler2D uHalf;
uniform sampler2D uWeights;
uniform float uThreshold;
uniform ivec4 uStart;
uniform ivec4 uTaps;
uniform int uLast;
out vec4 frag;

vec3 bright(int x, int y) {
    vec3 c = texelFetch(uHalf, ivec2(min(x, uLast), y), 0).rgb;
    float b = max(c.r, max(c.g, c.b));
    float knee = uThreshold * 0.5 + 1e-4;
    float soft = clamp(b - uThreshold + knee, 0.0, 2.0 * knee);
    soft = soft * soft / (4.0 * knee);
    float contribution = max(soft, b - uThreshold) / max(b, 1e-4);
    return min(c * contribution, vec3(64.0));
}

void main() {
    int x = int(gl_FragCoord.x);
    int y = int(gl_FragCoord.y);
    int level = x >= uStart.w ? 3 : x >= uStart.z ? 2 : x >= uStart.y ? 1 : 0;
    int first = int(texelFetch(uWeights, ivec2(x, 0), 0).r);
    int taps = uTaps[level];
    int whole = taps / 4;
    vec3 c = vec3(0.0);
    for (int q = 0; q < whole; ++q) {
        vec4 w = texelFetch(uWeights, ivec2(x, q + 1), 0);
        int k = first + 4 * q;
        c += w.x * bright(k, y) + w.y * bright(k + 1, y) + w.z * bright(k + 2, y) + w.w * bright(k + 3, y);
    }
    // The last texel's weights, as far as the taps go.
    if (4 * whole < taps) {
        vec4 w = texelFetch(uWeights, ivec2(x, whole + 1), 0);
        for (int j = 0; j < taps - 4 * whole; ++j) c += w[j] * bright(first + 4 * whole + j, y);
    }
    frag = vec4(c, 1.0);
}
)";

// uWeights: a block of rows per size (uBlock rows each), a column per output row; each texel two
// pairs of neighbouring rows read as one, an offset from the first row and the pair's weight.
inline const char* const kGlowColumnsFragment = R"(
uniform sampler2D uRows;
uniform sampler2D uWeights;
uniform ivec4 uStart;
uniform ivec4 uQuads;
uniform ivec4 uHeight;
uniform int uBlock;
uniform vec2 uRowsSize;
out vec4 frag;
void main() {
    int x = int(gl_FragCoord.x);
    int y = int(gl_FragCoord.y);
    int level = x >= uStart.w ? 3 : x >= uStart.z ? 2 : x >= uStart.y ? 1 : 0;
    if (y >= uHeight[level]) {
        frag = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    int row = level * uBlock;
    float first = texelFetch(uWeights, ivec2(y, row), 0).r + 0.5;
    float u = gl_FragCoord.x / uRowsSize.x;
    vec3 c = vec3(0.0);
    for (int q = 0; q < uQuads[level]; ++q) {
        vec4 p = texelFetch(uWeights, ivec2(y, row + 1 + q), 0);
        c += p.y * textureLod(uRows, vec2(u, (first + p.x) / uRowsSize.y), 0.0).rgb;
        c += p.w * textureLod(uRows, vec2(u, (first + p.z) / uRowsSize.y), 0.0).rgb;
    }
    frag = vec4(c, 1.0);
}
)";

// The order matters: glow is added in linear light, then come exposure, tone mapping, vignette,
// gamma, and last a dither of at most half an 8-bit step. Tone mapping leaves 0.5 alone and brings
// 1.0 to about 0.85; a pure red of 5 first gains 0.48 in each channel, which whitens it. The sizes
// lie side by side in the strip, so glow() stays half a texel inside its own: a size 100 wide
// starting at column 160 is read from 160.5 to 259.5, and filtering cannot pull in its neighbour.
inline const char* const kCompositeFragment = R"(
in vec2 vUv;
uniform sampler2D uScene;
// The glow's strip: size i at columns uGlowX[i] on, uGlowW[i] by uGlowH[i] texels.
uniform sampler2D uGlow;
uniform vec2 uGlowSize;
uniform vec4 uGlowX;
uniform vec4 uGlowW;
uniform vec4 uGlowH;
uniform float uBloomIntensity;
uniform float uExposure;
uniform float uVignette;
uniform float uAspect;
out vec4 frag;

// Linear through the darks (the game lives in them), a soft shoulder above, and very bright
// colours burn towards white so a glow has a hot core and a coloured halo.
vec3 tonemap(vec3 c) {
    float peak = max(c.r, max(c.g, c.b));
    c += vec3(max(peak - 1.0, 0.0) * 0.12);
    const float a = 0.6;
    vec3 shoulder = a + (1.0 - a) * (1.0 - exp(-max(c - a, 0.0) / (1.0 - a)));
    return mix(c, shoulder, step(vec3(a), c));
}

// One size of the glow, read as a texture of its own would be: clamped at its own edges.
vec3 glow(int i) {
    vec2 size = vec2(uGlowW[i], uGlowH[i]);
    vec2 p = clamp(vUv * size, vec2(0.5), size - vec2(0.5));
    return texture(uGlow, (p + vec2(uGlowX[i], 0.0)) / uGlowSize).rgb;
}

void main() {
    vec3 c = texture(uScene, vUv).rgb;
    vec3 bloom = glow(0) * 0.45 + glow(1) * 0.6 + glow(2) * 0.8 + glow(3) * 1.0;
    c += bloom * uBloomIntensity;
    c = tonemap(c * uExposure);
    vec2 d = (vUv - 0.5) * vec2(uAspect, 1.0);
    c *= 1.0 - uVignette * smoothstep(0.35, 1.1, length(d));
    c = pow(c, vec3(1.0 / 2.2));
    // Dither against banding in the dark gradients.
    float n = fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453);
    c += (n - 0.5) / 255.0;
    frag = vec4(c, 1.0);
}
)";

// Positions are in the units of uScreen, with y = 0 at the bottom of clip space. On a 1920 by 1080
// screen the point (960, 270) lands at (0, -0.5). Locations 0, 1 and 2 match the OverlayVertex
// pointers set in init.
inline const char* const kOverlayVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Texture and vertex colour multiply in all four channels, so two alphas of 0.5 give 0.25. No
// conversion to linear light happens here: the overlay is drawn after the composite, when the
// picture already holds display values.
inline const char* const kOverlayFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 frag;
void main() {
    frag = texture(uTexture, vUv) * vColor;
}
)";

}  // namespace tovrel::glsl
