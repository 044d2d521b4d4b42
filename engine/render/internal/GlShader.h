// The renderer's shader programs, for desktop GL 3.3 and GLES 3.0 from the same bodies:
// the platform's GLSL prelude, and for GLES the other default precisions the bodies
// rely on, go in front here.
#pragma once

#include <string>
#include <string_view>

namespace engine::render_internal {

// The text put before every shader body for the given context.
std::string ShaderPrelude(bool gles);

// Links a program; 0 after logging the compiler's or linker's message. Needs a
// current context. `name` only labels the log line.
unsigned CompileProgram(std::string_view name, std::string_view vertexBody, std::string_view fragmentBody, bool gles);

}  // namespace engine::render_internal
