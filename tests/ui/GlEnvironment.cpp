// One GL library load for the whole run. Each test opens and closes its own window,
// and SDL unloads the GL driver with the last window: Mesa's allocations held in the
// driver's static data would then read as leaks once its code is unmapped, and the
// driver would be loaded again for every test.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

namespace ui_tests {
namespace {

struct KeepGlLoaded : ::testing::Environment {
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);  // ctest sets it; direct runs too
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) SDL_GL_LoadLibrary(nullptr);
    }
};

[[maybe_unused]] ::testing::Environment* const kKeepGlLoaded = ::testing::AddGlobalTestEnvironment(new KeepGlLoaded);

}  // namespace
}  // namespace ui_tests
