/*
 * Lays out the active canvases as a flat list of widgets in drawing order, then hit-tests pointers
 * against that list to press and click buttons. The walk pushes parents before children and links
 * each entry to its innermost mask by index, so hit-testing scans the list backwards and follows
 * mask links towards the front. A press is remembered per pointer id and becomes a click only if
 * the same pointer lifts over the same button. The input step and the update step share one widget
 * list as scratch space, each refilling it when needed.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/core/Content.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/VirtualJoystick.h"

namespace engine {

namespace {
template <class T>
T* EnabledPart(const SceneObject& o) {
    // A disabled component counts as absent, so the walk and the hit test need no enabled checks
    // of their own.
    T* c = o.GetComponent<T>();
    return c && c->Enabled() ? c : nullptr;
}

// `clip`: the index of the innermost mask entry around `o`, or -1.
void Walk(SceneObject& o, const WidgetPlacement& parent, bool root, int clip, std::vector<UiWidget>& out) {
    // Stopping here drops the whole subtree, since children are reached only through this call.
    if (!o.ActiveSelf()) return;
    // A root canvas takes the screen's placement as it stands; only its descendants are placed
    // from their own transforms.
    const WidgetPlacement p = root ? parent : PlaceIn(o, parent);
    const UiWidget w{&o, p.rect, p.units, EnabledPart<Image>(o), EnabledPart<Text>(o),
                     EnabledPart<Button>(o), p.toScreen, EnabledPart<Mask>(o), clip};
    // Set after `w` has copied the old value, so a mask is clipped by the mask around it and not
    // by itself. The size is the index the next push gives it: with 3 entries listed, the mask
    // becomes entry 3 and its descendants get clip 3.
    if (w.mask) clip = static_cast<int>(out.size());  // for its descendants
    if (w.image || w.text || w.button || w.mask) out.push_back(w);
    for (Transform* child : o.GetTransform().Children()) Walk(child->Object(), p, false, clip, out);
}
}  // namespace

UiSystem::~UiSystem() {
    if (World* w = World::Current()) {
        w->RemoveSystem(this);
        // Another UiSystem may have become the service since; that one stays registered.
        if (w->GetService<UiSystem>() == this) w->SetService<UiSystem>(nullptr);
    }
}

UiSystem* UiSystem::Current() {
    const World* w = World::Current();
    return w ? w->GetService<UiSystem>() : nullptr;
}

Vec2 UiSystem::ScreenSizeOf(const World& world) {
    if (const UiSystem* ui = world.GetService<UiSystem>())
        return {static_cast<float>(ui->_width), static_cast<float>(ui->_height)};
    return {1280, 720};
}

void UiSystem::SetScreenSize(int width, int height) {
    _width = std::max(width, 1);
    _height = std::max(height, 1);
}

void UiSystem::CollectWidgets(const World& world, int width, int height, std::vector<UiWidget>& out) {
    out.clear();
    WidgetPlacement screen;
    screen.rect = {0, 0, static_cast<float>(width), static_cast<float>(height)};
    for (Canvas* canvas : Canvas::Roots(world)) {
        // Only the scale differs between canvases; all of them share the full screen rectangle.
        screen.units = Vec2(canvas->ScaleFor(width, height));
        Walk(canvas->Object(), screen, true, -1, out);
    }
}

bool UiWidget::RoundMask() const { return mask && image && image->Shape() == SpriteShape::Circle; }

bool UiWidget::InMaskRegion(Vec2 point) const {
    const Vec2 local = toScreen.Inverse().Apply(point);
    if (!rect.Contains(local)) return false;
    if (!RoundMask()) return true;
    // Scales the ellipse to a unit circle. In a 200 x 100 box, a point 50 right and 25 up of the
    // centre gives (0.5, 0.5), dot 0.5, inside; one near a corner gives almost 2, outside.
    const Vec2 q = (local - rect.Center()) / (Vec2(rect.width, rect.height) * 0.5f);
    return glm::dot(q, q) <= 1;
}

bool UiWidget::Unclipped(const std::vector<UiWidget>& widgets, std::size_t index, Vec2 point) {
    // Masks come before what they clip, so the chain only walks back; the bound keeps a
    // hand-made list with a bad index from looping.
    std::size_t at = index;
    for (int m = widgets[at].clip; m >= 0 && static_cast<std::size_t>(m) < at; m = widgets[at].clip) {
        at = static_cast<std::size_t>(m);
        if (!widgets[at].InMaskRegion(point)) return false;
    }
    return true;
}

Button* UiSystem::ButtonAt(const std::vector<UiWidget>& widgets, Vec2 point) {
    // Later entries are drawn over earlier ones, so the first match from the end is the topmost.
    for (std::size_t i = widgets.size(); i-- > 0;) {
        const UiWidget& w = widgets[i];
        const bool catches = w.button || (w.image && w.image->raycastTarget) || (w.text && w.text->raycastTarget);
        if (!catches || !w.Contains(point) || !UiWidget::Unclipped(widgets, i, point)) continue;
        // The topmost catcher decides: its own button or the nearest enabled one above.
        for (const Transform* t = &w.object->GetTransform(); t; t = t->Parent())
            if (Button* b = EnabledPart<Button>(t->Object())) return b->interactable ? b : nullptr;
        return nullptr;
    }
    return nullptr;
}

void UiSystem::InputStep() {
    World* world = World::Current();
    if (!world) return;
    if (Input* input = world->GetService<Input>()) VirtualJoystick::StepAll(*world, *input, _width, _height, _widgets);
}

void UiSystem::Update(float /*gameDeltaTime*/) {
    const World* world = World::Current();
    if (!world) return;
    if (const Input* input = world->GetService<Input>()) HandlePointers(*world, *input);
}

void UiSystem::Release(std::size_t i) {
    // A count, as several fingers can hold one button: lifting one of two leaves it pressed by 1.
    // A destroyed button reads as null, and its pointer is still erased.
    if (Button* b = _pointers[i].button.Get(); b && b->_pressedBy > 0) --b->_pressedBy;
    _pointers.erase(_pointers.begin() + static_cast<std::ptrdiff_t>(i));
}

void UiSystem::HandlePointers(const World& world, const Input& input) {
    // The mouse is a pointer of its own only when it does not already play a finger.
    const bool mousePointer = !input.MouseSimulatesTouch();
    const Vec2 mouse = input.MousePosition();

    // Fingers that vanished without lifting (input replaced, say) let go quietly.
    for (std::size_t i = _pointers.size(); i-- > 0;) {
        const int id = _pointers[i].id;
        // The release frame still counts as alive, or the pointer would be dropped before `up`
        // could turn it into a click.
        const bool alive = id == Input::kMouseFingerId && mousePointer
                               ? input.IsHeld(MouseButton::Left) || input.WasReleased(MouseButton::Left)
                               : input.FindTouch(id) != nullptr;  // ended touches included
        if (!alive) Release(i);
    }

    bool edges = mousePointer && (input.WasPressed(MouseButton::Left) || input.WasReleased(MouseButton::Left));
    for (const Touch& t : input.Touches())
        edges = edges || t.phase == TouchPhase::Began || t.phase == TouchPhase::Ended;
    // Without a press or release nothing is laid out, so a finger sliding off a button leaves it
    // pressed until it lifts.
    if (!edges) return;

    CollectWidgets(world, _width, _height, _widgets);
    std::vector<Handle<Button>> clicks;
    auto down = [&](int id, Vec2 p) {
        if (Button* b = ButtonAt(_widgets, p)) {
            _pointers.push_back({id, Handle<Button>(b)});
            ++b->_pressedBy;
        }
    };
    auto up = [&](int id, Vec2 p) {
        auto it = std::find_if(_pointers.begin(), _pointers.end(), [id](const Pointer& q) { return q.id == id; });
        if (it == _pointers.end()) return;
        // Read before Release, which erases the entry and invalidates `it`.
        Button* b = it->button.Get();
        Release(static_cast<std::size_t>(it - _pointers.begin()));
        // Still on the same button, and nothing came over it meanwhile.
        if (b && ButtonAt(_widgets, p) == b) clicks.emplace_back(b);
    };
    for (const Touch& t : input.Touches()) {
        if (t.phase == TouchPhase::Began) down(t.id, t.position);
        if (t.phase == TouchPhase::Ended) up(t.id, t.position);
    }
    if (mousePointer) {
        // Press goes before release, so a click that starts and ends within one frame still finds
        // its pointer.
        if (input.WasPressed(MouseButton::Left)) down(Input::kMouseFingerId, mouse);
        if (input.WasReleased(MouseButton::Left)) up(Input::kMouseFingerId, mouse);
    }
    // Listeners run after the pass: they may change or destroy widgets.
    for (const Handle<Button>& h : clicks)
        if (Button* b = h.Get()) b->Click();
}

void RegisterUiComponents() {
    ComponentRegistry::Register<Canvas>(Canvas::kTypeName);
    ComponentRegistry::Register<RectTransform>(RectTransform::kTypeName);
    ComponentRegistry::Register<Text>(Text::kTypeName);
    ComponentRegistry::Register<Image>(Image::kTypeName);
    ComponentRegistry::Register<Button>(Button::kTypeName);
    ComponentRegistry::Register<Mask>(Mask::kTypeName);
    ComponentRegistry::Register<VirtualJoystick>(VirtualJoystick::kTypeName);
}

}  // namespace engine
