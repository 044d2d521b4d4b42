// Picking things up: the pick-weapon and open-box buttons following the trigger
// volumes, a weapon handed to the player or a bot, a loot box dropping its weapon, a
// healing box healing the player once, money paid to the player and lost to a bot, a
// bot's item taken, with the project's own templates on a combat stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "game/ai/EnemyController.h"
#include "game/core/GameManager.h"
#include "game/items/BoxController.h"
#include "game/items/DropItem.h"
#include "game/items/DropManager.h"
#include "game/items/HealthBoxController.h"
#include "game/items/MoneyDropItem.h"
#include "game/items/PickingFx.h"
#include "game/items/WeaponItem.h"
#include "game/player/CameraController.h"
#include "game/player/CharacterController3d.h"
#include "engine/ui/Image.h"
#include "game/ui/HUD.h"
#include "game/weapons/WeaponController.h"
#include "tests/game/CombatFixture.h"

namespace {

using combat_tests::CombatWorld;
using engine::ObjectRef;
using engine::SceneObject;
using engine::Vec3;

// Plays pickups through with the project's templates: a character is placed by hand, a frame runs
// the physics step, and the trigger volumes react to who is inside. For weapons and loot boxes
// that puts up a HUD button, whose click does the picking or opening; healing boxes and money act
// as soon as they are touched. Where a bot takes something, the tests mostly call Equip, Pick or
// OpenClicked directly. DropManager's lists are the shared state, and a test registers an item
// there first when it wants to see it leave.
constexpr Vec3 kAway{0, 0, -30};  // outside every trigger of the stage

// A combat stage (no gravity) where characters are moved by hand.
class PickupStage {
public:
    PickupStage() : quiet(std::make_unique<engine::LogCapture>()) {}

    // The project's player, kinematic, away from everything.
    SceneObject* Player() {
        // Kinematic, so that forces and collisions do not push the player from where a test puts
        // it.
        CharacterParameters* c = w.Spawn("Player", kAway);
        c->Object().GetComponent<engine::Rigidbody>()->SetKinematic(true);
        w.Hud().Char = engine::Handle<CharacterController3d>(c->Object().GetComponent<CharacterController3d>());
        return &c->Object();
    }
    // A kinematic capsule with a tag and nothing else: enough to set triggers off.
    SceneObject* Walker(const std::string& tag, const Vec3& at = kAway) {
        // The default place is outside the triggers, so a walker sets nothing off until a test
        // moves it.
        SceneObject* o = w.tw().Create("Walker " + tag);
        o->SetTag(tag);
        o->SetLayer(combat_tests::kCharacterLayer);
        o->GetTransform().SetPosition(at);
        auto* capsule = o->AddComponent<engine::CapsuleCollider>();
        capsule->SetRadius(0.35f);
        capsule->SetCenter({0, 0.9f, 0});
        o->AddComponent<engine::Rigidbody>()->SetKinematic(true);
        return o;
    }
    // The yaw is in degrees about the up axis.
    SceneObject* Make(const std::string& templateName, const Vec3& at, float yaw = 0) {
        return w.world().Instantiate(templateName, at, engine::QuatFromEuler({0, yaw, 0}));
    }
    // Puts `o` at `at` and runs a frame: the physics step tells the triggers.
    void MoveTo(SceneObject* o, const Vec3& at) {
        o->GetTransform().SetPosition(at);
        w.tw().Frame();
    }
    HUD& Hud() { return w.Hud(); }
    DropManager& Drops() { return *DropManager::Instance(); }

    // Declared before `w`, so it is built before the world and destroyed after it, and log lines
    // from the world's setup and teardown fall within its life.
    std::unique_ptr<engine::LogCapture> quiet;
    CombatWorld w;
};

std::vector<WeaponItem*> LiveWeaponItems(engine::World& world) { return world.FindObjectsOfType<WeaponItem>(); }

TEST(Pickups, AWeaponOffersItselfToThePlayerInItsTriggerAndTheButtonKeepsTheLastOneShown) {
    PickupStage s;
    SceneObject* player = s.Player();
    SceneObject* bot = s.Walker("Enemy");
    WeaponItem* rifle = s.Make("AK74Pickup", {0, 0, 0}, 40)->GetComponent<WeaponItem>();
    WeaponItem* rocket = s.Make("RPGPickup", {6, 0, 0})->GetComponent<WeaponItem>();
    ASSERT_TRUE(rifle && rocket);
    // Gives both weapons their first frame while the player and the bot are still far away, so the
    // offers below come from the moves alone.
    s.w.tw().Frame();
    HUD& hud = s.Hud();

    s.MoveTo(bot, {0.5f, 0, 0});
    EXPECT_FALSE(hud.PickWeaponShown()) << "a bot is offered nothing";
    // The weapon remembers the player who may take it, and a bot in the trigger does not fill that
    // place.
    EXPECT_EQ(rifle->_player.Get(), nullptr);

    s.MoveTo(player, {-0.8f, 0, 0.3f});
    EXPECT_TRUE(hud.PickWeaponShown());
    EXPECT_EQ(hud.PickWeaponScale(), 1);
    EXPECT_EQ(hud.CachedWeapon(), rifle);
    EXPECT_EQ(hud._weaponImg->Sprite(), "weapon/AK74/Green") << "the button shows the weapon's picture";
    EXPECT_EQ(rifle->_player.Get(), player);

    s.MoveTo(player, kAway);
    EXPECT_FALSE(hud.PickWeaponShown());
    EXPECT_EQ(hud.CachedWeapon(), rifle) << "the button keeps the weapon it showed last";

    // A weapon a bot has reserved still offers itself.
    rocket->SetPicked(bot->Ref());
    s.MoveTo(player, {6.5f, 0, 0});
    EXPECT_TRUE(hud.PickWeaponShown());
    EXPECT_EQ(hud.CachedWeapon(), rocket);
    EXPECT_EQ(hud._weaponImg->Sprite(), "weapon/RPG/Yellow");
    // The offer leaves the reservation as it was: the weapon still counts as picked and still
    // names the bot as its owner.
    EXPECT_TRUE(rocket->Picked);
    EXPECT_EQ(rocket->Owner.Get(), bot);
}

TEST(Pickups, TheButtonHandsThatVeryWeaponToThePlayerAndTheGroundKeepsTheEffects) {
    PickupStage s;
    SceneObject* player = s.Player();
    SceneObject* gun = s.Make("AK74Pickup", {3, 0, 2}, 90);
    WeaponItem* item = gun->GetComponent<WeaponItem>();
    WeaponController* weapon = gun->GetComponent<WeaponController>();
    ASSERT_TRUE(item && weapon);
    // Registered by hand, since a weapon made directly is not dropped by anything; its removal
    // from the list is checked after the click.
    s.Drops().AddGun(gun->Ref());
    s.w.tw().Frame();
    // Landed and holding its pistol: the landing's own mount would take the hand later.
    // The landing wants ground under the feet.
    s.w.Box({0, -0.5f, 0}, {100, 1, 100});
    CharacterController3d* controller = player->GetComponent<CharacterController3d>();
    ASSERT_TRUE(s.w.Until([&] { return controller->Landed(); }, 5));
    // Landed() turns true before the pistol is mounted. Without this wait that mount could finish
    // after the click and replace the rifle in the hand.
    s.w.tw().Seconds(0.9f);
    ASSERT_NE(gun->GetTransform().LocalScale(), Vec3(1)) << "the ground look is the bigger one";
    PickingFx* glow = item->PickingFx.Get();
    SceneObject* pickFx = item->PickVFX.Get();
    SceneObject* copy = item->AnimatedWeap.Get();
    ASSERT_TRUE(glow && pickFx && copy);
    ASSERT_FALSE(glow->Emissioners.empty());
    const Vec3 lying = gun->GetTransform().Position();
    const Vec3 pickFxAt = pickFx->GetTransform().Position();
    // Taken before the click because the glow loses its parent there. It keeps these local
    // numbers, which then count as world coordinates, so it ends up near the origin and not at the
    // weapon.
    const Vec3 glowLocal = glow->GetTransform().LocalPosition();

    s.MoveTo(player, {3.5f, 0, 2});
    ASSERT_EQ(s.Hud().CachedWeapon(), item);
    // The checks from here to the next wait run without a frame in between, so they show what the
    // click does at once.
    s.Hud().PickWeaponClicked();

    // The holder is set by the click itself, while the player's CurrentWeapon follows only when
    // the weapon reaches the hand.
    EXPECT_EQ(weapon->Holder(), controller);
    EXPECT_TRUE(item->Picked);
    EXPECT_FALSE(item->Enabled());
    EXPECT_FALSE(item->Col.Get()->Enabled());
    EXPECT_TRUE(s.Drops().Guns.empty());
    EXPECT_EQ(gun->GetTransform().LocalScale(), Vec3(1));
    EXPECT_EQ(s.Hud().PickWeaponScale(), 0) << "the button shrinks away";
    // Switching the trigger off ends its touch, which tells the button the player left.
    EXPECT_FALSE(s.Hud().PickWeaponShown());
    EXPECT_EQ(s.Hud().CachedWeapon(), item);
    // The pick effect stays where the weapon lay; the glow is out, off the weapon.
    EXPECT_TRUE(pickFx->ActiveSelf());
    EXPECT_EQ(pickFx->GetTransform().Parent(), nullptr);
    EXPECT_LT(glm::length(pickFx->GetTransform().Position() - pickFxAt), 1e-4f);
    EXPECT_EQ(glow->GetTransform().Parent(), nullptr);
    EXPECT_LT(glm::length(glow->GetTransform().Position() - glowLocal), 1e-4f)
        << "its local pose became its world pose";
    for (const auto& ps : glow->Emissioners) EXPECT_FALSE(ps.Get()->emissionEnabled);
    EXPECT_FALSE(glow->Spriter.Get()->ActiveSelf());
    EXPECT_LT(glm::length(gun->GetTransform().Position() - lying), 1e-4f) << "mounting is the controller's";
    // The display copy flies to the player's camera and shrinks away there; the
    // weapon itself is in hand 0.8 s after the click.
    EXPECT_TRUE(copy->ActiveSelf());
    EXPECT_EQ(copy->GetTransform().Parent(), controller->CamController.Get()->CameraTransform());
    // Just past the 0.8 s mark, to allow for frame steps.
    s.w.tw().Seconds(0.85f);
    EXPECT_EQ(controller->CurrentWeapon.Get(), weapon);
    EXPECT_EQ(controller->Anim.Get()->Controller(), "rifle");
    EXPECT_TRUE(weapon->GetTransform().IsChildOf(controller->WeaponSocket.Get()->GetTransform()));
    // About 1.55 s after the click in total, by which time the display copy has shrunk to nothing.
    s.w.tw().Seconds(0.7f);
    EXPECT_LT(copy->GetTransform().LocalScale().x, 1e-4f);

    // Back where it lay: the weapon offers itself no more.
    s.MoveTo(player, kAway);
    // The trigger collider was switched off by the pick, so entering the same place again reports
    // nothing.
    s.MoveTo(player, {3.5f, 0, 2});
    EXPECT_FALSE(s.Hud().PickWeaponShown());
}

TEST(Pickups, EquipRefusesWithoutAPlayerWhoCameForIt) {
    PickupStage s;
    SceneObject* gun = s.Make("AK74Pickup", {0, 0, 0});
    s.Drops().AddGun(gun->Ref());
    s.w.tw().Frame();
    // Begun after the setup frame, so that the error found below comes from Equip.
    engine::LogCapture log;
    // Without an argument Equip serves the player remembered by the trigger. Nobody has entered it
    // here, so it has to refuse before it changes the list, the scale or its own enabled state.
    gun->GetComponent<WeaponItem>()->Equip();
    EXPECT_TRUE(log.Contains("no player has come to take it", engine::LogLevel::Error));
    EXPECT_TRUE(gun->GetComponent<WeaponItem>()->Enabled());
    EXPECT_EQ(s.Drops().Guns.size(), 1u);
    EXPECT_NE(gun->GetTransform().LocalScale(), Vec3(1)) << "nothing was half done";
}

TEST(Pickups, ABotTakesAWeaponItReservedAndTheListIsLeftToTheBot) {
    PickupStage s;
    CharacterParameters* botVitals = s.w.Spawn("BotRunner", {-4, 0, 0});
    AIModule::EnemyController* bot = botVitals->Object().GetComponent<AIModule::EnemyController>();
    SceneObject* gun = s.Make("LaserPistolPickup", {-3, 0, 0});
    WeaponItem* item = gun->GetComponent<WeaponItem>();
    s.Drops().AddGun(gun->Ref());
    s.w.tw().Frame();
    item->SetPicked(bot->Object().Ref());
    // The weapon leaves the list through this call, ahead of Equip, so the empty list checked
    // below does not show that Equip clears it.
    s.Drops().GunPicked(gun->Ref());
    item->Equip(*bot);
    WeaponController* weapon = gun->GetComponent<WeaponController>();
    // A bot holds the weapon as its current one at once, where the player's is set after the
    // copy's flight. Only the parenting to the socket is given time below.
    EXPECT_EQ(bot->CurrentWeapon.Get(), weapon);
    EXPECT_EQ(weapon->Holder(), bot);
    EXPECT_FALSE(item->Enabled());
    EXPECT_FALSE(item->Col.Get()->Enabled());
    EXPECT_FALSE(item->AnimatedWeap.Get()->ActiveSelf()) << "no display copy for a bot";
    EXPECT_EQ(item->AnimatedWeap.Get()->GetTransform().Parent(), nullptr);
    EXPECT_TRUE(item->PickVFX.Get()->ActiveSelf());
    EXPECT_FALSE(item->PickingFx.Get()->Spriter.Get()->ActiveSelf());
    EXPECT_TRUE(s.Drops().Guns.empty());
    EXPECT_EQ(gun->GetTransform().LocalScale(), Vec3(1));
    s.w.tw().Seconds(0.5f);
    EXPECT_EQ(gun->GetTransform().Parent(), &bot->WeaponSocket.Get()->GetTransform());
}

TEST(Pickups, ALootBoxOpenedFromTheButtonDropsOneWeaponAUnitAboveItAndOffersNoMore) {
    PickupStage s;
    SceneObject* player = s.Player();
    SceneObject* boxObject = s.Make("LootBox", {8, 0.06f, 4}, 30);
    BoxController* box = boxObject->GetComponent<BoxController>();
    ASSERT_NE(box, nullptr);
    s.w.tw().Frame();
    // Counted over the whole world and not just the list, so that a second weapon spawned but
    // never registered would be noticed too.
    const std::size_t weaponsBefore = LiveWeaponItems(s.w.world()).size();

    s.MoveTo(player, {9.2f, 0, 4});
    ASSERT_TRUE(s.Hud().OpenBoxShown());
    EXPECT_EQ(s.Hud().CachedBox(), box);
    // No frame runs between this click and the checks on the box, so the weapon is measured where
    // it was spawned, before anything could move it.
    s.Hud().PickBoxClicked();
    EXPECT_TRUE(box->Opened);
    EXPECT_FALSE(s.Hud().OpenBoxShown());
    EXPECT_EQ(s.Hud().CachedBox(), box);
    ASSERT_EQ(s.Drops().Guns.size(), 1u);
    const auto weapons = LiveWeaponItems(s.w.world());
    EXPECT_EQ(weapons.size(), weaponsBefore + 1) << "exactly one weapon";
    SceneObject* dropped = s.Drops().Guns[0].Get();
    ASSERT_NE(dropped, nullptr);
    EXPECT_NE(dropped->GetComponent<WeaponItem>(), nullptr);
    // The box stands at height 0.06 and the weapon comes out one unit higher, at 1.06, facing the
    // way the box faces.
    EXPECT_LT(glm::length(dropped->GetTransform().Position() - Vec3(8, 1.06f, 4)), 1e-4f);
    EXPECT_LT(glm::length(dropped->GetTransform().Forward() - boxObject->GetTransform().Forward()), 1e-4f);
    EXPECT_FALSE(box->ClosedPart.Get()->ActiveSelf());
    EXPECT_TRUE(box->OpenPart.Get()->ActiveSelf());
    // Open effects are whole objects switched on. The idle ones are put out by stopping emission
    // in their particle systems, which are searched with inactive children included.
    for (const ObjectRef& fx : box->OpenVFX) EXPECT_TRUE(fx.Get()->ActiveSelf());
    for (const ObjectRef& idle : box->IdleVFXs)
        for (auto* ps : idle.Get()->GetComponentsInChildren<engine::ParticleSystem>(true))
            EXPECT_FALSE(ps->emissionEnabled);

    // Out and back in: an open box offers nothing.
    s.MoveTo(player, kAway);
    s.MoveTo(player, {9.2f, 0, 4});
    EXPECT_FALSE(s.Hud().OpenBoxShown());
    // Opening it again is not refused: another weapon comes out.
    box->OpenClicked(false);
    // OpenClicked itself has no guard on Opened; what keeps the player from a second weapon is
    // that an open box no longer shows the button.
    EXPECT_EQ(s.Drops().Guns.size(), 2u);
}

TEST(Pickups, ABotWalkingIntoAClosedBoxSetsNothingOff) {
    for (const char* kind : {"LootBox", "HealingBox"}) {
        SCOPED_TRACE(kind);
        PickupStage s;
        SceneObject* box = s.Make(kind, {0, 0.06f, 0});
        SceneObject* bot = s.Walker("Enemy");
        // Filled for the loot box as well, simply so that the same size check serves both kinds.
        s.Drops().Healings = {box->Ref()};
        s.w.tw().Frame();
        s.MoveTo(bot, {0.3f, 0, 0});
        // One more frame, so that a reaction coming a frame late would still be caught.
        s.w.tw().Frame();
        EXPECT_FALSE(s.Hud().OpenBoxShown());
        // Each template carries one of the two controllers, so one of these branches runs for each
        // kind.
        if (auto* loot = box->GetComponent<BoxController>()) {
            EXPECT_FALSE(loot->Opened);
        }
        if (auto* heal = box->GetComponent<HealthBoxController>()) {
            EXPECT_FALSE(heal->Opened);
        }
        EXPECT_EQ(s.Drops().Healings.size(), 1u);
        EXPECT_TRUE(s.Drops().Guns.empty());
    }
}

TEST(Pickups, AHealingBoxHealsThePlayerByItsValueCappedByTheVitalsAndOnlyOnce) {
    struct Row {
        const char* name;
        int baseHealth;
        float health, healed;
    };
    // The base health is the cap: 20 + 150 = 170 is cut to 100, while 100 + 150 = 250 fits under
    // 500 and is kept whole.
    const Row rows[] = {
        {"capped at the base", 100, 20, 100},
        {"the whole 150", 500, 100, 250},
        {"already full", 100, 100, 100},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PickupStage s;
        SceneObject* player = s.Player();
        SceneObject* boxObject = s.Make("HealingBox", {0, 0.06f, 5});
        HealthBoxController* box = boxObject->GetComponent<HealthBoxController>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->HealingValue, 150);
        s.Drops().Healings = {boxObject->Ref()};
        s.w.tw().Frame();
        CharacterParameters* vitals = player->GetComponent<CharacterParameters>();
        vitals->BaseHealth = r.baseHealth;
        vitals->CurrentHealth = r.health;

        s.MoveTo(player, {0.5f, 0, 5});
        // Healed within the one frame of the move, with no button in between.
        EXPECT_EQ(vitals->CurrentHealth, r.healed);
        EXPECT_TRUE(box->Opened);
        // Opening takes the box off the list, so it is no longer on offer as a healing place.
        EXPECT_TRUE(s.Drops().Healings.empty());
        for (const ObjectRef& fx : box->OpenVFX) EXPECT_TRUE(fx.Get()->ActiveSelf());
        // Hurt again, out and back in: nothing more.
        vitals->CurrentHealth = 10;
        s.MoveTo(player, kAway);
        s.MoveTo(player, {0.5f, 0, 5});
        // A second healing would show clearly here, since 10 is far below the cap in every row.
        EXPECT_EQ(vitals->CurrentHealth, 10);
        // It shrinks away over 2 s where it stands.
        engine::Transform& visual = box->VisualBox.Get()->GetTransform();
        // Only the few frames of the moves have passed since it opened, so most of the 2 s shrink
        // is still ahead.
        EXPECT_GT(visual.LocalScale().x, 0.2f);
        s.w.tw().Seconds(2.1f);
        EXPECT_NEAR(visual.LocalScale().x, 0, 1e-4f);
        // Only the visual part shrinks; the box object itself stays active.
        EXPECT_TRUE(boxObject->ActiveSelf());
    }
}

TEST(Pickups, AHealingBoxOpenedWithoutThePlayersVitalsHealsNobody) {
    PickupStage s;
    SceneObject* player = s.Player();
    // The tag alone gets the walker past the player check, so this reaches the case where the
    // vitals are looked up and not found.
    SceneObject* stranger = s.Walker("Player");  // tagged, but no vitals
    HealthBoxController* first = s.Make("HealingBox", {0, 0.06f, 0})->GetComponent<HealthBoxController>();
    HealthBoxController* second = s.Make("HealingBox", {10, 0.06f, 0})->GetComponent<HealthBoxController>();
    s.Drops().Healings = {first->Object().Ref(), second->Object().Ref()};
    s.w.tw().Frame();
    CharacterParameters* vitals = player->GetComponent<CharacterParameters>();
    // Low enough that 150 points from either box would show.
    vitals->CurrentHealth = 30;

    s.MoveTo(stranger, {0.3f, 0, 0});
    EXPECT_FALSE(first->Opened) << "no vitals: neither healed nor opened";
    // A bot's behaviour opens it directly: open, off the list, and nobody healed.
    second->OpenClicked(false);
    EXPECT_TRUE(second->Opened);
    // The box opened by the bot's call has left the list, while the one that refused the stranger
    // is still on it.
    EXPECT_EQ(s.Drops().Healings, std::vector<ObjectRef>{first->Object().Ref()});
    EXPECT_EQ(vitals->CurrentHealth, 30);
}

TEST(Pickups, MoneyPaysThePlayerIsLostToABotAndLiesOnForAnyoneElse) {
    struct Row {
        const char* tag;
        int paid;
        bool taken;
    };
    const Row rows[] = {{"Player", 25, true}, {"Enemy", 0, true}, {"Untagged", 0, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tag);
        PickupStage s;
        SceneObject* money = s.w.tw().Create("Money");
        // Kept because the money may be destroyed by the pick: the reference then gives null,
        // while the plain pointer would dangle.
        const ObjectRef moneyRef = money->Ref();
        money->GetTransform().SetPosition({2, 0, 2});
        auto* item = money->AddComponent<MoneyDropItem>();
        item->MoneyCount = 25;
        money->AddComponent<engine::SphereCollider>()->SetTrigger(true);
        SceneObject* fx = s.w.tw().Create("Sparkle", &money->GetTransform());
        const ObjectRef fxRef = fx->Ref();
        // Starts switched off, so that finding it active later shows that the pick turned it on.
        fx->SetActive(false);
        item->MoneyPickVFX = fx->Ref();
        SceneObject* who = s.Walker(r.tag);
        // The payment is measured as a difference, so the test does not depend on what the manager
        // held before.
        const int before = GameManager::Instance()->Money;
        s.MoveTo(who, {2.3f, 0, 2});
        s.w.tw().Frame();
        EXPECT_EQ(GameManager::Instance()->Money - before, r.paid);
        // One comparison covers both outcomes: gone when taken, still there when an untagged
        // walker stands in it.
        EXPECT_EQ(moneyRef.Get() == nullptr, r.taken);
        if (r.taken) {
            // The effect began as a child of the money and would be destroyed with it unless moved
            // to the taker first. The assertion also guards the use of `fx` below.
            ASSERT_NE(fxRef.Get(), nullptr) << "the effect goes with the taker";
            EXPECT_EQ(fx->GetTransform().Parent(), &who->GetTransform());
            EXPECT_TRUE(fx->ActiveSelf());
        }
    }
}

TEST(Pickups, MoneyTwoStepIntoAtOnceIsTakenOnce) {
    PickupStage s;
    SceneObject* money = s.w.tw().Create("Money");
    const ObjectRef moneyRef = money->Ref();
    auto* item = money->AddComponent<MoneyDropItem>();
    item->MoneyCount = 10;
    money->AddComponent<engine::SphereCollider>()->SetTrigger(true);
    // Both capsules already overlap the trigger in the first physics step, 0.2 to either side, so
    // two entries are reported for the same money. It must pay 10 and not 20.
    SceneObject* a = s.Walker("Player", {0.2f, 0, 0});
    SceneObject* b = s.Walker("Player", {-0.2f, 0, 0});
    s.w.tw().Frame();
    EXPECT_EQ(GameManager::Instance()->Money, 10);
    EXPECT_EQ(moneyRef.Get(), nullptr);
    (void)a, (void)b;
}

TEST(Pickups, ACharactersMoneyShowsWhereItDiesAndThePlayerWalkingInCollectsIt) {
    PickupStage s;
    CharacterParameters* victim = s.w.Spawn("BotRunner", {12, 0, 12});
    SceneObject* player = s.Player();
    s.w.tw().Frames(2);
    // The coin the vitals show and shake; the pickup round it keeps its size, so its
    // trigger is not rebuilt every frame of the shake.
    SceneObject* coin = victim->Money.Get();
    ASSERT_NE(coin, nullptr);
    // The vitals point at the coin, but the pickup with the trigger and the amount sits on an
    // object above it, hence the search through the parents.
    const auto* item = coin->GetComponentInParent<MoneyDropItem>();
    ASSERT_NE(item, nullptr);
    ASSERT_GT(item->MoneyCount, 0);
    // Read from the template's item, so the test holds for any positive amount.
    const int count = item->MoneyCount;
    SceneObject* pickup = &item->Object();
    EXPECT_FALSE(coin->ActiveInHierarchy());
    // Far more than the bot's health, so that this one hit kills it.
    victim->MakeDamage(1000, victim->GetTransform().Position(), nullptr);
    s.w.tw().Seconds(1.2f);
    ASSERT_TRUE(coin->ActiveInHierarchy());
    // The shake scales the coin alone; the pickup stays at 1 and at the coin's place, so the
    // player can walk into what is seen.
    EXPECT_EQ(pickup->GetTransform().LocalScale(), Vec3(1));
    EXPECT_LT(glm::length(pickup->GetTransform().Position() - coin->GetTransform().Position()), 1e-4f);
    const int before = GameManager::Instance()->Money;
    s.MoveTo(player, victim->GetTransform().Position() + Vec3(0.6f, 0, 0));
    s.w.tw().Frame();
    EXPECT_EQ(GameManager::Instance()->Money - before, count);
    // The coin went with the pickup, so the victim's reference to it now gives null.
    EXPECT_EQ(victim->Money.Get(), nullptr);
}

TEST(Pickups, ADropItemPickedByABotLogsLeavesTheListAndGoes) {
    PickupStage s;
    CharacterParameters* bot = s.w.Spawn("BotRunner", {-4, 0, 0});
    SceneObject* thing = s.w.tw().Create("Crate");
    const ObjectRef thingRef = thing->Ref();
    DropItem* item = thing->AddComponent<DropItem>();
    SceneObject* other = s.w.tw().Create("Other");
    // Two entries, so that the check below can tell removing this one from clearing the list.
    s.Drops().Drops = {thing->Ref(), other->Ref()};
    engine::LogCapture log;
    item->Pick(*bot->Object().GetComponent<AIModule::EnemyController>());
    EXPECT_TRUE(item->Picked);
    // The text is matched letter by letter, odd capital included, and ends in the object's name; a
    // change to the log line has to be made here as well.
    EXPECT_TRUE(log.Contains("PIcked object:Crate"));
    EXPECT_EQ(s.Drops().Drops, std::vector<ObjectRef>{other->Ref()});
    // Picked, the log line and the list change at once; the object itself is checked for removal
    // only after a frame.
    s.w.tw().Frame();
    EXPECT_EQ(thingRef.Get(), nullptr);
}

TEST(Pickups, WeaponsOfOneTemplateTakeNameSuffixesFromOneTo9999DrawnApart) {
    PickupStage s;
    std::vector<WeaponItem*> items;
    // Three units apart in a row, so the copies do not lie on top of each other.
    for (int i = 0; i < 200; ++i) items.push_back(s.Make("RPGPickup", {i * 3.0f, 0, 40})->GetComponent<WeaponItem>());
    s.w.tw().Frame();
    std::set<int> suffixes;
    for (WeaponItem* item : items) {
        const std::string name = item->Object().Name();
        // The template's name has to stand at the very start; what follows it is taken as the
        // suffix.
        ASSERT_EQ(name.rfind("RPGPickup", 0), 0u) << name;
        const std::string digits = name.substr(std::string("RPGPickup").size());
        ASSERT_FALSE(digits.empty());
        // Checked before stoi, which would throw on text that does not begin with a number and
        // would silently drop letters after one.
        ASSERT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << name;
        const int n = std::stoi(digits);
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 9999);
        suffixes.insert(n);
    }
    // Drawing 200 times from 9999 numbers gives about 200 * 199 / 2 / 9999, or two, repeated pairs
    // on average, so some 198 different suffixes are usual. The bound of 150 allows for chance
    // repeats but fails if copies share a number.
    EXPECT_GT(suffixes.size(), 150u) << "suffixes are drawn for each copy";
}

}  // namespace
