/*
 * Takes the identifier from the world's preference store or, without one, from the world's own
 * local state, drawing a new one when that place holds an empty string.
 */
#include "engine/platform/DeviceId.h"

#include <cstdio>
#include <random>

#include "engine/core/World.h"
#include "engine/platform/PreferenceStore.h"

namespace engine {

namespace {
struct RunDeviceId {
    std::string id;
};
}  // namespace

std::string NewDeviceIdentifier() {
    std::random_device source;
    std::string id;
    for (int i = 0; i < 4; ++i) {
        // Eight digits and the closing null: %08x keeps leading zeros, so 0x2a gives 0000002a and
        // four parts make 32 characters.
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(source()));
        id += part;
    }
    return id;
}

std::string DeviceUniqueIdentifier(World& world) {
    if (PreferenceStore* store = world.GetService<PreferenceStore>()) {
        std::string id = store->GetString(kDeviceIdKey);
        if (id.empty()) {
            id = NewDeviceIdentifier();
            store->SetString(kDeviceIdKey, id);
            store->Save();  // a crash before the next save must not make a second id
        }
        return id;
    }
    // A reference, so the id assigned below stays in the world for later calls.
    std::string& id = world.Local<RunDeviceId>().id;
    if (id.empty()) id = NewDeviceIdentifier();
    return id;
}

std::string DeviceUniqueIdentifier() {
    if (World* world = World::Current()) return DeviceUniqueIdentifier(*world);
    return NewDeviceIdentifier();
}

}  // namespace engine
