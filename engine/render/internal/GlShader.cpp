#include "engine/render/internal/GlShader.h"

#include "engine/core/Log.h"
#include "engine/platform/GlProgram.h"

namespace engine::render_internal {

std::string ShaderPrelude(bool gles) {
    // Shadow samplers have no default precision in GLSL ES; the rest are raised so
    // that both contexts compute alike.
    if (gles)
        return GlslPrelude(true) +
               "precision highp int;\nprecision highp sampler2D;\nprecision highp sampler2DShadow;\n";
    return GlslPrelude(false);
}

unsigned CompileProgram(std::string_view name, std::string_view vertexBody, std::string_view fragmentBody, bool gles) {
    std::string error;
    const unsigned p = CompileGlProgram(ShaderPrelude(gles), vertexBody, fragmentBody, error);
    if (!p) Log::Error(Str("Renderer: shaders of '", name, "': ", error));
    return p;
}

}  // namespace engine::render_internal
