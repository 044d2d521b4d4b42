#include "engine/ui/Button.h"

#include <algorithm>

#include "engine/core/Content.h"

namespace engine {

void Button::Read(FieldReader& r) {
    r.Field("Interactable", interactable);
    r.Field("NormalColor", normalColor);
    r.Field("PressedColor", pressedColor);
    r.Field("DisabledColor", disabledColor);
}

int Button::AddListener(Listener listener) {
    _listeners.push_back({_nextId, nullptr, false, std::move(listener)});
    return _nextId++;
}

int Button::AddListener(const Component& owner, Listener listener) {
    _listeners.push_back({_nextId, Handle<Component>(const_cast<Component*>(&owner)), true, std::move(listener)});
    return _nextId++;
}

void Button::RemoveListener(int id) {
    std::erase_if(_listeners, [id](const Entry& e) { return e.id == id; });
}

bool Button::Click() {
    if (!interactable || !IsActiveAndEnabled()) return false;
    std::erase_if(_listeners, [](const Entry& e) { return e.owned && !e.owner; });
    // Over a copy: listeners may add listeners (they wait for the next click), remove
    // them (skipped from then on) or destroy this button (deferred, so `this` stays
    // valid through the loop).
    const std::vector<Entry> now = _listeners;
    for (const Entry& e : now) {
        const bool kept = std::any_of(_listeners.begin(), _listeners.end(),
                                      [&](const Entry& l) { return l.id == e.id; });
        if (kept && (!e.owned || e.owner)) e.fn();
    }
    return true;
}

}  // namespace engine

