// The bots' looting: trading the landing pistol for a gun on the ground, and going to
// loot and healing boxes to open them. A bot with a body, an agent and a brain on a
// strip of ground with a navigation mesh; the guns and boxes are the game's templates.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "engine/core/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavigationService.h"
#include "engine/physics/Collider.h"
#include "game/ai/AIController.h"
#include "game/ai/CollectDropLogic.h"
#include "game/ai/EnemyController.h"
#include "game/ai/IdleLogic.h"
#include "game/ai/LookForGunLogic.h"
#include "game/core/CharacterParameters.h"
#include "game/core/CharactersManager.h"
#include "game/items/BoxController.h"
#include "game/items/DropManager.h"
#include "game/items/HealthBoxController.h"
#include "game/items/WeaponItem.h"
#include "game/weapons/WeaponController.h"
#include "tests/game/BotTableSupport.h"
#include "tests/support/TestWorld.h"

namespace ai_tests {
namespace {

using AIModule::AIController;
using AIModule::CollectDropLogic;
using AIModule::CollectHealingBoxLogic;
using AIModule::EnemyController;
using AIModule::EnemyLogic;
using AIModule::EnemyLogicStep;
using AIModule::LookDropStates;
using AIModule::LookForGunLogic;
using AIModule::LookGunStates;
using engine::Vec3;

// A landed bot at the origin of a 120 m strip, holding the landing pistol, its brain
// running `table`; a drop manager that generates nothing (the test lays things out).
class Looter {
public:
    explicit Looter(std::vector<EnemyLogicStep> table, std::uint64_t seed = 5, bool armed = true)
        : _tw({.seed = seed}) {
        auto* ground = _tw.Create("Ground");
        ground->GetTransform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<engine::BoxCollider>()->SetSize({120, 1, 16});
        _tw->GetService<engine::NavigationService>()->Build({ground}, "loot-ground");
        auto* managers = _tw.Create("Managers");
        roster = managers->AddComponent<CharactersManager>();
        roster->NeedGenerate = false;
        roster->Logics = std::move(table);
        drops = managers->AddComponent<DropManager>();
        drops->NeedGenerate = false;
        ec = MakeBot("Bot", {0, 0, 0}, armed);
        Settle();
    }

    EnemyController* MakeBot(const char* name, const Vec3& at, bool armed) {
        auto* bot = _tw.Create(name);
        bot->GetTransform().SetPosition(at);
        auto* agent = bot->AddComponent<engine::NavMeshAgent>();
        auto* body = bot->AddComponent<EnemyController>();
        body->Agent = engine::Handle<engine::NavMeshAgent>(agent);
        bot->AddComponent<AIController>();
        if (armed) {
            auto* pistol = _tw.Create(std::string(name) + "Pistol")->AddComponent<WeaponController>();
            pistol->Weap = WeaponName::Glock;
            body->DefaultWeapon = engine::Handle<WeaponController>(pistol);
        }
        bots.push_back(body);
        return body;
    }
    // Until every bot has landed and its brain has chosen once.
    void Settle() {
        for (int i = 0; i < 600; ++i) {
            bool all = true;
            for (EnemyController* b : bots) all &= b->Active() && b->Ai.Get() && b->Ai.Get()->SelectionsMade() > 0;
            if (all) return;
            _tw.Frame();
        }
        FAIL() << "the bots never started";
    }

    WeaponItem* LayGun(const Vec3& at, const char* tmpl = "AK74Pickup") {
        engine::SceneObject* o = _tw->Instantiate(tmpl, at, engine::IdentityQuat());
        drops->Guns.push_back(o->Ref());
        return o->GetComponent<WeaponItem>();
    }
    BoxController* PlaceLootBox(const Vec3& at, bool handPlaced = true) {
        engine::SceneObject* o = _tw->Instantiate("LootBox", at, engine::IdentityQuat());
        (handPlaced ? drops->Drops : drops->DropBoxes).push_back(o->Ref());
        return o->GetComponent<BoxController>();
    }
    HealthBoxController* PlaceHealingBox(const Vec3& at, bool handPlaced = true) {
        engine::SceneObject* o = _tw->Instantiate("HealingBox", at, engine::IdentityQuat());
        (handPlaced ? drops->Healings : drops->HealingBoxes).push_back(o->Ref());
        return o->GetComponent<HealthBoxController>();
    }

    AIController& Brain(EnemyController* b = nullptr) { return *(b ? b : ec)->Ai.Get(); }
    template <class L>
    L* Current(EnemyController* b = nullptr) {
        return dynamic_cast<L*>(Brain(b).CurrentLogic());
    }
    // Frames until `done` holds, at most `seconds` of game time.
    template <class F>
    bool Until(F done, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            if (done()) return true;
            _tw.Frame();
        }
        return done();
    }
    testing_support::TestWorld& tw() { return _tw; }

    CharactersManager* roster = nullptr;
    DropManager* drops = nullptr;
    EnemyController* ec = nullptr;
    std::vector<EnemyController*> bots;

private:
    testing_support::TestWorld _tw;
};

std::vector<EnemyLogicStep> GunTable() {
    return {Step(EnemyLogic::LookForGun, 90, 15), Step(EnemyLogic::Idle, 0, -1)};
}

bool Holds(const EnemyController& b, const WeaponItem* item) {
    return item && b.CurrentWeapon.Get() == item->Object().GetComponent<WeaponController>();
}

TEST(LookForGunLogic, PrefersWeaponsWithinTenThenFortyThenAnywhere) {
    struct Row {
        const char* what;
        std::vector<float> at;       // x of each weapon on the strip
        std::set<std::size_t> may;   // indices that may be chosen
    };
    const Row rows[] = {
        {"one within 10 beats every farther one", {25, 6, 35, -30}, {1}},
        {"none within 10: any within 40", {25, 50, -35}, {0, 2}},
        {"none within 40: any on the map", {45, -55}, {0, 1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::set<std::size_t> chosen;
        for (std::uint64_t seed : {1, 2, 3, 4, 5, 6}) {
            Looter l({Step(EnemyLogic::Idle, 0, -1)}, seed);
            std::vector<WeaponItem*> guns;
            for (float x : r.at) guns.push_back(l.LayGun({x, 0, 0}));
            LookForGunLogic logic;
            logic.InitLogic(*l.ec);
            auto it = std::find_if(guns.begin(), guns.end(),
                                   [&](WeaponItem* g) { return logic._selectedWeapon.Get() == &g->Object(); });
            ASSERT_NE(it, guns.end());
            chosen.insert(static_cast<std::size_t>(it - guns.begin()));
            EXPECT_EQ(logic._state, LookGunStates::GoingToGun);
            logic.EndLogic();
        }
        EXPECT_TRUE(std::includes(r.may.begin(), r.may.end(), chosen.begin(), chosen.end()));
        if (r.may.size() > 1) {
            EXPECT_GT(chosen.size(), 1u) << "drawn among the candidates";
        }
    }
}

TEST(LookForGunLogic, WalksToTheGunClaimsItWithinReachAndEquipsIt) {
    Looter l(GunTable());
    WeaponItem* gun = l.LayGun({12, 0, 0});
    // The brain chose the gun behaviour (the bot holds the pistol) the next time it looked.
    ASSERT_TRUE(l.Until([&] { return l.Current<LookForGunLogic>() != nullptr; }, 20));
    float claimedAt = -1;
    ASSERT_TRUE(l.Until([&] {
        if (claimedAt < 0 && gun->Picked) {
            const Vec3 d = gun->GetTransform().Position() - l.ec->GetTransform().Position();
            claimedAt = d.x * d.x + d.z * d.z;
        }
        return Holds(*l.ec, gun);
    }, 20));
    EXPECT_GE(claimedAt, 0.0f);
    EXPECT_LT(claimedAt, 7.0f) << "claimed only within reach";
    EXPECT_GT(claimedAt, 4.0f) << "claimed as soon as within reach";
    EXPECT_EQ(gun->Owner.Get(), &l.ec->Object());
    EXPECT_TRUE(l.drops->Guns.empty()) << "off the ground's list";
    EXPECT_FALSE(gun->Enabled());
    l.tw().Frames(2);
    EXPECT_EQ(l.Current<LookForGunLogic>(), nullptr) << "handed back once armed";
    EXPECT_FALSE(LookForGunLogic::CanGetThisLogic(*l.ec)) << "a rifle in hand: never again";
}

TEST(LookForGunLogic, ChoosesAgainWhenTheGunIsTakenOrGoes) {
    struct Row {
        const char* what;
        void (*take)(Looter&, WeaponItem& gun);
    };
    const Row rows[] = {
        {"another bot claims it",
         [](Looter& l, WeaponItem& g) {
             g.SetPicked(l.tw().Create("Other")->Ref());
             l.drops->GunPicked(g.Object().Ref());
         }},
        {"the player takes it",
         [](Looter& l, WeaponItem& g) {
             g.Picked = true;
             l.drops->GunPicked(g.Object().Ref());
         }},
        {"it is destroyed", [](Looter& l, WeaponItem& g) { l.tw()->Destroy(&g.Object()); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Looter l({Step(EnemyLogic::Idle, 0, -1)});
        WeaponItem* near = l.LayGun({8, 0, 0});
        WeaponItem* far = l.LayGun({-30, 0, 0});
        LookForGunLogic logic;
        logic.InitLogic(*l.ec);
        ASSERT_EQ(logic._selectedWeapon.Get(), &near->Object());
        r.take(l, *near);
        l.tw().Frame();
        logic.TickLogic(1.0f / 60);
        EXPECT_EQ(logic._selectedWeapon.Get(), &far->Object()) << "the next tick goes for the other";
        EXPECT_EQ(logic._state, LookGunStates::GoingToGun);
        logic.EndLogic();
    }
}

// Both reach the gun in one frame: the first to tick claims it, the second sees it
// claimed at once and goes for another; only one of them ends up holding it.
TEST(LookForGunLogic, TwoBotsReachingOneGunInOneFrame) {
    Looter l({Step(EnemyLogic::Idle, 0, -1)});
    EnemyController* other = l.MakeBot("Bot2", {0, 0, 1}, true);
    l.Settle();
    WeaponItem* gun = l.LayGun({1, 0, 0.5f});
    WeaponItem* spare = l.LayGun({-40, 0, 0});
    LookForGunLogic a, b;
    a.InitLogic(*l.ec);
    b.InitLogic(*other);
    ASSERT_EQ(a._selectedWeapon.Get(), &gun->Object());
    ASSERT_EQ(b._selectedWeapon.Get(), &gun->Object());
    a.TickLogic(1.0f / 60);
    b.TickLogic(1.0f / 60);
    EXPECT_EQ(a._state, LookGunStates::SmallPause);
    EXPECT_EQ(b._selectedWeapon.Get(), &spare->Object());
    EXPECT_EQ(gun->Owner.Get(), &l.ec->Object());
    for (int i = 0; i < 60; ++i) {
        l.tw().Frame();
        a.TickLogic(1.0f / 60);
        b.TickLogic(1.0f / 60);
    }
    EXPECT_TRUE(Holds(*l.ec, gun));
    EXPECT_FALSE(Holds(*other, gun));
    a.EndLogic();
    b.EndLogic();
}

TEST(LookForGunLogic, ReplacedDuringThePauseTheGunStaysClaimedAndUnequipped) {
    Looter l({Step(EnemyLogic::Idle, 0, -1)});
    WeaponItem* gun = l.LayGun({1, 0, 0});
    LookForGunLogic logic;
    logic.InitLogic(*l.ec);
    logic.TickLogic(1.0f / 60);
    ASSERT_EQ(logic._state, LookGunStates::SmallPause);
    logic.EndLogic();
    l.tw().Frames(60);
    EXPECT_TRUE(gun->Picked);
    EXPECT_EQ(gun->Owner.Get(), &l.ec->Object());
    EXPECT_TRUE(l.drops->Guns.empty());
    EXPECT_EQ(l.ec->CurrentWeapon.Get()->Weap, WeaponName::Glock);
}

// With no gun left anywhere the behaviour hands back from its own start, and the table
// offers it again: the brain's bound ends the chain in plain idling, and the periodic
// timer tries again later, no deeper.
TEST(LookForGunLogic, NoGunAnywhereIsBoundedByTheBrain) {
    engine::LogCapture log;
    Looter l(GunTable());
    EXPECT_NE(dynamic_cast<AIModule::IdleLogic*>(l.Brain().CurrentLogic()), nullptr);
    EXPECT_FALSE(l.Brain().SelectedLogic.has_value()) << "the bound's idle, with no record";
    const int before = l.Brain().SelectionsMade();
    l.tw().Seconds(10);
    const int installs = l.Brain().SelectionsMade() - before;
    EXPECT_GT(installs, 0) << "the timer tries again";
    EXPECT_EQ(installs % (AIController::kMaxSelectionDepth + 1), 0) << "each try ends at the bound";
    // A gun appears: the next try takes it.
    WeaponItem* gun = l.LayGun({5, 0, 0});
    EXPECT_TRUE(l.Until([&] { return Holds(*l.ec, gun); }, 10));
}

// A gun lying where the bot cannot get near it (off the ground's edge, here) is given
// up after the bot has stood as near as it gets for a while, for another one.
TEST(LookForGunLogic, AGunItCannotGetNearIsGivenUpForAnother) {
    Looter l({Step(EnemyLogic::Idle, 0, -1)});
    WeaponItem* walledIn = l.LayGun({6, 0, 14});  // 6 m beyond the strip's side
    WeaponItem* other = l.LayGun({-45, 0, 0});    // the only other: beyond 40 m
    LookForGunLogic logic;
    logic.InitLogic(*l.ec);
    ASSERT_EQ(logic._selectedWeapon.Get(), &walledIn->Object());
    bool switched = false;
    for (int i = 0; i < 60 * 10 && !switched; ++i) {
        l.tw().Frame();
        logic.TickLogic(1.0f / 60);
        switched = logic._selectedWeapon.Get() == &other->Object();
    }
    EXPECT_TRUE(switched);
    EXPECT_FALSE(walledIn->Picked);
    logic.EndLogic();
}

TEST(CollectDropLogic, RunsWhenUnarmedOrHoldingThePistolNearAHandPlacedBox) {
    struct Row {
        const char* what;
        bool armed;
        WeaponName weapon;
        float boxAt;  // x; beyond 25 is out of reach
        bool handPlaced;
        bool runs;
    };
    const Row rows[] = {
        {"unarmed, a box within 25", false, WeaponName::Glock, 20, true, true},
        {"the pistol, a box within 25", true, WeaponName::Glock, 20, true, true},
        {"a rifle in hand", true, WeaponName::AK74, 5, true, false},
        {"the nearest box 26 away", true, WeaponName::Glock, 26, true, false},
        {"only a generated box near", true, WeaponName::Glock, 5, false, false},
        {"the box near is open", true, WeaponName::Glock, 5, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Looter l({Step(EnemyLogic::Idle, 0, -1)}, 5, r.armed);
        if (r.armed) l.ec->CurrentWeapon.Get()->Weap = r.weapon;
        l.PlaceLootBox({r.boxAt, 0, 0}, r.handPlaced)->Opened = std::string(r.what) == "the box near is open";
        EXPECT_EQ(CollectDropLogic::CanGetThisLogic(*l.ec), r.runs);
    }
}

// The brain's own table: the loot box first, then the gun it dropped.
TEST(CollectDropLogic, OpensTheBoxAndTheGunBehaviourFetchesWhatItDropped) {
    Looter l({Step(EnemyLogic::CollectDrop, 95, 10), Step(EnemyLogic::LookForGun, 90, 15),
              Step(EnemyLogic::Idle, 0, -1)});
    BoxController* box = l.PlaceLootBox({10, 0, 3});
    ASSERT_TRUE(l.Until([&] { return box->Opened; }, 30));
    const Vec3 d = box->GetTransform().Position() - l.ec->GetTransform().Position();
    EXPECT_LT(d.x * d.x + d.z * d.z, 2.0f) << "opened from within reach";
    ASSERT_EQ(l.drops->Guns.size(), 1u);
    WeaponItem* dropped = l.drops->Guns[0].Get()->GetComponent<WeaponItem>();
    EXPECT_NEAR(dropped->GetTransform().Position().y, box->GetTransform().Position().y + 1, 1e-3f);
    EXPECT_TRUE(l.Until([&] { return Holds(*l.ec, dropped); }, 30)) << "then it took the gun";
}

// Opened by someone else on the way or during the pause: the bot chooses again, and
// the pause for the old box ends with the choice.
TEST(CollectDropLogic, ABoxOpenedByAnotherMakesItChooseAgain) {
    for (bool duringPause : {false, true}) {
        SCOPED_TRACE(duringPause ? "during the pause" : "on the way");
        Looter l({Step(EnemyLogic::Idle, 0, -1)});
        BoxController* first = l.PlaceLootBox({duringPause ? 0.8f : 10.0f, 0, 0});
        BoxController* far = l.PlaceLootBox({50, 0, 0}, false);  // generated: only as the fallback
        CollectDropLogic logic;
        logic.InitLogic(*l.ec);
        logic.TickLogic(1.0f / 60);
        ASSERT_EQ(logic._state, duringPause ? LookDropStates::SmallPause : LookDropStates::GoingToBox);
        first->Opened = true;  // another bot got there first
        // Opened boxes stay on the manager's list; the fallback is the generated one.
        l.drops->Drops.clear();
        logic.TickLogic(1.0f / 60);
        EXPECT_EQ(logic._selectedDrop.Get(), &far->Object());
        EXPECT_EQ(logic._state, LookDropStates::GoingToBox);
        for (int i = 0; i < 90; ++i) {
            l.tw().Frame();
            logic.TickLogic(1.0f / 60);
        }
        EXPECT_FALSE(far->Opened) << "not opened from across the map";
        logic.EndLogic();
    }
}

// Opened boxes stay on the manager's list; with only open ones left near, the bot
// hands back rather than drawing them again and again.
TEST(CollectDropLogic, OnlyOpenBoxesLeftNearItHandsBack) {
    Looter l({Step(EnemyLogic::Idle, 0, -1)});
    BoxController* box = l.PlaceLootBox({10, 0, 0});
    CollectDropLogic logic;
    logic.InitLogic(*l.ec);
    const int before = l.Brain().SelectionsMade();
    box->Opened = true;
    logic.TickLogic(1.0f / 60);
    EXPECT_EQ(l.Brain().SelectionsMade(), before + 1);
    logic.EndLogic();
}

TEST(CollectDropLogic, WithNothingToCollectItStandsByThenHandsBack) {
    Looter l({Step(EnemyLogic::Idle, 0, -1)});
    CollectDropLogic logic;
    logic.InitLogic(*l.ec);
    EXPECT_EQ(logic._state, LookDropStates::IdleHardcode);
    const int before = l.Brain().SelectionsMade();
    l.tw().Seconds(0.55f);
    EXPECT_EQ(l.Brain().SelectionsMade(), before) << "not before 0.6 s";
    l.tw().Seconds(1.7f);
    EXPECT_EQ(l.Brain().SelectionsMade(), before + 1) << "by 2.2 s";
    logic.EndLogic();
}

TEST(CollectHealingBoxLogic, OpensTheBoxWithoutHealingTheBot) {
    Looter l({Step(EnemyLogic::CollectHealing, 60, 10), Step(EnemyLogic::Idle, 0, -1)});
    auto* vitals = l.ec->Object().AddComponent<CharacterParameters>();
    vitals->CurrentHealth = 50;
    HealthBoxController* box = l.PlaceHealingBox({-9, 0, 2});
    ASSERT_TRUE(l.Until([&] { return box->Opened; }, 30));
    EXPECT_TRUE(l.drops->Healings.empty()) << "off the list once open";
    EXPECT_FLOAT_EQ(vitals->CurrentHealth, 50);
    l.tw().Frames(3);
    EXPECT_FALSE(CollectHealingBoxLogic::CanGetThisLogic(*l.ec));
}

}  // namespace
}  // namespace ai_tests
