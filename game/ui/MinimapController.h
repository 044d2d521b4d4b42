// The player-centred minimap: a map picture that moves and turns under a fixed centre,
// so the player is always in the middle and the map turns with the player's heading;
// a marker per bot, a pulsing marker per loot box and per healing box, and the red
// zone as a scaled circle. World x and z map to map units by one factor,
// MapSpriteWidth / MapRealWidth.
//
// Markers are placed in the space of the marker parent and the zone in that of its own
// parent, without taking the player's position off: both parents belong inside the
// map picture, so that they move and turn with it. Nothing is clamped: far markers lie
// outside the frame, which the scene clips.
//
// Markers are made once by the setters and never destroyed; a marker only goes from
// active to inactive (a dead bot, an opened box), for good.
#pragma once

#include <vector>

#include "engine/core/Content.h"
#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"

class CharacterParameters;
class BoxController;
class HealthBoxController;

namespace UI::MiniMap {

struct EnemyMinmapStruct {
    engine::Handle<CharacterParameters> Params;
    engine::Handle<engine::RectTransform> EnemyRect;
};
struct DropMinmapStruct {
    engine::Handle<BoxController> Drop;
    engine::Handle<engine::RectTransform> DropRect;
};
struct HealthMinmapStruct {
    engine::Handle<HealthBoxController> Health;
    engine::Handle<engine::RectTransform> HealthRect;
};

class MinimapController : public engine::Component {
public:
    COMPONENT_TYPE("UI.MiniMap.MinimapController")
    void Read(engine::FieldReader& r) override;
    void Awake() override;
    void Update() override;

    float _mapRealWidth = 158.6f;     // metres: the playing area's width
    float _mapSpriteWidth = 2409.3f;  // map units: the map picture's width
    engine::Handle<engine::RectTransform> _mapTransf;  // the map picture
    engine::ObjectRef _player;        // set by SetParameters
    engine::Vec3 _playerPos{0};       // read this frame
    std::vector<EnemyMinmapStruct> _enemies;
    std::vector<DropMinmapStruct> _drops;
    std::vector<HealthMinmapStruct> _healths;
    engine::TemplateRef _dropTemplate, _enemyTemplate, _healthTemplate;  // markers: RectTransform roots
    engine::ObjectRef _enemyParent;   // parent of every marker, inside the map picture
    engine::Vec3 _zonePos{0};         // read this frame
    float _redZoneSizeCoef = 16.6f;
    engine::Handle<engine::RectTransform> _zone;  // the zone circle, inside the map picture
    float _convertValue = 1;          // map units per metre, worked out at creation

    // The player and the bots, from the roster once they exist. The bots' markers are
    // appended to those of an earlier call.
    void SetParameters(engine::ObjectRef player, const std::vector<engine::Handle<CharacterParameters>>& enemies);
    // The boxes, from the drop manager. Each call starts its list afresh; markers of an
    // earlier call stay in the scene, no longer moved.
    void SetDrops(const std::vector<engine::ObjectRef>& drops);
    void SetHealings(const std::vector<engine::ObjectRef>& healings);

    engine::ObjectRef Player() const { return _player; }

private:
    engine::RectTransform* MakeMarker(const engine::TemplateRef& tmpl, bool pulse);
};

}  // namespace UI::MiniMap
