/*
 * Places weapons and boxes at their sockets when the match starts and keeps the lists that
 * searches use. Start runs both generators, weapons first, on one shared random stream, so the
 * order and number of draws decide the result. Guns, Drops and Healings are what the GetClosest
 * queries search; generated boxes go into DropBoxes and HealingBoxes, which feed the minimap.
 * Other code keeps the lists current through the add and remove methods, or rebuilds them with
 * HardFindAll.
 */
#include "game/items/DropManager.h"

#include <algorithm>

#include "engine/nav/NavMeshModifier.h"
#include "engine/nav/NavigationService.h"
#include "game/core/UIManager.h"
#include "game/items/DropItem.h"
#include "game/items/HealthBoxController.h"
#include "game/items/WeaponItem.h"
#include "game/ui/MinimapController.h"

namespace {

// A chance is a fraction: anything else is refused and the default kept.
void ReadChance(engine::FieldReader& r, const char* name, float& out) {
    float v = out;
    if (!r.Field(name, v)) return;
    // Both ends are allowed. A value that is not a number fails both comparisons and is refused
    // too.
    if (v >= 0 && v <= 1) out = v;
    else r.Error(name, "expected a chance from 0 to 1");
}

void RemoveFirst(std::vector<engine::ObjectRef>& list, const engine::ObjectRef& entry) {
    // Removes one entry at most: a duplicate stays, an unknown entry is ignored, and the rest keep
    // their order.
    const auto it = std::find(list.begin(), list.end(), entry);
    if (it != list.end()) list.erase(it);
}

// Returns references to the components' objects, despite the name, because the lists hold objects.
std::vector<engine::ObjectRef> TransformsOf(const auto& components) {
    std::vector<engine::ObjectRef> out;
    out.reserve(components.size());
    for (const engine::Component* c : components) out.push_back(c->Object().Ref());
    return out;
}

}  // namespace

void DropManager::Read(engine::FieldReader& r) {
    ReadChance(r, "GunGenerationChance", _gunGenerationChance);
    r.Field("Guns", Guns);
    r.Field("GunSockets", GunSockets);
    r.Field("GunTemplates", GunTemplates);
    r.Field("HealingBox", HealingBox);
    ReadChance(r, "HealingBoxChance", _healingBoxChance);
    ReadChance(r, "DropBoxChance", _dropBoxChance);
    r.Field("DropBoxSockets", DropBoxSockets);
    r.Field("DropBox", DropBox);
    r.Field("Drops", Drops);
    r.Field("Healings", Healings);
    r.Field("NeedGenerate", NeedGenerate);
    r.Field("NeedChance", NeedChance);
}

void DropManager::Start() {
    // With generation off, the lists keep what Read gave them and the minimap is not filled from
    // here.
    if (!NeedGenerate) return;
    GenerateWeapons();
    GenerateDropboxes();
}

void DropManager::GenerateWeapons() {
    engine::Random& random = GetWorld().GetRandom();
    for (const engine::ObjectRef& ref : GunSockets) {
        const engine::SceneObject* socket = ref.Get();
        if (!socket) {
            engine::Log::Warning("DropManager: a weapon socket is gone; skipped");
            continue;
        }
        const float r = random.Value();
        // The chance must be above the draw: at 0.3, a draw of 0.25 places a weapon and a draw of
        // 0.3 does not.
        if (!(_gunGenerationChance > r)) continue;
        if (GunTemplates.empty()) {
            engine::Log::Error("DropManager: weapon sockets but no GunTemplates; no weapons generated");
            // Ends the whole pass, since no later socket could find a template either.
            return;
        }
        const engine::TemplateRef& pick = random.Pick(GunTemplates);
        engine::SceneObject* gun =
            GetWorld().Instantiate(pick.name, socket->GetTransform().Position(), engine::IdentityQuat());
        // Drawn before the null test, so a failed creation uses as many draws as a successful one
        // and the later sockets get the same numbers.
        const float heading = random.Range(0.0f, 360.0f);
        if (!gun) continue;
        gun->GetTransform().SetEulerAngles({0, heading, 0});
        Guns.push_back(gun->Ref());
    }
}

void DropManager::GenerateDropboxes() {
    engine::Random& random = GetWorld().GetRandom();
    for (const engine::ObjectRef& ref : DropBoxSockets) {
        const engine::SceneObject* socket = ref.Get();
        if (!socket) {
            engine::Log::Warning("DropManager: a box socket is gone; skipped");
            continue;
        }
        // Without NeedChance each socket gets a loot box and nothing is drawn.
        bool loot = !NeedChance;
        bool healing = false;
        if (NeedChance) {
            loot = _dropBoxChance > random.Value();
            // Healing gets its draw only after loot has failed. With a loot chance of 0.6 and a
            // healing chance of 0.5, a socket holds healing in 0.4 * 0.5 = 0.2 of cases and stays
            // empty in another 0.2.
            if (!loot) healing = _healingBoxChance > random.Value();
        }
        if (!loot && !healing) continue;
        const engine::TemplateRef& which = loot ? DropBox : HealingBox;
        if (which.Empty()) {
            engine::Log::Error(std::string("DropManager: no ") + (loot ? "DropBox" : "HealingBox") + " template");
            // Goes on to the next socket, because the other kind of box may still have its
            // template.
            continue;
        }
        const engine::Transform& at = socket->GetTransform();
        engine::SceneObject* box = GetWorld().Instantiate(which.name, at.Position(), at.Rotation());
        if (!box) continue;
        (loot ? DropBoxes : HealingBoxes).push_back(box->Ref());
        // A socket whose spot the mesh was built round needs no cut now.
        if (!socket->GetComponent<engine::NavMeshObstacle>()) ReportNewGeometry(*box);
    }
    UI::UIManager* ui = UI::UIManager::Instance();
    if (UI::MiniMap::MinimapController* map = ui ? ui->Map.Get() : nullptr) {
        // Handed over once, after the loop, so the map receives the complete lists; empty ones are
        // passed as well.
        map->SetDrops(DropBoxes);
        map->SetHealings(HealingBoxes);
    }
}

void DropManager::ReportNewGeometry(const engine::SceneObject& box) const {
    engine::NavigationService* nav = engine::NavigationService::Current();
    // With no mesh built there is nothing to update.
    if (!nav || !nav->HasMesh()) return;
    const engine::NavBounds bounds = engine::NavStaticBounds(box);
    if (!bounds.Empty()) nav->StaticGeometryChanged({}, bounds);
}

void DropManager::AddGun(engine::ObjectRef g) { Guns.push_back(g); }

// Takes the weapon off the search list only; its object is left alone.
void DropManager::GunPicked(engine::ObjectRef t) { RemoveFirst(Guns, t); }

void DropManager::RemoveDrop(engine::ObjectRef drop) { RemoveFirst(Drops, drop); }

void DropManager::RemoveHealing(engine::ObjectRef drop) { RemoveFirst(Healings, drop); }

std::vector<engine::ObjectRef> DropManager::GetClosestWeapon(const engine::Vec3& charPos, float lookDistance) const {
    return GetClosest(Guns, charPos, lookDistance);
}

std::vector<engine::ObjectRef> DropManager::GetClosestDrop(const engine::Vec3& charPos, float lookDistance) const {
    return GetClosest(Drops, charPos, lookDistance);
}

std::vector<engine::ObjectRef> DropManager::GetClosestHealing(const engine::Vec3& charPos, float lookDistance) const {
    return GetClosest(Healings, charPos, lookDistance);
}

std::vector<engine::ObjectRef> DropManager::GetClosest(const std::vector<engine::ObjectRef>& list,
                                                       const engine::Vec3& charPos, float lookDistance) {
    std::vector<engine::ObjectRef> near;
    // Comparing squares avoids a square root. Height is ignored, so an item on another floor
    // counts by its flat distance. With a reach of 5, offsets of 3 and 3 pass (25 > 18), while 3
    // and 4 fail, as the limit itself is excluded.
    const float reach = lookDistance * lookDistance;
    for (const engine::ObjectRef& ref : list) {
        const engine::SceneObject* o = ref.Get();
        // References to vanished objects are skipped but stay in the list.
        if (!o) continue;
        const engine::Vec3 p = o->GetTransform().Position();
        const float dx = p.x - charPos.x, dz = p.z - charPos.z;
        if (reach > dx * dx + dz * dz) near.push_back(ref);
    }
    // In list order, not sorted by distance; empty if nothing is in reach.
    return near;
}

engine::ObjectRef DropManager::GetRandom(const std::vector<engine::ObjectRef>& list) {
    // An empty list gives an empty reference and uses no draw; otherwise the pick advances the
    // match's random stream.
    if (list.empty()) return nullptr;
    return GetWorld().GetRandom().Pick(list);
}

void DropManager::HardFindAll() {
    const engine::World& world = GetWorld();
    // Each list is replaced, not extended, so stale references and duplicates go. DropBoxes and
    // HealingBoxes are not rebuilt.
    Guns = TransformsOf(world.FindObjectsOfType<WeaponItem>());
    Drops = TransformsOf(world.FindObjectsOfType<DropItem>());
    Healings = TransformsOf(world.FindObjectsOfType<HealthBoxController>());
}
