// The bar over a character's head: its name and a health fill. The interface is drawn
// in screen space, so the bar's widget lives under a canvas of its own and is placed
// every frame where the head socket appears through the main camera, hidden when the
// socket is behind the camera or further than MaxDistance, and smaller with distance.
// It takes the bar object's own scale too: the vitals shrink that to hide a dead
// character's bar and restore it when the character comes back.
//
// Headless (no UI service) or without a camera nothing is placed.
#pragma once

#include <string>

#include "engine/core/Content.h"
#include "engine/core/Math.h"

namespace engine {
class Camera;
class Image;
class Text;
}  // namespace engine

class GameManager;

namespace UI::DeathBar {

class PlayerBarController : public engine::Component {
public:
    COMPONENT_TYPE("UI.DeathBar.PlayerBarController")
    void Read(engine::FieldReader& r) override;
    void Start() override;
    void LateUpdate() override;

    engine::Handle<engine::Image> Health;    // fill 0..1 from the left
    engine::ObjectRef Socket;                // the point over the head the bar follows
    engine::Handle<engine::Text> NameLabel;
    engine::Handle<GameManager> _gm;          // the match, whose end hides the bar
    engine::Handle<engine::Camera> _cam;     // the game camera, taken on the first frame
    float _lastCoef = 0;                     // the fill set last
    engine::ObjectRef Widget;                // the bar's widget, a RectTransform under a canvas
    float MaxDistance = 45;                  // metres from the camera beyond which it hides
    float FarScale = 0.6f;                   // its size at MaxDistance (1 up close)

    // Sets the fill only when `coef` differs from the last one set; the ratio is kept
    // as given (it may be negative) and the image clamps it.
    void UpdateBar(float coef);
    void SetName(const std::string& namer);

    float Fill() const { return _lastCoef; }
    std::string ShownName() const;
    // Whether the widget was placed on screen this frame.
    bool OnScreen() const;

private:
    void Place(const engine::Camera& camera);
};

}  // namespace UI::DeathBar
