#include "engine/render/internal/GlShader.h"

#include <epoxy/gl.h>

#include <vector>

#include "engine/core/Log.h"

namespace engine::render_internal {

std::string ShaderPrelude(bool gles) {
    if (gles)
        return "#version 300 es\n"
               "precision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
               "precision highp sampler2DShadow;\n";
    return "#version 330 core\n";
}

namespace {
std::string InfoLog(GLuint object, bool program) {
    GLint length = 0;
    if (program) glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(static_cast<std::size_t>(length > 1 ? length : 1));
    if (program) glGetProgramInfoLog(object, length, nullptr, text.data());
    else glGetShaderInfoLog(object, length, nullptr, text.data());
    return std::string(text.data());
}

GLuint Compile(GLenum kind, std::string_view name, std::string_view body, bool gles) {
    const std::string source = ShaderPrelude(gles) + std::string(body);
    const GLuint s = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        Log::Error(Str("Renderer: the ", kind == GL_VERTEX_SHADER ? "vertex" : "fragment", " shader of '", name,
                       "' does not compile: ", InfoLog(s, false)));
        glDeleteShader(s);
        return 0;
    }
    return s;
}
}  // namespace

unsigned CompileProgram(std::string_view name, std::string_view vertexBody, std::string_view fragmentBody, bool gles) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, name, vertexBody, gles);
    const GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, name, fragmentBody, gles) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        Log::Error(Str("Renderer: the program '", name, "' does not link: ", InfoLog(p, true)));
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace engine::render_internal
