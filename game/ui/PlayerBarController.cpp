#include "game/ui/PlayerBarController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Camera.h"
#include "engine/core/World.h"
#include "engine/render/CameraMath.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameManager.h"

namespace UI::DeathBar {

using engine::Vec2;
using engine::Vec3;

void PlayerBarController::Read(engine::FieldReader& r) {
    r.Field("Health", Health);
    r.Field("Socket", Socket);
    r.Field("NameLabel", NameLabel);
    r.Field("Widget", Widget);
    r.Field("MaxDistance", MaxDistance);
    r.Field("FarScale", FarScale);
}

void PlayerBarController::Start() {
    if (!GetWorld().GetService<engine::UiSystem>()) return;  // headless: nothing is drawn
    // Looked up, not made: scenes without a match (the walking scenario) have bars too.
    if (GameManager* gm = GameManager::Find()) {
        _gm = engine::Handle<GameManager>(gm);
        _cam = engine::Handle<engine::Camera>(gm->GetCamera());
    }
}

void PlayerBarController::UpdateBar(float coef) {
    if (coef == _lastCoef) return;
    if (engine::Image* img = Health.Get()) img->SetFillAmount(coef);
    _lastCoef = coef;
}

void PlayerBarController::SetName(const std::string& namer) {
    if (engine::Text* t = NameLabel.Get()) t->text = namer;
}

std::string PlayerBarController::ShownName() const {
    const engine::Text* t = NameLabel.Get();
    return t ? t->text : std::string();
}

bool PlayerBarController::OnScreen() const {
    const engine::SceneObject* w = Widget.Get();
    return w && w->ActiveInHierarchy();
}

void PlayerBarController::LateUpdate() {
    if (!GetWorld().GetService<engine::UiSystem>()) return;
    if (!_cam) _cam = engine::Handle<engine::Camera>(engine::Camera::Main());
    if (const engine::Camera* cam = _cam.Get()) Place(*cam);
}

void PlayerBarController::Place(const engine::Camera& camera) {
    engine::SceneObject* widget = Widget.Get();
    if (!widget) return;
    const Vec2 screen = engine::UiSystem::ScreenSizeOf(GetWorld());
    const int width = static_cast<int>(screen.x), height = static_cast<int>(screen.y);
    const engine::CameraView view = engine::MakeCameraView(camera, width, height);
    const engine::SceneObject* socket = Socket.Get();
    const Vec3 at = socket ? socket->GetTransform().Position() : GetTransform().Position();
    const Vec3 onScreen = engine::WorldToScreen(view, at);
    const float distance = glm::length(at - view.position);
    const float ownScale = GetTransform().LocalScale().x;  // the vitals shrink it at death
    // Once the match is over the bars go with the rest of the match interface: they
    // would show through the results.
    const GameManager* gm = _gm.Get();
    const bool visible = onScreen.z > view.nearClip && distance <= MaxDistance && ownScale > 0.01f &&
                         !(gm && gm->Ended());
    if (widget->ActiveSelf() != visible) widget->SetActive(visible);
    if (!visible) return;

    auto* rect = widget->GetComponent<engine::RectTransform>();
    const engine::Canvas* canvas = widget->GetComponentInParent<engine::Canvas>();
    if (!rect || !canvas) return;
    const float units = canvas->ScaleFor(width, height);
    if (!(units > 0)) return;
    rect->anchorMin = rect->anchorMax = Vec2(0);
    rect->anchoredPosition = Vec2(onScreen.x, onScreen.y) / units;
    const float nearness = std::clamp(distance / MaxDistance, 0.0f, 1.0f);
    // In tenths: every size of the name's text is drawn into the font's atlas once, so
    // a scale that followed the distance smoothly would keep drawing new ones.
    const float byDistance = std::round((1 + (FarScale - 1) * nearness) * 10) / 10;
    widget->GetTransform().SetLocalScale(Vec3(ownScale * byDistance));
}

}  // namespace UI::DeathBar
