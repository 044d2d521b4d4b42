// A button: clicked when a finger (or the mouse) goes down on it and comes up still
// on it, while it is interactable. Hit-tested by the UI system against the topmost
// widget under the pointer, so a panel over a button shields it.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {

class Button : public Component {
public:
    COMPONENT_TYPE("Button")
    void Read(FieldReader& r) override;
    void OnDisable() override { _pressedBy = 0; }

    bool interactable = true;
    // Tints of the image on the same object, by state.
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    using Listener = std::function<void()>;
    // Called on each click in the order added; returns an id for RemoveListener.
    int AddListener(Listener listener);
    // Called only while `owner` lives: a destroyed owner's listener is skipped and dropped.
    int AddListener(const Component& owner, Listener listener);
    void RemoveListener(int id);
    void RemoveAllListeners() { _listeners.clear(); }
    std::size_t ListenerCount() const { return _listeners.size(); }

    // Clicks it as a pointer would (autopilot, keyboard shortcuts): the listeners run
    // when it is interactable, enabled and active; returns whether they did.
    bool Click();
    // Some pointer went down on it and has not come up yet.
    bool IsPressed() const { return _pressedBy > 0; }
    Color Tint() const { return !interactable ? disabledColor : IsPressed() ? pressedColor : normalColor; }

private:
    friend class UiSystem;
    struct Entry {
        int id;
        Handle<Component> owner;
        bool owned;
        Listener fn;
    };
    std::vector<Entry> _listeners;
    int _nextId = 1;
    int _pressedBy = 0;  // pointers down on it
};

}  // namespace engine
