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

// Process-wide slot table behind every handle. Main thread only.
class HandleTable {
public:
    struct Id {
        std::uint32_t index = 0;
        std::uint32_t generation = 0;  // 0 never names a live slot
        friend bool operator==(const Id&, const Id&) = default;
    };

    static Id Register(void* target);
    static void Unregister(Id id);
    static void* Resolve(Id id) {
        auto& s = Slots();
        if (id.generation == 0 || id.index >= s.size()) return nullptr;
        const Slot& slot = s[id.index];
        return slot.generation == id.generation ? slot.target : nullptr;
    }

private:
    struct Slot {
        void* target = nullptr;
        std::uint32_t generation = 0;
    };
    static std::vector<Slot>& Slots();
    static std::vector<std::uint32_t>& FreeList();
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

    // The target, or null when it never existed or has been destroyed.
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
