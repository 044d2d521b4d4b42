// Shader bodies, valid as GLSL 3.30 core and GLSL ES 3.00 once GlShader puts the
// version line in front. Attribute locations are fixed here and in the renderer:
//   meshes: 0 position, 1 normal, 2 uv; instances 3-6 model columns, 7 colour,
//           8 texture (scale x, y, offset x, y)
//   particles: 0 corner; instances 1 (position, size), 2 colour
//   ribbons and lines: 0 position, 1 colour, 2 across (0..1 over the width)
#pragma once

namespace engine::render_internal::shaders {

extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
extern const char* const kRibbonVertex;
extern const char* const kRibbonFragment;

}  // namespace engine::render_internal::shaders
