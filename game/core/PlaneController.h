// The transport plane: flies level along its forward axis at _moveSpeed with its
// propellers spinning and, once it has flown _distance, drops its passenger, hands
// the passenger its controls and has the roster generate the bots. It flies on, empty,
// for good.
//
// The battle uses it as scenery: the roster places every character at a spawn socket
// itself, nobody calls SetPlayer and the plane carries no passenger. A drop without a
// passenger only marks the drop done, so the bots are never generated a second time
// (and the roster refuses a second generation anyway).
#pragma once

#include <vector>

#include "engine/core/Content.h"

class PlaneController : public engine::Component {
public:
    COMPONENT_TYPE("PlaneController")
    void Read(engine::FieldReader& r) override;

    std::vector<engine::ObjectRef> _leftProps;   // spin one way about their forward axes
    std::vector<engine::ObjectRef> _rightProps;  // and these the other way
    float _propsRotateSpeed = 180;               // degrees per second
    float _distance = 20;                        // metres still to fly before the drop; goes on below 0
    float _moveSpeed = 10;                       // metres per second
    engine::ObjectRef _playerSocket;             // where the passenger sits
    engine::ObjectRef _player;                   // the passenger, or none
    bool _dropped = false;                       // the drop has happened

    void Update() override;

    // Boards `player` for a drop above `pos` (x and z; the plane keeps its height): the
    // plane turns to a random heading towards growing x and z, drawn from the match's
    // generator, and backs off _distance from the drop point along it. The passenger
    // sits at _playerSocket (the plane itself when there is none), kinematic.
    void SetPlayer(engine::Transform& player, const engine::Vec3& pos);

private:
    void Drop();
};
