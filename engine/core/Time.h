// Clocks of the current World, for game code: Time::DeltaTime() and friends.
#pragma once

#include <cstdint>

namespace engine {

struct Clock {
    double gameTime = 0;       // seconds of game time since the world started
    double realTime = 0;       // seconds of real time since the world started
    float deltaTime = 0;       // game seconds of this frame (real x time scale)
    float realDeltaTime = 0;   // real seconds of this frame, clamped
    float timeScale = 1;
    float maxDeltaTime = 0.1f; // clamp for one frame's real time
    std::uint64_t frameCount = 0;
};

namespace Time {
float DeltaTime();
float RealDeltaTime();
float GameTime();   // "time" in game code: seconds of game clock
float RealTime();
float TimeScale();
void SetTimeScale(float scale);  // negative values are clamped to 0
std::uint64_t FrameCount();
}  // namespace Time

}  // namespace engine
