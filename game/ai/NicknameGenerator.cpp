/*
 * Puts together an optional prefix, a base name drawn from _availableNames and an optional suffix.
 * Awake has to fill that pool from Names first, and each call removes the base it used; once the
 * pool is empty, a name is just the prefix, which may be an empty string.
 */
#include "game/ai/NicknameGenerator.h"

#include <cstring>

#include "engine/core/Log.h"

namespace AIModule {

void NicknameGenerator::Read(engine::FieldReader& r) { r.Field("Names", Names); }

void NicknameGenerator::Awake() {
    if (Names.empty()) {
        engine::Log::Warning("There is no set up names");
        return;
    }
    _availableNames = Names;
}

std::string NicknameGenerator::GenerateName() {
    engine::Random& random = GetWorld().GetRandom();
    std::string name;
    // The second test is a fresh draw made only when the first fails: 20% get a number, 28% (0.8
    // times 0.35) get random characters, and 52% no prefix.
    if (random.Value() < 0.2f)
        name = std::to_string(random.Range(0, 999));
    else if (random.Value() < 0.35f)
        name = RandomString(random.Range(2, 5));
    if (_availableNames.empty()) {
        engine::Log::Warning("there is no set up names");
        return name;
    }
    const std::size_t i = random.Index(_availableNames.size());
    name += _availableNames[i];
    _availableNames.erase(_availableNames.begin() + static_cast<std::ptrdiff_t>(i));
    if (random.Value() < 0.5f) name += RandomString(random.Range(2, 5));
    return name;
}

std::string NicknameGenerator::RandomString(int length) {
    engine::World* world = engine::World::Current();
    std::string s;
    if (!world) return s;
    const std::size_t n = std::strlen(chars);
    for (int i = 0; i < length; ++i) s += chars[world->GetRandom().Index(n)];
    return s;
}

}  // namespace AIModule
