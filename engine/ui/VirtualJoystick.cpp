#include "engine/ui/VirtualJoystick.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {
// A world's enabled joysticks, so the UI step never scans every component. Handles:
// a joystick torn down without OnDisable reads as none and is dropped.
struct JoystickRegistry {
    std::vector<Handle<VirtualJoystick>> enabled;
};

float Length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

void SetAlpha(SceneObject* o, float alpha) {
    if (!o) return;
    if (Image* image = o->GetComponent<Image>()) image->color.a = alpha;
}

// Centres `o` on `position` (canvas units of its parent) from the anchor point `anchor`.
void PlaceAt(SceneObject& o, Vec2 anchor, Vec2 position) {
    RectTransform* rt = o.GetComponent<RectTransform>();
    if (!rt) return;
    rt->anchorMin = rt->anchorMax = anchor;
    rt->pivot = Vec2(0.5f);
    rt->anchoredPosition = position;
}
}  // namespace

void VirtualJoystick::Read(FieldReader& r) {
    r.Field("Radius", radius);
    r.Field("DeadZone", deadZone);
    r.Field("HorizontalAxis", horizontalAxis);
    r.Field("VerticalAxis", verticalAxis);
    r.Field("Base", base);
    r.Field("Knob", knob);
    r.Field("RestPosition", restPosition);
    r.Field("RestAlpha", restAlpha);
    r.Field("HeldAlpha", heldAlpha);
}

void VirtualJoystick::OnEnable() {
    GetWorld().Local<JoystickRegistry>().enabled.emplace_back(this);
    Place();
}

void VirtualJoystick::OnDisable() {
    auto& list = GetWorld().Local<JoystickRegistry>().enabled;
    std::erase_if(list, [this](const Handle<VirtualJoystick>& h) { return h.Get() == this || !h; });
    LetGo();
    // Nobody writes the axes while it is off: leave them at rest, or the player walks on.
    if (Input* input = GetWorld().GetService<Input>()) WriteAxes(*input);
    Place();
}

void VirtualJoystick::StepAll(World& world, Input& input, int width, int height, std::vector<UiWidget>& widgets) {
    auto& list = world.Local<JoystickRegistry>().enabled;
    std::erase_if(list, [](const Handle<VirtualJoystick>& h) { return !h; });
    if (list.empty()) return;

    // The layout is needed only to take a landing finger or to follow a held one.
    bool needLayout = false;
    for (const Touch& t : input.Touches()) needLayout = needLayout || t.phase == TouchPhase::Began;
    for (const Handle<VirtualJoystick>& h : list) needLayout = needLayout || h.Get()->_held;
    if (needLayout) UiSystem::CollectWidgets(world, width, height, widgets);

    // Stepping calls no game code, so the list cannot change under the loop.
    std::vector<int> claimed;
    for (const Handle<VirtualJoystick>& h : list) {
        VirtualJoystick* j = h.Get();
        if (&j->GetWorld() != &world || !j->IsActiveAndEnabled()) continue;
        j->Step(input, needLayout ? &widgets : nullptr, width, height, claimed);
    }
}

VirtualJoystick::Zone VirtualJoystick::ZoneIn(const std::vector<UiWidget>& widgets, int width, int height) const {
    const SceneObject* self = &Object();
    for (const UiWidget& w : widgets)
        if (w.object == self) return {w.rect, w.units};
    // A zone with nothing to draw is not among the widgets: lay it out the same way.
    const RectTransform* rt = Object().GetComponent<RectTransform>();
    if (!rt) return {};
    Zone zone{rt->ScreenRect(width, height), Vec2(1)};
    Vec2 scales(1);
    for (const Transform* t = &GetTransform(); t; t = t->Parent()) {
        // The topmost canvas (found last) sets the scale; nested ones are plain boxes.
        // A root canvas's own scale plays no part in layout.
        if (const Canvas* c = t->Object().GetComponent<Canvas>()) zone.units = Vec2(c->ScaleFor(width, height)) * scales;
        const Vec3 s = t->LocalScale();
        scales *= Vec2(s.x, s.y);
    }
    return zone;
}

void VirtualJoystick::Step(Input& input, const std::vector<UiWidget>* widgets, int width, int height,
                           std::vector<int>& claimed) {
    if (_held) {
        const Touch* t = input.FindTouch(_finger);
        if (!t || t->phase == TouchPhase::Ended || !widgets) {
            LetGo();
        } else {
            const Zone zone = ZoneIn(*widgets, width, height);
            Follow((t->position - zone.rect.Min()) / zone.units);
        }
    }
    if (!_held && widgets) {
        const Zone zone = ZoneIn(*widgets, width, height);
        for (const Touch& t : input.Touches()) {
            if (t.phase != TouchPhase::Began || !zone.rect.Contains(t.startPosition)) continue;
            if (std::find(claimed.begin(), claimed.end(), t.id) != claimed.end()) continue;
            if (UiSystem::ButtonAt(*widgets, t.startPosition)) continue;  // the button's
            _held = true;
            _finger = t.id;
            _base = (t.startPosition - zone.rect.Min()) / zone.units;
            Follow((t.position - zone.rect.Min()) / zone.units);
            break;
        }
    }
    if (_held) claimed.push_back(_finger);
    WriteAxes(input);
    Place();
}

void VirtualJoystick::Follow(Vec2 finger) {
    const Vec2 offset = finger - _base;
    if (!(radius > 0)) {
        _knob = _value = Vec2(0);
        return;
    }
    const float length = Length(offset) / radius;
    const Vec2 unit = length > 1 ? offset / (length * radius) : offset / radius;  // inside the circle
    _knob = unit * radius;
    const float dz = std::clamp(deadZone, 0.0f, 0.95f);
    const float reach = std::min(length, 1.0f);
    _value = reach > dz ? unit * ((reach - dz) / (1 - dz) / reach) : Vec2(0);
}

void VirtualJoystick::LetGo() {
    _held = false;
    _knob = _value = Vec2(0);
}

void VirtualJoystick::WriteAxes(Input& input) const {
    if (!horizontalAxis.empty()) input.SetAxis(horizontalAxis, _value.x);
    if (!verticalAxis.empty()) input.SetAxis(verticalAxis, _value.y);
}

void VirtualJoystick::Place() {
    SceneObject* b = base.Get();
    SceneObject* k = knob.Get();
    const Transform* zone = &GetTransform();
    const Vec2 centre = BaseCentre();
    bool misplaced = false;
    if (b) {
        if (b->GetTransform().Parent() == zone)
            PlaceAt(*b, Vec2(0), centre);
        else
            misplaced = true;
    }
    if (k) {
        const Transform* parent = k->GetTransform().Parent();
        if (b && parent == &b->GetTransform()) {
            // The base's own scale shrinks what is inside it.
            const Vec3 s = b->GetTransform().LocalScale();
            PlaceAt(*k, Vec2(0.5f), Vec2(s.x != 0 ? _knob.x / s.x : 0, s.y != 0 ? _knob.y / s.y : 0));
        } else if (parent == zone) {
            PlaceAt(*k, Vec2(0), centre + _knob);
        } else {
            misplaced = true;
        }
    }
    if (misplaced && !_reportedLayout) {
        _reportedLayout = true;
        Log::Error(Str("VirtualJoystick on '", Object().Name(),
                       "': the base must be a child of it, the knob a child of the base or of it"));
    }
    const float alpha = _held ? heldAlpha : restAlpha;
    SetAlpha(b, alpha);
    SetAlpha(k, alpha);
}

}  // namespace engine
