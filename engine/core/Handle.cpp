#include "engine/core/Handle.h"

namespace engine {

std::vector<HandleTable::Slot>& HandleTable::Slots() {
    static std::vector<Slot> slots(1);  // slot 0 stays unused
    return slots;
}

std::vector<std::uint32_t>& HandleTable::FreeList() {
    static std::vector<std::uint32_t> free;
    return free;
}

HandleTable::Id HandleTable::Register(void* target) {
    auto& slots = Slots();
    auto& free = FreeList();
    std::uint32_t index;
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots.size());
        slots.push_back({});
    }
    Slot& s = slots[index];
    s.target = target;
    if (++s.generation == 0) s.generation = 1;
    return {index, s.generation};
}

void HandleTable::Unregister(Id id) {
    auto& slots = Slots();
    if (id.index == 0 || id.index >= slots.size()) return;
    Slot& s = slots[id.index];
    if (s.generation != id.generation) return;
    s.target = nullptr;
    // Bump now so stale handles fail even before the slot is reused.
    if (++s.generation == 0) s.generation = 1;
    FreeList().push_back(id.index);
}

}  // namespace engine
