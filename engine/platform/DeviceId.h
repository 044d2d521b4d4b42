// The device's unique identifier: one per installation, made once and kept beside the
// player's record in the preference store (key kDeviceIdKey). It is drawn from
// std::random_device, never from the match's seeded streams, so it neither depends on
// nor changes any match. Without a preference store (tests, runs without a data folder)
// each World makes one of its own for the run.
#pragma once

#include <string>

namespace engine {

class World;

inline constexpr const char* kDeviceIdKey = "DeviceUniqueIdentifier";

// 32 lowercase hexadecimal digits (128 random bits) when made here; a value already in
// the store is returned as it stands. A new one is saved at once.
std::string DeviceUniqueIdentifier(World& world);
// Same, for the current World; a fresh random id (not kept) without one.
std::string DeviceUniqueIdentifier();

// A fresh identifier in the format above.
std::string NewDeviceIdentifier();

}  // namespace engine
