/*
 * Compiles two shader bodies behind one shared prelude and links them into a program the caller
 * then owns. The first step to fail ends the work, leaving its message in the error text and
 * returning 0.
 */
#include "engine/platform/GlProgram.h"

#include <epoxy/gl.h>

#include <vector>

namespace engine {

std::string GlslPrelude(bool gles) { return gles ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n"; }

namespace {
std::string InfoLog(GLuint object, bool program) {
    GLint length = 0;
    if (program) glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // At least one zeroed char, so a log length of 0 still reads as an empty, terminated string.
    std::vector<char> text(static_cast<std::size_t>(length > 1 ? length : 1));
    if (program) glGetProgramInfoLog(object, length, nullptr, text.data());
    else glGetShaderInfoLog(object, length, nullptr, text.data());
    return std::string(text.data());
}

GLuint Compile(GLenum kind, std::string_view prelude, std::string_view body, std::string& error) {
    std::string source;
    source.reserve(prelude.size() + body.size());
    // Joined into one null-terminated string: a string_view need not end in a null, and
    // glShaderSource given no lengths reads up to one.
    source.append(prelude).append(body);
    const GLuint s = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        error = std::string(kind == GL_VERTEX_SHADER ? "the vertex" : "the fragment") +
                " shader does not compile: " + InfoLog(s, false);
        glDeleteShader(s);
        return 0;
    }
    return s;
}
}  // namespace

unsigned CompileGlProgram(std::string_view prelude, std::string_view vertexBody, std::string_view fragmentBody,
                          std::string& error) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, prelude, vertexBody, error);
    // Skipped once the vertex stage has failed, so its message is kept.
    const GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, prelude, fragmentBody, error) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // While attached, the shaders are only marked for deletion; GL frees them when the program is
    // deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        error = "the program does not link: " + InfoLog(p, true);
        glDeleteProgram(p);
        return 0;
    }
    error.clear();
    return p;
}

}  // namespace engine
