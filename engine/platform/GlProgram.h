// GLSL programs for OpenGL 3.3 core and OpenGL ES 3.0 from one shader body each: the
// version line goes in front here, so the renderer and the UI cannot drift apart on
// it. Needs a current context.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// The text every shader body starts with: "#version 330 core", or for GLES
// "#version 300 es" and a default float precision (GLSL ES fragment shaders have none).
std::string GlslPrelude(bool gles);

// Compiles `prelude` + body for both stages and links them; 0 after setting `error`
// to which step failed and the driver's message. The shader objects are freed either way.
unsigned CompileGlProgram(std::string_view prelude, std::string_view vertexBody, std::string_view fragmentBody,
                          std::string& error);

}  // namespace engine
