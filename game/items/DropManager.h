// The match scene's keeper of things to pick up. On its first frame it scatters
// weapons over the weapon sockets and loot and healing boxes over the box sockets, each
// by chance, from the World's gameplay stream; afterwards it keeps the lists of what is
// still worth going to and answers the bots: what lies near a place, and any one at
// random. It hands the generated boxes to the minimap once.
//
// The lists hold weak references to objects other components own: the manager never
// destroys what it lists or generates, and an entry whose object has gone reads as
// none (the nearness queries skip it). Generated objects are new scene objects, not
// pooled, and go to DropBoxes and HealingBoxes only, never to Drops and Healings.
#pragma once

#include <vector>

#include "engine/core/Content.h"
#include "game/core/Singleton.h"

class DropManager : public Singleton<DropManager> {
public:
    COMPONENT_TYPE("DropManager")
    void Read(engine::FieldReader& r) override;
    void Start() override;

    float _gunGenerationChance = 0.7f;         // of a weapon socket getting a weapon, 0..1
    std::vector<engine::ObjectRef> Guns;       // weapons lying and not yet taken
    std::vector<engine::ObjectRef> GunSockets;
    std::vector<engine::TemplateRef> GunTemplates;  // each a WeaponItem with its WeaponController
    engine::TemplateRef HealingBox;            // a HealthBoxController
    float _healingBoxChance = 0.25f;           // of a socket without a loot box, 0..1
    float _dropBoxChance = 0.4f;               // of a box socket getting a loot box, 0..1
    std::vector<engine::ObjectRef> DropBoxSockets;
    engine::TemplateRef DropBox;               // a BoxController
    std::vector<engine::ObjectRef> DropBoxes;     // loot boxes generated this match; never shrinks
    std::vector<engine::ObjectRef> HealingBoxes;  // healing boxes generated; never shrinks
    std::vector<engine::ObjectRef> Drops;      // listed on the scene; the bots look here first
    std::vector<engine::ObjectRef> Healings;   // listed on the scene; shrinks as they open
    bool NeedGenerate = true;                  // generate on the first frame
    bool NeedChance = true;                    // false: every box socket gets a loot box

    // Each weapon socket in order: a draw r in [0, 1]; when the chance is above r, one
    // of GunTemplates at the socket, turned to a random heading, appended to Guns.
    void GenerateWeapons();
    // Each box socket in order: a loot box, a healing box or nothing (see NeedChance),
    // placed with the socket's pose; then the minimap gets both generated lists.
    void GenerateDropboxes();

    void AddGun(engine::ObjectRef g);
    // Removes the first occurrence of `t` from Guns; nothing when it is not there.
    void GunPicked(engine::ObjectRef t);
    void RemoveDrop(engine::ObjectRef drop);
    void RemoveHealing(engine::ObjectRef drop);

    // The entries of the list whose horizontal distance from `charPos` is below
    // `lookDistance` (height ignored), in list order; a new list, empty when none is.
    std::vector<engine::ObjectRef> GetClosestWeapon(const engine::Vec3& charPos, float lookDistance) const;
    std::vector<engine::ObjectRef> GetClosestDrop(const engine::Vec3& charPos, float lookDistance) const;
    std::vector<engine::ObjectRef> GetClosestHealing(const engine::Vec3& charPos, float lookDistance) const;
    static std::vector<engine::ObjectRef> GetClosest(const std::vector<engine::ObjectRef>& list,
                                                     const engine::Vec3& charPos, float lookDistance);

    // One entry drawn uniformly from the gameplay stream, or none for an empty list.
    // Random drops and healings come from the generated boxes, open ones included.
    engine::ObjectRef GetRandomWeapon() { return GetRandom(Guns); }
    engine::ObjectRef GetRandomDrop() { return GetRandom(DropBoxes); }
    engine::ObjectRef GetRandomHealing() { return GetRandom(HealingBoxes); }
    engine::ObjectRef GetRandom(const std::vector<engine::ObjectRef>& list);

    // A tool operation, never called in a match: Guns, Drops and Healings become every
    // live WeaponItem, DropItem and HealthBoxController of the loaded scenes, in the
    // engine's order.
    void HardFindAll();

private:
    // A new box is new static ground: the navigation mesh is told, so agents walk round it.
    void ReportNewGeometry(const engine::SceneObject& box) const;
};
