// Gives every bot a nickname built on a base name used once per match, with random
// digits or letters in front or behind.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Content.h"
#include "game/core/Singleton.h"

namespace AIModule {

class NicknameGenerator : public Singleton<NicknameGenerator> {
public:
    COMPONENT_TYPE("AIModule.NicknameGenerator")
    void Read(engine::FieldReader& r) override;

    std::vector<std::string> Names;
    std::vector<std::string> _availableNames;
    static constexpr const char* chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

    // Replaces the base hook: found by the scene look-up.
    void Awake() override;
    std::string GenerateName();
    // Draws from the shared generator, so a seeded match names its bots the same way.
    static std::string RandomString(int length);
};

}  // namespace AIModule
