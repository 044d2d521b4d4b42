/*
 * Gives out and retires the slots that weak handles resolve through.
 */
#include "engine/core/Handle.h"

namespace engine {

HandleTable::Id HandleTable::Register(void* target) {
    std::uint32_t index;
    if (!_free.empty()) {
        index = _free.back();
        _free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(_slots.size());
        _slots.push_back({});
    }
    Slot& s = _slots[index];
    s.target = target;
    // A new slot's first id is {1, 1}; Unregister moves it to 2, so its reuse gives {1, 3}.
    // Wrapping skips 0, which Resolve rejects.
    if (++s.generation == 0) s.generation = 1;
    return {index, s.generation};
}

void HandleTable::Unregister(Id id) {
    if (id.index == 0 || id.index >= _slots.size()) return;
    Slot& s = _slots[id.index];
    // A second Unregister of one id stops here, keeping its index from being freed twice.
    if (s.generation != id.generation) return;
    s.target = nullptr;
    // Bump now so stale handles fail even before the slot is reused.
    if (++s.generation == 0) s.generation = 1;
    _free.push_back(id.index);
}

}  // namespace engine
