// The shared GLSL prelude on both kinds of context: one body compiles as GLSL 3.30 and
// as GLSL ES 3.00 (whose fragment shaders need the prelude's float precision), a
// failure names the step that failed, and the UI's own shaders build on both.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <memory>
#include <string>

#include "engine/platform/GlProgram.h"
#include "engine/platform/Window.h"
#include "engine/ui/UiRenderer.h"

namespace ui_tests {
namespace {

constexpr const char* kVertex = R"(
layout(location = 0) in vec2 aPos;
out vec2 vUv;
void main() {
    vUv = aPos * 0.5 + 0.5;
    gl_Position = vec4(aPos, 0.0, 1.0);
}
)";
// No precision of its own: on GLES it compiles only with the prelude's.
constexpr const char* kFragment = R"(
in vec2 vUv;
layout(location = 0) out vec4 oColor;
void main() { oColor = vec4(vUv, 0.25, 1.0); }
)";
constexpr const char* kBrokenVertex = "void main() { gl_Position = vec4(undeclared); }\n";
constexpr const char* kBrokenFragment = "layout(location = 0) out vec4 oColor;\nvoid main() { oColor = 1; }\n";
// Compiles alone, but takes the vertex stage's vec2 as a vec3.
constexpr const char* kUnmatchedFragment = R"(
in vec3 vUv;
layout(location = 0) out vec4 oColor;
void main() { oColor = vec4(vUv, 1.0); }
)";

std::unique_ptr<engine::Window> OpenWindow(bool gles, std::string& error) {
    engine::WindowConfig config;
    config.width = 64;
    config.height = 64;
    config.hidden = true;
    config.vsync = false;
    config.resizable = false;
    config.glesOnly = gles;
    return engine::Window::Create(config, error);
}

TEST(GlProgram, OneBodyBuildsOnBothContextsAndFailuresSayWhere) {
    struct Case {
        const char* name;
        const char* vertex;
        const char* fragment;
        const char* failedStep;  // null: links
    };
    const Case cases[] = {
        {"good", kVertex, kFragment, nullptr},
        {"vertex error", kBrokenVertex, kFragment, "vertex shader does not compile"},
        {"fragment error", kVertex, kBrokenFragment, "fragment shader does not compile"},
        {"stages disagree", kVertex, kUnmatchedFragment, "does not link"},
    };
    for (const bool gles : {false, true}) {
        SCOPED_TRACE(gles ? "GLES 3.0" : "GL 3.3");
        std::string error;
        const std::unique_ptr<engine::Window> window = OpenWindow(gles, error);
        ASSERT_TRUE(window) << error;
        ASSERT_EQ(window->IsGles(), gles) << window->GlVersion();
        const std::string prelude = engine::GlslPrelude(gles);
        EXPECT_EQ(prelude.rfind(gles ? "#version 300 es\n" : "#version 330 core\n", 0), 0u) << prelude;

        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            error = "stale";
            const unsigned p = engine::CompileGlProgram(prelude, c.vertex, c.fragment, error);
            if (!c.failedStep) {
                ASSERT_NE(p, 0u) << error;
                EXPECT_TRUE(error.empty()) << error;
                GLint linked = 0;
                glGetProgramiv(p, GL_LINK_STATUS, &linked);
                EXPECT_EQ(linked, GL_TRUE);
                glDeleteProgram(p);
            } else {
                EXPECT_EQ(p, 0u);
                EXPECT_NE(error.find(c.failedStep), std::string::npos) << error;
            }
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        engine::UiRenderer ui;
        EXPECT_TRUE(ui.Init(window->IsGles(), error)) << error;
        EXPECT_TRUE(ui.Ready());
    }
}

}  // namespace
}  // namespace ui_tests
