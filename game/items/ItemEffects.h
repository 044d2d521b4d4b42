// What the boxes do to their effect objects when they open.
#pragma once

#include <vector>

#include "engine/core/Handle.h"

namespace items {

// Switches off the emission of every particle system on and under each object, active
// or not; particles already out live on. Entries that are gone are skipped.
void StopEmission(const std::vector<engine::ObjectRef>& objects);
// Activates every entry that is set.
void ActivateAll(const std::vector<engine::ObjectRef>& objects);

}  // namespace items
