/*
 * Builds, limits and lays out the kill feed. ShowBar records the line, makes an entry from the
 * template, hands it its names and picture, then tells the oldest full-size entries to shrink if
 * too many stand. Entries destroy their own objects when they have shrunk, so the feed holds them
 * by handle, and LateUpdate drops the dead ones before it stacks the rest by their current scale.
 */
#include "game/ui/DeathBarController.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/DeathBarItemController.h"

namespace UI::DeathBar {

void DeathBarController::Read(engine::FieldReader& r) {
    r.Field("Template", _template);
    r.Field("Parent", _parent);
    r.Field("ShowTime", _showTime);
    r.Field("Sprites", _sprites);
    r.Field("Default", _default);
    r.Field("MaxShown", MaxShown);
    r.Field("Spacing", Spacing);
}

void DeathBarController::ShowBar(const std::string& killerName, const std::string& deathName, WeaponName weap,
                                 WeaponColor /*color*/, bool killerPlayer, bool deathPlayer) {
    const std::string& picture = GetSprite(weap);
    // Recorded before any check can return, so the record has the line even when no entry can be
    // made for it.
    _lines.push_back({killerName, deathName, weap, killerPlayer, deathPlayer, picture});

    engine::SceneObject* parent = _parent.Get();
    if (!parent || _template.Empty()) {
        engine::Log::Warning("Kill feed " + Name() + ": no entry template or parent; the line is not shown");
        return;
    }
    engine::SceneObject* o =
        GetWorld().Instantiate(_template.name, engine::Vec3(0), engine::IdentityQuat(), &parent->GetTransform());
    DeathBarItemController* item = o ? o->GetComponent<DeathBarItemController>() : nullptr;
    if (!item) {
        engine::Log::Warning("Kill feed " + Name() + ": the entry template " + _template.name +
                             " has no DeathBarItemController");
        // Without the controller no routine would ever remove this object, so it goes at once.
        if (o) GetWorld().Destroy(o);
        return;
    }
    item->InitItem(killerName, deathName, picture, _showTime, killerPlayer, deathPlayer);
    _entries.push_back(engine::Handle<DeathBarItemController>(item));

    // The oldest full-size entries make room for the newest.
    int standing = 0;
    for (const auto& h : _entries)
        if (const DeathBarItemController* e = h.Get(); e && !e->Shrinking()) ++standing;
    // With MaxShown 5 and a sixth entry just added, standing is 6: the first entry not yet
    // shrinking is expired, standing drops to 5 and the loop ends. The floor of 1 keeps the newest
    // entry at full size even if MaxShown is 0 or less.
    for (const auto& h : _entries) {
        if (standing <= std::max(1, MaxShown)) break;
        if (DeathBarItemController* e = h.Get(); e && !e->Shrinking()) {
            e->Expire();
            --standing;
        }
    }
    // Places the new entry now instead of at the next LateUpdate.
    LateUpdate();
}

std::vector<DeathBarItemController*> DeathBarController::Entries() const {
    std::vector<DeathBarItemController*> out;
    for (const auto& h : _entries)
        if (DeathBarItemController* e = h.Get()) out.push_back(e);
    return out;
}

// Stacks the entries down from the parent's top-left corner, each taking the room of
// its shrunken height, so the stack closes up as old ones go.
void DeathBarController::LateUpdate() {
    // After this pass the remaining handles all resolve, so the loop below uses them unchecked.
    std::erase_if(_entries, [](const engine::Handle<DeathBarItemController>& h) {
        const DeathBarItemController* e = h.Get();
        return !e || e->Object().MarkedForDestroy();
    });
    float y = 0;
    for (const auto& h : _entries) {
        DeathBarItemController* e = h.Get();
        auto* rect = e->Object().GetComponent<engine::RectTransform>();
        if (!rect) continue;
        rect->anchorMin = rect->anchorMax = {0, 1};
        rect->pivot = {0, 1};
        rect->anchoredPosition = {0, -y};
        // A last shrink step can carry the scale below zero; clamping stops it from pulling later
        // entries upward.
        const float scale = std::max(0.0f, e->GetTransform().LocalScale().y);
        // An entry 30 high with Spacing 6 takes 36 at full size and 18 at half scale.
        y += (rect->sizeDelta.y + Spacing) * scale;
    }
}

}  // namespace UI::DeathBar
