/*
 * Gathers time and call counts in `_slots`, one slot per kind and type for components and one per
 * type and hook for systems. The lookup tables hold indices into that vector, because its elements
 * move as it grows. Slots sum whole nanoseconds; Top turns them into milliseconds and merges equal
 * names, and Format prints what Top returns.
 */
#include "engine/core/FrameProfiler.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/Component.h"
#include "engine/core/World.h"

namespace engine {

namespace {
// __cxa_demangle allocates its result with malloc, so it is released with free; on failure the raw
// type name is used.
std::string Demangled(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    return out;
}

const char* KindName(FrameProfiler::Kind kind) {
    switch (kind) {
        case FrameProfiler::Kind::System: return "System";
        case FrameProfiler::Kind::Update: return "Update";
        case FrameProfiler::Kind::LateUpdate: return "LateUpdate";
        case FrameProfiler::Kind::Routine: return "Routine";
    }
    return "";
}
}  // namespace

// The `_lastType` entries must go together with the slots, or AddComponent would index the emptied
// vector. `_lastSlot` may stay stale, as it is read only after its type matches. Whether profiling
// is enabled does not change.
void FrameProfiler::Reset() {
    _frames = 0;
    _slots.clear();
    for (auto& m : _byType) m.clear();
    _bySystem.clear();
    for (auto& t : _lastType) t = nullptr;
}

// The returned reference holds only until another slot is added. A fresh map entry takes the
// current size as its index, so its slot must be pushed before anything else is.
FrameProfiler::Slot& FrameProfiler::SlotFor(Kind kind, const std::type_info& type, const Component* c) {
    auto& map = _byType[static_cast<std::size_t>(kind)];
    auto [it, fresh] = map.try_emplace(&type, static_cast<std::uint32_t>(_slots.size()));
    if (fresh) {
        // The content name where the type declares one; the C++ name otherwise.
        const char* declared = c ? c->TypeName() : nullptr;
        // "Component" counts as no declared name; otherwise all such types would be merged under
        // one name in Top.
        const bool named = declared && std::strcmp(declared, "Component") != 0;
        Slot s;
        s.entry.kind = kind;
        s.entry.name = std::string(KindName(kind)) + " " + (named ? std::string(declared) : Demangled(type));
        _slots.push_back(std::move(s));
    }
    return _slots[it->second];
}

void FrameProfiler::AddComponent(Kind kind, const Component& c, Clock::duration spent) {
    const std::type_info& type = typeid(c);
    const auto k = static_cast<std::size_t>(kind);
    // Compares addresses only: a second type_info object for the same type merely costs a map
    // lookup and perhaps a second slot, which Top merges.
    if (_lastType[k] != &type) {
        const Slot& found = SlotFor(kind, type, &c);
        _lastType[k] = &type;
        _lastSlot[k] = static_cast<std::uint32_t>(&found - _slots.data());
    }
    Slot& s = _slots[_lastSlot[k]];
    s.ns += std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count();
    ++s.entry.calls;
}

void FrameProfiler::AddSystem(const FrameSystem& system, const char* hook, Clock::duration spent) {
    const std::type_info& type = typeid(system);
    std::uint32_t index = 0;
    auto it = std::find_if(_bySystem.begin(), _bySystem.end(), [&](const auto& e) {
        // Compares the hook's text, since equal literals may have different addresses. The key
        // keeps the caller's pointer without copying, so the hook string must live until Reset.
        return *e.first.type == type && std::strcmp(e.first.hook, hook) == 0;
    });
    if (it != _bySystem.end()) {
        index = it->second;
    } else {
        index = static_cast<std::uint32_t>(_slots.size());
        Slot s;
        s.entry.kind = Kind::System;
        s.entry.name = std::string("System ") + Demangled(type) + "." + hook;
        _slots.push_back(std::move(s));
        _bySystem.push_back({{&type, hook}, index});
    }
    Slot& s = _slots[index];
    s.ns += std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count();
    ++s.entry.calls;
}

std::vector<FrameProfiler::Entry> FrameProfiler::Top(std::size_t count) const {
    // One type can show up under two type_info objects; entries of one name are one.
    std::vector<Entry> out;
    for (const Slot& s : _slots) {
        auto same = std::find_if(out.begin(), out.end(), [&](const Entry& e) { return e.name == s.entry.name; });
        if (same == out.end()) {
            out.push_back(s.entry);
            same = out.end() - 1;
            same->totalMs = 0;
        } else {
            same->calls += s.entry.calls;
        }
        // 2,500,000 ns adds 2.5 ms; over 5 calls MeanUs then gives 500.
        same->totalMs += static_cast<double>(s.ns) / 1e6;
    }
    // Names are unique after the merge, so breaking ties by name makes the order fully determined.
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        return a.totalMs != b.totalMs ? a.totalMs > b.totalMs : a.name < b.name;
    });
    if (out.size() > count) out.resize(count);
    return out;
}

std::string FrameProfiler::Format(std::size_t count) const {
    std::string text;
    char line[512];
    std::snprintf(line, sizeof line, "%12s %10s %10s  %s\n", "total ms", "calls", "mean us", "name");
    text += line;
    for (const Entry& e : Top(count)) {
        // The cast matches %llu, as std::uint64_t is unsigned long on some platforms.
        std::snprintf(line, sizeof line, "%12.3f %10llu %10.2f  %s\n", e.totalMs,
                      static_cast<unsigned long long>(e.calls), e.MeanUs(), e.name.c_str());
        text += line;
    }
    return text;
}

}  // namespace engine
