/*
 * Shader bodies for the renderer's passes, in vertex and fragment pairs. Within a pair the "out"
 * names and types of the first stage must match the "in" ones of the second, or the program does
 * not link; both mesh stages must also get the same SHADOW_MODE, since vShadow exists only when it
 * is not 0. The shadow pair fills a depth map from the light, and the mesh pair compares against
 * such a map, so both need the same uLightViewProj. Meshes, particles and ribbons fade into
 * uFogColor by the same distance formula; the sky takes no fog.
 */
#include "engine/render/internal/ShaderSources.h"

namespace engine::render_internal::shaders {

// ---------------------------------------------------------------- lit meshes

// Both stages are compiled once for each shadow mode, with SHADOW_MODE defined in
// front (0 none, 1 hard, 2 soft): a software rasteriser runs both sides of every
// branch for every pixel, so a mode chosen by a uniform would pay for the soft
// shadow's taps everywhere, even on what the sun cannot shadow.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iUv;

uniform mat4 uViewProj;

out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
#if SHADOW_MODE != 0
uniform mat4 uLightViewProj;
uniform float uNormalBias;
out vec3 vShadow;
#endif

void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // Models are rotation times scale without shear, so the normal matrix is the
    // model's columns over their squared lengths.
    mat3 m = mat3(model);
    vec3 invScale2 = vec3(1.0 / max(dot(m[0], m[0]), 1e-12),
                          1.0 / max(dot(m[1], m[1]), 1e-12),
                          1.0 / max(dot(m[2], m[2]), 1e-12));
    vec3 n = normalize(m * (aNormal * invScale2));
    vWorld = world.xyz;
    vNormal = n;
    vUv = aUv * iUv.xy + iUv.zw;
    vColor = iColor;
#if SHADOW_MODE != 0
    // Pushed off the surface along its normal, against acne on lit faces. The sun's
    // projection is orthographic (w = 1): texture space straight away.
    vShadow = (uLightViewProj * vec4(world.xyz + n * uNormalBias, 1.0)).xyz * 0.5 + 0.5;
#endif
    gl_Position = uViewProj * world;
}
)";

// Light is ambient plus sun. The ambient follows the normal's height: straight up takes
// uAmbientSky, straight down uAmbientGround, a wall (n.y = 0) half of each. Shadow() scales only
// the sun's share, so a shadowed face keeps its ambient. The shadow fades by depth along the view:
// with uShadowDistance 100 it is full up to 85, half gone at 92.5 and gone at 100, which hides the
// map's end. uUnlit skips the light but not the fog, which is mixed in last. uLightDir is used as
// given and must have unit length; uFogRange must rise, as smoothstep is undefined otherwise.
const char* const kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;

uniform sampler2D uTexture;
uniform vec3 uLightDir;        // toward the light
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uFogColor;
uniform vec2 uFogRange;        // start, end (metres from the eye)
uniform vec3 uCameraPos;
uniform float uUnlit;          // 1: colour as is, no light or shadow; set per mesh

layout(location = 0) out vec4 oColor;

#if SHADOW_MODE != 0
in vec3 vShadow;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;    // 1 / shadow map size
uniform float uShadowDistance;
uniform vec3 uCameraForward;

float Shadow() {
    vec3 p = vShadow;
#if SHADOW_MODE == 1
    float s = texture(uShadowMap, p);
#else
    // Four taps, each a filtered 2 x 2 comparison: sixteen texels, an edge about three
    // texels soft.
    vec2 d = vec2(0.75 * uShadowTexel);
    float s = 0.25 * (texture(uShadowMap, vec3(p.xy + vec2(-d.x, -d.y), p.z)) +
                      texture(uShadowMap, vec3(p.xy + vec2(d.x, -d.y), p.z)) +
                      texture(uShadowMap, vec3(p.xy + vec2(-d.x, d.y), p.z)) +
                      texture(uShadowMap, vec3(p.xy + vec2(d.x, d.y), p.z)));
#endif
    // Outside the sun's box nothing is known to shadow it. A select, not an early
    // return: the taps are taken either way.
    bool outside = p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0;
    float depth = dot(vWorld - uCameraPos, uCameraForward);
    s = mix(s, 1.0, smoothstep(uShadowDistance * 0.85, uShadowDistance, depth));
    return outside ? 1.0 : s;
}
#endif

void main() {
    // No discard: it would turn off early depth testing for every opaque mesh, and
    // see-through ones write no depth anyway.
    vec4 base = vColor * texture(uTexture, vUv);
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float ndl = max(dot(n, uLightDir), 0.0);
#if SHADOW_MODE != 0
    ndl *= Shadow();
#endif
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 lit = base.rgb * (ambient + uLightColor * ndl);
    lit = mix(lit, base.rgb, uUnlit);
    float fog = smoothstep(uFogRange.x, uFogRange.y, distance(vWorld, uCameraPos));
    oColor = vec4(mix(lit, uFogColor, fog), base.a);
}
)";

// ---------------------------------------------------------------- shadow map

const char* const kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
uniform mat4 uLightViewProj;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    gl_Position = uLightViewProj * (model * vec4(aPosition, 1.0));
}
)";

// Nothing to compute: the depth comes from the vertex stage's gl_Position, and ShadowMap's
// framebuffer has no colour attachment to write. The empty main stays because GLSL ES programs
// need a fragment stage to link.
const char* const kShadowFragment = R"(
void main() {}
)";

// ---------------------------------------------------------------- sky

const char* const kSkyVertex = R"(
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
out vec3 vRay;
void main() {
    // One triangle over the whole screen at the far plane: drawn after the opaque
    // meshes, it only colours the pixels they left empty.
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    // The eye's ray to the far plane under this corner. Across the far plane that
    // point moves linearly with the screen position, so the interpolated ray is exact
    // and the pixels need no matrix of their own.
    vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
    vRay = far.xyz / far.w - uCameraPos;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// vRay is interpolated and not of unit length, so it is normalised for each pixel. Both halves of
// the gradient give uHorizon at dir.y = 0 and so meet without a seam. Above, the power 0.6 leaves
// the horizon colour quickly: at dir.y = 0.25 the mix is already about 0.44 zenith. Below, uBelow
// is reached in full at dir.y = -0.25. The exponents add up: 256 + 128 + 16 = 400 for the disc, 8
// + 4 = 12 for the glow. At s = 0.99, some 8 degrees off the sun, the disc has shrunk to about
// 0.018 while the glow keeps 0.89 of its strength.
const char* const kSkyFragment = R"(
in vec3 vRay;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uBelow;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
layout(location = 0) out vec4 oColor;
void main() {
    vec3 dir = normalize(vRay);
    vec3 c = dir.y >= 0.0 ? mix(uHorizon, uZenith, pow(max(dir.y, 0.0), 0.6))
                          : mix(uHorizon, uBelow, min(-dir.y * 4.0, 1.0));
    // The sun's disc and glow, sun^400 and sun^12, by squaring: a software rasteriser
    // pays a logarithm and an exponential for every pow.
    float s = max(dot(dir, uLightDir), 0.0);
    float s2 = s * s, s4 = s2 * s2, s8 = s4 * s4, s16 = s8 * s8, s32 = s16 * s16, s64 = s32 * s32;
    float s128 = s64 * s64, s256 = s128 * s128;
    c += uLightColor * (s256 * s128 * s16 * 0.8 + s8 * s4 * 0.12);
    oColor = vec4(c, 1.0);
}
)";

// ---------------------------------------------------------------- particles

const char* const kParticleVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPositionSize;
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
out vec2 vCorner;
out vec4 vColor;
out vec3 vWorld;
void main() {
    vec3 world = iPositionSize.xyz + (uCameraRight * aCorner.x + uCameraUp * aCorner.y) * iPositionSize.w;
    vCorner = aCorner;
    vColor = iColor;
    vWorld = world;
    gl_Position = uViewProj * vec4(world, 1.0);
}
)";

// Draws a soft round dot inside the square quad. The factor 4 makes the rim lie at 0.5 from the
// centre: a corner offset of (0.25, 0) gives r2 = 0.25 and three quarters of the alpha, (0.5, 0)
// gives 0, and (0.5, 0.5) gives r2 = 2, which the clamp turns into 0 rather than a negative alpha.
// The discard drops pixels whose alpha is about one step of an 8-bit channel or less. Fog changes
// the colour only, so a distant particle keeps its shape and opacity.
const char* const kParticleFragment = R"(
in vec2 vCorner;
in vec4 vColor;
in vec3 vWorld;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform vec3 uCameraPos;
layout(location = 0) out vec4 oColor;
void main() {
    float r2 = dot(vCorner, vCorner) * 4.0;  // 0 at the centre, 1 at the rim
    float a = vColor.a * clamp(1.0 - r2, 0.0, 1.0);
    if (a < 0.004) discard;
    float fog = smoothstep(uFogRange.x, uFogRange.y, distance(vWorld, uCameraPos));
    oColor = vec4(mix(vColor.rgb, uFogColor, fog), a);
}
)";

// ---------------------------------------------------------------- ribbons and lines

const char* const kRibbonVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in float aAcross;
uniform mat4 uViewProj;
out vec4 vColor;
out float vAcross;
out vec3 vWorld;
void main() {
    vColor = aColor;
    vAcross = aAcross;
    vWorld = aPosition;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// Fades the two long sides of the strip. edge is 0 on the centre line and 1 at either side, and
// its fourth power keeps the middle nearly solid: across 0.25 gives edge 0.5 and 94% of the alpha,
// across 0.9 gives 0.8 and 59%, across 0 or 1 gives none. This relies on aAcross staying within
// 0..1; beyond that the alpha would turn negative.
const char* const kRibbonFragment = R"(
in vec4 vColor;
in float vAcross;
in vec3 vWorld;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform vec3 uCameraPos;
layout(location = 0) out vec4 oColor;
void main() {
    float edge = abs(vAcross * 2.0 - 1.0);
    float a = vColor.a * (1.0 - edge * edge * edge * edge);
    float fog = smoothstep(uFogRange.x, uFogRange.y, distance(vWorld, uCameraPos));
    oColor = vec4(mix(vColor.rgb, uFogColor, fog), a);
}
)";

}  // namespace engine::render_internal::shaders
