// The kill feed: one entry per kill made by a character (killer, weapon picture,
// victim), stacked down from the top of its parent box, oldest first. An entry stays
// ShowTime seconds at full size, then shrinks away (DeathBarItemController); the
// stack closes up behind it as it shrinks.
//
// A burst of kills (early in a match many come in a second) would run the stack down
// the screen: while more than MaxShown entries stand at full size, the oldest of them
// starts shrinking at once. Zone deaths carry no shooter and add no entry. A death by
// one's own blast is an entry without a killer: the weapon and the victim only.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Content.h"
#include "game/weapons/SpriteWeaponDict.h"
#include "game/weapons/WeaponName.h"

namespace UI::DeathBar {

class DeathBarItemController;

class DeathBarController : public engine::Component {
public:
    COMPONENT_TYPE("UI.DeathBar.DeathBarController")
    void Read(engine::FieldReader& r) override;
    void LateUpdate() override;

    engine::TemplateRef _template;             // one entry, with a DeathBarItemController
    engine::ObjectRef _parent;                 // entries are made under it
    float _showTime = 3;                       // seconds an entry stays at full size
    std::vector<engine::ObjectRef> _spawned;   // not used
    std::vector<SpriteWeaponDict> _sprites;    // weapon pictures by kind ("Sprites")
    std::string _default;                      // when no row has the kind ("Default")
    int MaxShown = 5;                          // entries at full size at once [Limit: >= 1]
    float Spacing = 6;                         // canvas units between entries

    // The picture of the first row of this kind, whatever its colour; else the default.
    const std::string& GetSprite(WeaponName weap) const { return FindSpriteByKind(_sprites, weap, _default); }
    // `color` is not read. An empty killerName is a death by the victim's own blast.
    void ShowBar(const std::string& killerName, const std::string& deathName, WeaponName weap,
                 WeaponColor color, bool killerPlayer, bool deathPlayer);

    // Every line the feed was given this match, in order, entries gone or not: the
    // kill record reports and tests read.
    struct Line {
        std::string killerName, deathName;
        WeaponName weap;
        bool killerPlayer, deathPlayer;
        std::string picture;  // the weapon's picture
    };
    const std::vector<Line>& Lines() const { return _lines; }
    // The entries on screen, oldest first (those shrinking away included).
    std::vector<DeathBarItemController*> Entries() const;

private:
    std::vector<Line> _lines;
    std::vector<engine::Handle<DeathBarItemController>> _entries;
};

}  // namespace UI::DeathBar
