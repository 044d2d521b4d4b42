/*
 * Turns world positions into places on the minimap every frame. The setters pair each bot or box
 * with a marker made by MakeMarker, and Update walks those pairs, moving a marker or switching it
 * off. World positions are scaled by _convertValue, which Awake derives from the two widths, so
 * Read has to come first. Update does nothing until SetParameters has supplied a player, so boxes
 * handed over before that wait unplaced.
 */
#include "game/ui/MinimapController.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/tween/Tween.h"
#include "engine/ui/RectTransform.h"
#include "game/core/CharacterParameters.h"
#include "game/core/RedZoneController.h"
#include "game/items/BoxController.h"
#include "game/items/HealthBoxController.h"

namespace UI::MiniMap {

using engine::Vec2;
using engine::Vec3;

void MinimapController::Read(engine::FieldReader& r) {
    r.Field("MapRealWidth", _mapRealWidth);
    r.Field("MapSpriteWidth", _mapSpriteWidth);
    r.Field("MapTransf", _mapTransf);
    r.Field("DropTemplate", _dropTemplate);
    r.Field("EnemyTemplate", _enemyTemplate);
    r.Field("HealthTemplate", _healthTemplate);
    r.Field("EnemyParent", _enemyParent);
    r.Field("RedZoneSizeCoef", _redZoneSizeCoef);
    r.Field("Zone", _zone);
}

// With the default widths this is 2409.3 / 158.6, about 15.19 map units per metre, so x = 10 lands
// near 151.9. It is worked out once: changing a width later has no effect, and the real width must
// not be zero.
void MinimapController::Awake() { _convertValue = _mapSpriteWidth / _mapRealWidth; }

// Gives null when the parent, the template or the new instance is lacking; the setters then leave
// that entry out of their lists.
engine::RectTransform* MinimapController::MakeMarker(const engine::TemplateRef& tmpl, bool pulse) {
    engine::SceneObject* parent = _enemyParent.Get();
    if (!parent || tmpl.Empty()) {
        engine::Log::Warning("Minimap " + Name() + ": no marker parent or template");
        return nullptr;
    }
    engine::SceneObject* marker =
        GetWorld().Instantiate(tmpl.name, Vec3(0), engine::IdentityQuat(), &parent->GetTransform());
    if (!marker) return nullptr;
    marker->SetActive(true);
    auto* rect = marker->GetComponent<engine::RectTransform>();
    // Update places markers through anchoredPosition, so a root without a RectTransform is given
    // one.
    if (!rect) rect = marker->AddComponent<engine::RectTransform>();
    // One pulse takes 1.4 s and repeats without end. It changes only the scale, which Update never
    // sets on a marker, so pulsing and placing do not disturb each other.
    if (pulse) {
        engine::Transform& t = marker->GetTransform();
        engine::Tween::Sequence()
            .Append(engine::Tween::Scale(t, 1.2f, 0.7f))
            .Append(engine::Tween::Scale(t, 1.0f, 0.7f))
            .SetLoops(-1);
    }
    return rect;
}

void MinimapController::SetParameters(engine::ObjectRef player,
                                      const std::vector<engine::Handle<CharacterParameters>>& enemies) {
    _player = player;
    for (const auto& bot : enemies)
        if (engine::RectTransform* marker = MakeMarker(_enemyTemplate, false))
            _enemies.push_back({bot, engine::Handle<engine::RectTransform>(marker)});
}

void MinimapController::SetDrops(const std::vector<engine::ObjectRef>& drops) {
    _drops.clear();
    for (const engine::ObjectRef& box : drops) {
        engine::RectTransform* marker = MakeMarker(_dropTemplate, true);
        if (!marker) continue;
        // An empty reference or an object without the component leaves this handle null, and
        // Update passes over such an entry.
        BoxController* bc = box ? box->GetComponent<BoxController>() : nullptr;
        _drops.push_back({engine::Handle<BoxController>(bc), engine::Handle<engine::RectTransform>(marker)});
    }
}

void MinimapController::SetHealings(const std::vector<engine::ObjectRef>& healings) {
    _healths.clear();
    for (const engine::ObjectRef& box : healings) {
        engine::RectTransform* marker = MakeMarker(_healthTemplate, true);
        if (!marker) continue;
        HealthBoxController* hb = box ? box->GetComponent<HealthBoxController>() : nullptr;
        _healths.push_back(
            {engine::Handle<HealthBoxController>(hb), engine::Handle<engine::RectTransform>(marker)});
    }
}

void MinimapController::Update() {
    engine::SceneObject* player = _player.Get();
    if (!player) return;
    _playerPos = player->GetTransform().Position();
    const float c = _convertValue;

    float mapTurn = 0;
    if (engine::RectTransform* map = _mapTransf.Get()) {
        const Vec2 size = map->sizeDelta;
        // The pivot is the player's spot as a fraction of the picture, with the world origin at
        // its middle. On a picture 2409.3 wide, x = 39.65 m gives 602.3 / 2409.3 + 0.5 = 0.75.
        // With the anchored position at zero, that spot sits on the anchor and the picture turns
        // about it. A size of zero keeps the old pivot, which avoids dividing by it.
        if (size.x > 0 && size.y > 0) map->pivot = {_playerPos.x * c / size.x + 0.5f, _playerPos.z * c / size.y + 0.5f};
        map->anchoredPosition = Vec2(0);
        map->GetTransform().SetLocalEulerAngles({0, 0, player->GetTransform().LocalEulerAngles().y});
        mapTurn = map->GetTransform().LocalEulerAngles().z;
    }
    // Markers that go off stay off: the list is walked whole, each entry on its own.
    for (const EnemyMinmapStruct& e : _enemies) {
        const CharacterParameters* bot = e.Params.Get();
        engine::RectTransform* marker = e.EnemyRect.Get();
        // Skipping inactive markers is what makes a bot's death final here: its marker does not
        // return even if its health rises again.
        if (!bot || !marker || !marker->Object().ActiveSelf()) continue;
        if (bot->CurrentHealth > 0) {
            const Vec3 p = bot->GetTransform().Position();
            marker->anchoredPosition = {p.x * c, p.z * c};
        } else {
            marker->Object().SetActive(false);
        }
    }
    const auto place = [&](engine::RectTransform& marker, const Vec3& p) {
        marker.anchoredPosition = {p.x * c, p.z * c};
        // Cancels the map's turn: at a heading of 90 degrees the map has z = 90 and the icon -90.
        // The bots' markers are not turned back this way.
        marker.GetTransform().SetLocalEulerAngles({0, 0, -mapTurn});  // the icon stays upright on screen
    };
    for (const DropMinmapStruct& d : _drops) {
        const BoxController* box = d.Drop.Get();
        engine::RectTransform* marker = d.DropRect.Get();
        if (!box || !box->Object().ActiveInHierarchy() || !marker) continue;
        if (box->Opened)
            marker->Object().SetActive(false);
        else
            place(*marker, box->GetTransform().Position());
    }
    for (const HealthMinmapStruct& h : _healths) {
        const HealthBoxController* box = h.Health.Get();
        engine::RectTransform* marker = h.HealthRect.Get();
        if (!box || !marker || !marker->Object().ActiveSelf()) continue;
        if (box->Opened)
            marker->Object().SetActive(false);
        else
            place(*marker, box->GetTransform().Position());
    }
    const RedZoneController* zone = RedZoneController::Instance();
    engine::RectTransform* circle = _zone.Get();
    if (zone && circle) {
        _zonePos = zone->GetTransform().Position();
        circle->anchoredPosition = {c * _zonePos.x, c * _zonePos.z};
        const float width = circle->sizeDelta.x;
        // The diameter in map units divided by the circle's unscaled width. Size uses
        // _redZoneSizeCoef while position uses _convertValue, so the two are tuned apart. For a
        // radius of 50 and a width of 1660, the scale is 16.6 * 100 / 1660 = 1.
        if (width > 0) circle->GetTransform().SetLocalScale(Vec3(1) * (_redZoneSizeCoef * 2 * zone->CurrentRadius / width));
    }
}

}  // namespace UI::MiniMap
