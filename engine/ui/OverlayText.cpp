/*
 * Builds a corner text out of ordinary UI objects and formats frame timings for it. Create makes a
 * root object with a canvas and a child carrying the box, optional background and text, then
 * returns a small value holding references to them. The other methods look those references up on
 * each call, so an overlay whose objects are gone is simply ignored.
 */
#include "engine/ui/OverlayText.h"

#include <cstdio>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

OverlayText OverlayText::Create(World& world, const OverlayTextConfig& config) {
    SceneObject* root = world.CreateObject(config.name);
    Canvas* canvas = root->AddComponent<Canvas>();
    canvas->sortingOrder = config.sortingOrder;
    world.MarkSurviveLoads(root);

    SceneObject* label = world.CreateObject(config.name + "Text", &root->GetTransform());
    auto* rt = label->AddComponent<RectTransform>();
    const bool right = config.corner == ScreenCorner::TopRight || config.corner == ScreenCorner::BottomRight;
    const bool top = config.corner == ScreenCorner::TopLeft || config.corner == ScreenCorner::TopRight;
    const Vec2 corner(right ? 1.0f : 0.0f, top ? 1.0f : 0.0f);
    // One value serves as anchors and pivot, so the box's own corner is pinned to the same corner
    // of the screen. The margin must then point inwards: top right with margin 8, 8 gives the
    // position (-8, -8).
    rt->anchorMin = rt->anchorMax = rt->pivot = corner;
    rt->sizeDelta = config.size;
    rt->anchoredPosition = Vec2(right ? -config.margin.x : config.margin.x, top ? -config.margin.y : config.margin.y);
    if (config.background.a > 0) {
        auto* bg = label->AddComponent<Image>();
        bg->color = config.background;
        bg->raycastTarget = false;  // never in the way of the game's buttons
    }
    Text* text = label->AddComponent<Text>();
    text->fontSize = config.fontSize;
    text->color = config.color;
    text->alignment = top ? (right ? TextAnchor::UpperRight : TextAnchor::UpperLeft)
                          : (right ? TextAnchor::LowerRight : TextAnchor::LowerLeft);

    OverlayText overlay;
    overlay._root = root->Ref();
    overlay._text = Handle<Text>(text);
    // Applied last, once the whole tree exists, and to the root, so the canvas and label are
    // switched together.
    overlay.SetVisible(config.visible);
    return overlay;
}

void OverlayText::SetText(std::string text) {
    if (Text* t = _text.Get()) t->text = std::move(text);
}

void OverlayText::SetVisible(bool visible) {
    if (SceneObject* root = _root.Get()) root->SetActive(visible);
}

// Reports the root's own active flag, the one SetVisible writes; false when the root is gone.
bool OverlayText::Visible() const {
    const SceneObject* root = _root.Get();
    return root && root->ActiveSelf();
}

Text* OverlayText::GetText() const { return _text.Get(); }

std::string FrameProfileText(const FrameProfile& profile) {
    static constexpr const char* kNames[] = {"clocks",   "input",       "physics", "start",
                                             "update",   "routines",    "late update",
                                             "render",   "end of frame", "cleanup"};
    // Names are matched to phases by position. This catches a differing count, not a changed
    // order, so reorder kNames along with FramePhase.
    static_assert(std::size(kNames) == static_cast<std::size_t>(FramePhase::Count));
    char line[64];
    std::snprintf(line, sizeof line, "frame %.2f ms", profile.totalMs);
    std::string out = line;
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        // The newline leads each phase line, so the result does not end in one. snprintf cuts a
        // line that would exceed the buffer.
        std::snprintf(line, sizeof line, "\n  %s %.2f", kNames[i], profile.ms[i]);
        out += line;
    }
    return out;
}

}  // namespace engine
