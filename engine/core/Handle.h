// Weak handles: generation-checked references to scene objects and components that
// read as none once their target is destroyed. Hold these across calls; raw pointers
// only for the duration of one call.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

class SceneObject;
class Component;
class World;

// The slot table behind a World's handles; each World owns one. A handle carries no
// table: it resolves through the table of this thread's current World (see
// World::Current), so one World's handles must not be read while another is current.
// One thread at a time.
class HandleTable {
public:
    struct Id {
        std::uint32_t index = 0;
        std::uint32_t generation = 0;  // 0 never names a live slot
        friend bool operator==(const Id&, const Id&) = default;
    };

    HandleTable() : _slots(1) {}  // slot 0 stays unused
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    Id Register(void* target);
    // Stale or foreign ids are ignored.
    void Unregister(Id id);
    void* Resolve(Id id) const {
        if (id.generation == 0 || id.index >= _slots.size()) return nullptr;
        const Slot& slot = _slots[id.index];
        return slot.generation == id.generation ? slot.target : nullptr;
    }
    std::size_t LiveCount() const { return _slots.size() - 1 - _free.size(); }

    // The table of this thread's current World; null when there is none.
    static HandleTable* Current() noexcept { return s_current; }

private:
    friend class World;  // keeps s_current in step with World::Current
    struct Slot {
        void* target = nullptr;
        std::uint32_t generation = 0;
    };
    std::vector<Slot> _slots;
    std::vector<std::uint32_t> _free;

    // Constant-initialised, so reading it from any translation unit is a plain
    // thread-local load (Handle::Get is on every hot path).
    static inline constinit thread_local HandleTable* s_current = nullptr;
};

// Weak reference to a SceneObject or a Component (or a type derived from one).
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    // From a live target; a null pointer gives an empty handle.
    Handle(T* target);
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Handle(const Handle<U>& other) : _id(other.Id()) {}

    // The target, or null when it never existed, has been destroyed, or no World is
    // current on this thread.
    T* Get() const;
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool Alive() const { return Get() != nullptr; }

    HandleTable::Id Id() const { return _id; }
    friend bool operator==(const Handle& a, const Handle& b) { return a._id == b._id; }
    friend bool operator==(const Handle& a, const T* b) { return a.Get() == b; }

private:
    HandleTable::Id _id;
};

using ObjectRef = Handle<SceneObject>;

}  // namespace engine
