// Where a frame's time goes, finer than the phases of FrameProfile: each frame
// system's hooks (by system type), each component type's per-frame and after-updates
// hooks, and the routines the loop resumes (by owner type). Off by default; while off
// the frame loop pays one test per phase and nothing per component.
//
// Times are wall-clock (steady clock) and inclusive: what a hook does through others
// (a routine started inside an update, a tween callback) counts in that hook too. The
// first step of a routine runs inside whatever starts it and counts there.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace engine {

class Component;
class FrameSystem;

class FrameProfiler {
public:
    using Clock = std::chrono::steady_clock;

    enum class Kind : std::uint8_t { System, Update, LateUpdate, Routine };

    struct Entry {
        std::string name;  // "Update CharacterParameters", "System engine::PhysicsWorld.Physics"
        Kind kind = Kind::Update;
        double totalMs = 0;
        std::uint64_t calls = 0;
        double MeanUs() const { return calls ? totalMs * 1000.0 / static_cast<double>(calls) : 0; }
    };

    // Takes effect at the next frame; turning it on starts from what was gathered
    // before (Reset clears that).
    void SetEnabled(bool enabled) { _enabled = enabled; }
    bool Enabled() const { return _enabled; }
    void Reset();

    // Frames stepped while enabled.
    std::uint64_t Frames() const { return _frames; }
    // Entries by total time, largest first (ties by name); at most `count`.
    std::vector<Entry> Top(std::size_t count) const;
    // Top(count) as a table: total ms, calls, mean µs, name; one line each, after a
    // header line.
    std::string Format(std::size_t count) const;

    // ---- recording (the World and its scheduler) ----
    void AddFrame() { ++_frames; }
    void AddComponent(Kind kind, const Component& c, Clock::duration spent);
    void AddSystem(const FrameSystem& s, const char* hook, Clock::duration spent);
    void AddRoutine(const Component& owner, Clock::duration spent) { AddComponent(Kind::Routine, owner, spent); }

private:
    struct Slot {
        Entry entry;
        std::int64_t ns = 0;
    };
    struct SystemKey {
        const std::type_info* type;
        const char* hook;
    };
    Slot& SlotFor(Kind kind, const std::type_info& type, const Component* c);

    bool _enabled = false;
    std::uint64_t _frames = 0;
    std::vector<Slot> _slots;
    // By the exact type's type_info, one map per kind (a few dozen types at most).
    std::unordered_map<const std::type_info*, std::uint32_t> _byType[4];
    std::vector<std::pair<SystemKey, std::uint32_t>> _bySystem;  // a handful: searched in order
    // The last type seen per kind and its slot: lists of one type often run together.
    const std::type_info* _lastType[4] = {};
    std::uint32_t _lastSlot[4] = {};
};

}  // namespace engine
