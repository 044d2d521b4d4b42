// The gun: shot timing, the magazine and its reload, visible cartridges and the
// smooth refill, aim wobble and misses, what a shot hands to its projectile, and the
// laser's tank.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/render/RenderComponents.h"
#include "game/player/CharacterController3d.h"
#include "game/weapons/BulletController.h"
#include "game/weapons/LaserController.h"
#include "game/weapons/WeaponController.h"
#include "tests/game/CombatFixture.h"

using combat_tests::CombatWorld;
using combat_tests::OffAxis;
using engine::Vec3;
using nlohmann::json;

namespace {

// A holder with a gun, standing at the origin facing +z; the gun is 1.3 m up.
struct Armed {
    CombatWorld w;
    CharacterParameters* cp = nullptr;
    WeaponController* gun = nullptr;
    Vec3 target{0, 1.3f, 20};

    explicit Armed(const json& gunFields = json::object(), const json& gunChildren = json::array()) {
        w.tw().AddTemplate(combat_tests::ShooterJson("Shooter", gunFields, gunChildren));
        cp = w.Spawn("Shooter", Vec3(0));
        gun = &combat_tests::GunOf(cp->Object());
        w.tw().Frame();
        gun->SetTarget(target);
    }
    int Shots() { return combat_tests::HolderOf(cp->Object()).ShotShakes(); }
    int Reloads() { return cp->Object().GetComponent<engine::Animator>()->TriggerCount("reload"); }
    // Frame numbers, counted from 1 after the call, of the shots in the next `frames`.
    std::vector<int> ShotFrames(int frames, bool askEveryFrame = false) {
        std::vector<int> out;
        for (int f = 1; f <= frames; ++f) {
            if (askEveryFrame) gun->StartFiring();
            const int before = Shots();
            w.tw().Frame();
            EXPECT_LE(Shots() - before, 1) << "frame " << f;
            if (Shots() != before) out.push_back(f);
        }
        return out;
    }
};

std::vector<int> Every(int first, int step, int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i) out.push_back(first + i * step);
    return out;
}

// Appending avoids a false -Wrestrict of g++ 12 on "literal" + std::string.
std::string Numbered(const char* prefix, int i) {
    std::string s = prefix;
    s += std::to_string(i);
    return s;
}
json Cartridges(int n) {
    json children = json::array();
    for (int i = 0; i < n; ++i) children.push_back({{"name", Numbered("C", i)}});
    return children;
}
json CartridgePaths(int n) {
    json paths = json::array();
    for (int i = 0; i < n; ++i) paths.push_back(Numbered("Gun/C", i));
    return paths;
}
int Visible(const WeaponController& gun) {
    int n = 0;
    for (const auto& c : gun._activeBullets) n += c->ActiveSelf();
    return n;
}

}  // namespace

TEST(WeaponController, At300AMinuteTheFirstShotIsAQuarterSecondInThenOneEveryFifth) {
    // 60 frames a second: 15 frames of burst delay, then one shot every 12 frames,
    // wherever on the clock the burst starts.
    for (float startAt : {0.0f, 0.5f, 10.0f, 100.0f, 1000.0f}) {
        for (bool askEveryFrame : {false, true}) {
            SCOPED_TRACE(startAt);
            SCOPED_TRACE(askEveryFrame ? "asked every frame" : "asked once");
            Armed a;
            a.w.tw().Seconds(startAt);
            a.gun->StartFiring();
            EXPECT_EQ(a.ShotFrames(100, askEveryFrame), Every(15, 12, 8));
        }
    }
}

TEST(WeaponController, ANewBurstWaitsForBothTheBurstDelayAndTheFireDelay) {
    struct Case {
        const char* name;
        float fireSpeed;
        int stopAt, restartAt;  // frames after the first StartFiring
        int next;               // frame of the first shot after the restart
    };
    const Case cases[] = {
        // Asking before frame f is asking f - 1 frames after the first ask.
        {"burst delay is the longer", 300, 20, 40, 54},
        {"burst delay even right after a shot", 300, 16, 17, 31},
        {"fire delay is the longer", 60, 16, 17, 75},  // one a second: 15 + 60 frames
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Armed a(json{{"FireSpeed", c.fireSpeed}});
        a.w.tw().Seconds(2);  // the last shot of a new gun counts from the start of the match
        a.gun->StartFiring();
        std::vector<int> shots;
        for (int f = 1; f <= 120; ++f) {
            if (f == c.stopAt) a.gun->EndFiring();
            if (f == c.restartAt) a.gun->StartFiring();
            const int before = a.Shots();
            a.w.tw().Frame();
            if (a.Shots() != before) shots.push_back(f);
        }
        ASSERT_GE(shots.size(), 2u);
        EXPECT_EQ(shots[0], 15);
        EXPECT_EQ(shots[1], c.next);
    }
}

TEST(WeaponController, FiresAtMostOncePerFrame) {
    Armed a(json{{"FireSpeed", 6000}, {"BulletsCount", 100}, {"MagCount", 100}});
    a.gun->StartFiring();
    EXPECT_EQ(a.ShotFrames(40), Every(15, 1, 26));
}

TEST(WeaponController, AnEmptyMagazineReloadsForOneAndAQuarterSecondsWhileFiring) {
    Armed a;
    a.gun->StartFiring();
    const std::vector<int> shots = a.ShotFrames(363);
    EXPECT_EQ(shots, Every(15, 12, 30));
    EXPECT_EQ(a.gun->BulletsCount, 0);
    EXPECT_EQ(a.Reloads(), 0);

    // The next frame starts the reload; too soon after the last shot to fire.
    a.w.tw().Frame();
    EXPECT_EQ(a.Reloads(), 1);
    EXPECT_TRUE(a.gun->_reloading);
    EXPECT_EQ(a.Shots(), 30);
    a.w.tw().Frames(74);
    EXPECT_TRUE(a.gun->_reloading);
    EXPECT_EQ(a.Shots(), 30);
    EXPECT_EQ(a.gun->BulletsCount, 0);
    // 1.25 s: full again, and the same frame fires.
    a.w.tw().Frame();
    EXPECT_FALSE(a.gun->_reloading);
    EXPECT_EQ(a.Shots(), 31);
    EXPECT_EQ(a.gun->BulletsCount, 29);
    EXPECT_EQ(a.Reloads(), 1);
}

// Weapon switching puts a gun away, possibly mid-reload: the routine is stopped with
// the object, and the flag must go with it or the gun never fires again.
TEST(WeaponController, AGunPutAwayMidReloadReloadsAndFiresOnceBack) {
    Armed a(json{{"BulletsCount", 1}, {"MagCount", 3}});
    a.gun->StartFiring();
    ASSERT_TRUE(a.w.Until([&] { return a.gun->_reloading; }, 2));
    const int shots = a.Shots();
    a.w.tw().Frames(20);
    a.gun->Object().SetActive(false);
    EXPECT_FALSE(a.gun->_reloading) << "no reload routine runs on a put-away gun";
    a.w.tw().Seconds(3);
    EXPECT_EQ(a.gun->BulletsCount, 0) << "an interrupted reload hands out no rounds";

    a.gun->Object().SetActive(true);
    a.gun->StartFiring();
    a.w.tw().Frame();
    EXPECT_EQ(a.Reloads(), 2) << "an empty gun back in hand starts a fresh reload";
    EXPECT_TRUE(a.gun->_reloading);
    // 1.25 s later the magazine is full and firing again.
    ASSERT_TRUE(a.w.Until([&] { return !a.gun->_reloading; }, 1.5f));
    const int reloaded = a.Shots();
    a.w.tw().Seconds(0.5f);
    EXPECT_GT(a.Shots(), reloaded);
    EXPECT_GT(a.Shots(), shots + 1);
}

TEST(WeaponController, TheFrameAReloadStartsCanFireOnceMore) {
    Armed a;
    a.gun->StartFiring();
    a.ShotFrames(363);
    a.gun->EndFiring();
    a.w.tw().Seconds(1);
    // Nobody reloads a gun that is not being fired.
    EXPECT_EQ(a.Reloads(), 0);
    EXPECT_EQ(a.gun->BulletsCount, 0);

    a.gun->StartFiring();
    EXPECT_EQ(a.ShotFrames(14), std::vector<int>{});
    a.w.tw().Frame();
    EXPECT_EQ(a.Reloads(), 1);
    EXPECT_EQ(a.Shots(), 31);
    EXPECT_EQ(a.gun->BulletsCount, 0);
    a.gun->EndFiring();
    a.w.tw().Seconds(1.25f);
    EXPECT_FALSE(a.gun->_reloading);
    EXPECT_EQ(a.gun->BulletsCount, 30);
    EXPECT_EQ(a.Shots(), 31);
}

TEST(WeaponController, CartridgesGoOneAShotAndComeBackWithTheReload) {
    Armed a(json{{"BulletsCount", 5}, {"MagCount", 5}, {"ActiveBullets", CartridgePaths(5)}}, Cartridges(5));
    ASSERT_EQ(a.gun->_activeBullets.size(), 5u);
    EXPECT_EQ(Visible(*a.gun), 5);
    a.gun->StartFiring();
    for (int shot = 1; shot <= 5; ++shot) {
        a.w.tw().Frames(shot == 1 ? 15 : 12);
        ASSERT_EQ(a.Shots(), shot);
        // The remaining rounds are the first cartridges.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(a.gun->_activeBullets[i]->ActiveSelf(), i < 5 - shot) << shot << " " << i;
    }
    a.w.tw().Frame();
    ASSERT_TRUE(a.gun->_reloading);
    a.gun->EndFiring();
    EXPECT_EQ(Visible(*a.gun), 0);
    a.w.tw().Seconds(1.25f);
    EXPECT_FALSE(a.gun->_reloading);
    EXPECT_EQ(a.gun->BulletsCount, 5);
    EXPECT_EQ(Visible(*a.gun), 5);
}

TEST(WeaponController, TheSmoothRefillShowsCartridgesInTurnAndGivesNoExtraRounds) {
    for (int n : {5, 12, 30}) {
        SCOPED_TRACE(n);
        Armed a(json{{"BulletsCount", n}, {"MagCount", n}, {"ActiveBullets", CartridgePaths(n)}, {"SmoothReload", true}},
                Cartridges(n));
        engine::LogCapture log;
        a.gun->StartFiring();
        int reloadStartShots = -1;
        int reloads = 0;
        std::vector<int> visibleDuringFirstReload;
        for (int f = 0; f < 2 * (15 + 12 * n + 80) && reloads < 2; ++f) {
            a.w.tw().Frame();
            if (a.gun->_reloading) {
                if (a.Reloads() == 1) visibleDuringFirstReload.push_back(Visible(*a.gun));
            } else {
                // Between reloads the cartridges show what is in the magazine.
                EXPECT_EQ(Visible(*a.gun), a.gun->BulletsCount) << "frame " << f;
            }
            if (a.Reloads() != reloads) {
                reloads = a.Reloads();
                if (reloads == 2) {
                    EXPECT_EQ(a.Shots() - reloadStartShots, n) << "rounds in the second magazine";
                }
                reloadStartShots = a.Shots();
            }
        }
        ASSERT_EQ(reloads, 2);
        ASSERT_FALSE(visibleDuringFirstReload.empty());
        EXPECT_EQ(visibleDuringFirstReload.front(), 0);
        for (std::size_t i = 1; i < visibleDuringFirstReload.size(); ++i)
            EXPECT_GE(visibleDuringFirstReload[i], visibleDuringFirstReload[i - 1]);
        // Some frames of the reload show some but not all of them.
        EXPECT_NE(std::find_if(visibleDuringFirstReload.begin(), visibleDuringFirstReload.end(),
                               [n](int v) { return v > 0 && v < n; }),
                  visibleDuringFirstReload.end());
        EXPECT_FALSE(log.Contains("WRONG", engine::LogLevel::Error));
    }
}

TEST(WeaponController, ASmoothReloadWithoutCartridgesIsAPlainReload) {
    Armed a(json{{"BulletsCount", 3}, {"MagCount", 3}, {"SmoothReload", true}});
    engine::LogCapture log;
    a.gun->StartFiring();
    a.w.tw().Frames(15 + 24 + 1);
    ASSERT_TRUE(a.gun->_reloading);
    a.gun->EndFiring();
    for (int f = 0; f < 74; ++f) {
        a.w.tw().Frame();
        ASSERT_EQ(a.gun->BulletsCount, 0) << "frame " << f;
    }
    a.w.tw().Frame();
    EXPECT_EQ(a.gun->BulletsCount, 3);
    EXPECT_FALSE(log.Contains("WRONG", engine::LogLevel::Error));
}

TEST(WeaponController, MissesGoTwoToFiveDegreesOffOnBothAxesWhenTheHitDrawFails) {
    // Step curve over the squared distance: sure within 10 m, hopeless beyond.
    const json byDistance = json::array({{{"time", 0}, {"value", 1}, {"mode", "constant"}},
                                         {{"time", 100}, {"value", 0}, {"mode", "constant"}}});
    enum class Misses { Never, Always, Some };
    struct Case {
        const char* name;
        json hitChance;
        float accuracy;
        float distance;
        Misses misses;
    };
    const Case cases[] = {
        {"sure hit", 1, 1, 10, Misses::Never},
        {"sure miss", 0, 1, 10, Misses::Always},
        {"the holder's accuracy scales the chance", 1, 0, 10, Misses::Always},
        {"9 m: 81 on the squared-distance curve", byDistance, 1, 9, Misses::Never},
        {"11 m: 121 on the squared-distance curve", byDistance, 1, 11, Misses::Always},
        {"even odds", 0.5, 1, 10, Misses::Some},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Armed a(json{{"FireSpeed", 6000}, {"BulletsCount", 1000}, {"MagCount", 1000}, {"HitChance", c.hitChance}});
        a.cp->AccuracyModifier = c.accuracy;
        const Vec3 muzzle = a.gun->GetTransform().Position();
        const Vec3 target = muzzle + Vec3(0, 0, c.distance);
        a.gun->SetTarget(target);
        a.gun->StartFiring();
        a.w.tw().Frames(14);
        int missed = 0;
        bool pitchBothWays[2] = {false, false}, yawBothWays[2] = {false, false};
        const int shots = 200;
        for (int i = 0; i < shots; ++i) {
            a.w.tw().Frame();
            const engine::Vec2 off = OffAxis(a.gun->GetTransform().Forward(), muzzle, target);
            const bool miss = std::abs(off.x) > 1e-3f || std::abs(off.y) > 1e-3f;
            missed += miss;
            if (!miss) continue;
            for (float angle : {off.x, off.y}) {
                EXPECT_GE(std::abs(angle), 2 - 1e-3f);
                EXPECT_LE(std::abs(angle), 5 + 1e-3f);
            }
            pitchBothWays[off.x > 0] = true;
            yawBothWays[off.y > 0] = true;
        }
        EXPECT_EQ(a.Shots(), shots);
        switch (c.misses) {
            case Misses::Never: EXPECT_EQ(missed, 0); break;
            case Misses::Always:
                EXPECT_EQ(missed, shots);
                EXPECT_TRUE(pitchBothWays[0] && pitchBothWays[1]);
                EXPECT_TRUE(yawBothWays[0] && yawBothWays[1]);
                break;
            case Misses::Some:
                EXPECT_GT(missed, shots * 3 / 10);
                EXPECT_LT(missed, shots * 7 / 10);
                break;
        }
    }
}

TEST(WeaponController, ASureHitHoldsEvenOnTheTopmostDraw) {
    // The generator's Value() can be exactly 1; this seed gives it on its 2650th draw.
    constexpr std::uint64_t kSeed = 3718;
    constexpr int kDraw = 2650;
    engine::Random probe(kSeed);
    for (int i = 1; i < kDraw; ++i) probe.Value();
    ASSERT_EQ(probe.Value(), 1.0f);

    Armed a(json{{"FireSpeed", 6000}, {"BulletsCount", 100}, {"MagCount", 100}});
    const Vec3 muzzle = a.gun->GetTransform().Position();
    a.gun->StartFiring();
    a.w.tw().Frames(14);
    // A shot draws the two wobble angles, then the hit: make the hit draw that one.
    engine::Random& random = a.w.world().GetRandom();
    random.Seed(kSeed);
    for (int i = 1; i <= kDraw - 3; ++i) random.Value();
    a.w.tw().Frame();
    ASSERT_EQ(a.Shots(), 1);
    const engine::Vec2 off = OffAxis(a.gun->GetTransform().Forward(), muzzle, a.target);
    EXPECT_LT(std::abs(off.x), 1e-3f);
    EXPECT_LT(std::abs(off.y), 1e-3f);
    // Nothing but the wobble and the hit was drawn (a miss draws two angles more).
    EXPECT_EQ(random.NextU64(), probe.NextU64());
}

TEST(WeaponController, AimWobblesWithinTheOffsets) {
    Armed a(json{{"FireSpeed", 6000}, {"BulletsCount", 1000}, {"MagCount", 1000}, {"Offsets", {1.0, 0.5}}});
    const Vec3 muzzle = a.gun->GetTransform().Position();
    a.gun->StartFiring();
    a.w.tw().Frames(14);
    engine::Vec2 widest(0);
    for (int i = 0; i < 200; ++i) {
        a.w.tw().Frame();
        const engine::Vec2 off = OffAxis(a.gun->GetTransform().Forward(), muzzle, a.target);
        EXPECT_LE(std::abs(off.x), 1 + 1e-3f);
        EXPECT_LE(std::abs(off.y), 0.5f + 1e-3f);
        widest = glm::max(widest, glm::abs(off));
    }
    EXPECT_GT(widest.x, 0.8f);
    EXPECT_GT(widest.y, 0.4f);
}

TEST(WeaponController, AShotHandsItsProjectileTheMuzzlePoseTheShooterAndTheWeapon) {
    Armed a(json{{"Socket", "Gun/Muzzle"}, {"Muzzle", "TestSpark"}, {"Weap", "AK74"}, {"Color", "Green"}},
            json::array({{{"name", "Muzzle"}, {"position", {0, 0.03, 0.45}}}}));
    a.gun->SetTarget({3, 1.3f, 20});
    a.gun->StartFiring();
    a.w.tw().Frames(15);
    ASSERT_EQ(a.Shots(), 1);
    const engine::Transform& muzzle = a.w.world().Find("Shooter/Gun/Muzzle")->GetTransform();
    auto bullets = a.w.world().FindObjectsOfType<BulletController>();
    ASSERT_EQ(bullets.size(), 1u);
    BulletController& b = *bullets[0];
    EXPECT_EQ(b.Name(), "TestBullet");
    EXPECT_LT(glm::length(b.GetTransform().Position() - muzzle.Position()), 1e-5f);
    EXPECT_GT(glm::dot(b.GetTransform().Forward(), muzzle.Forward()), 1 - 1e-6f);
    EXPECT_GT(glm::dot(muzzle.Forward(), glm::normalize(Vec3(3, 1.3f, 20) - a.gun->GetTransform().Position())),
              1 - 1e-6f);
    EXPECT_EQ(b.GetOwner(), a.cp);
    EXPECT_EQ(b.GetWeapon(), WeaponName::AK74);
    EXPECT_EQ(b.GetWeaponColor(), WeaponColor::Green);
    engine::SceneObject* flash = a.w.world().Find("TestSpark");
    ASSERT_NE(flash, nullptr);
    EXPECT_LT(glm::length(flash->GetTransform().Position() - muzzle.Position()), 1e-5f);
}

TEST(WeaponController, TheDrumTurnsItsAngleEveryShot) {
    Armed a(json{{"RotationObject", "Gun/Drum"}, {"RotationAnglePerShot", 30}}, json::array({{{"name", "Drum"}}}));
    const engine::Transform& drum = a.w.world().Find("Shooter/Gun/Drum")->GetTransform();
    a.gun->StartFiring();
    a.w.tw().Frames(15 + 24);
    ASSERT_EQ(a.Shots(), 3);
    const engine::Transform& gunT = a.gun->GetTransform();
    EXPECT_GT(glm::dot(drum.Forward(), gunT.Forward()), 1 - 1e-5f);
    EXPECT_NEAR(engine::Angle(drum.Up(), gunT.Up()), 90, 0.01f);
}

namespace {

json LaserBeamChild() {
    return json::array({{{"name", "Beam"},
                         {"components",
                          json::array({{{"type", "LaserController"}, {"Damage", 10}, {"BeamEffect", "Gun/Beam"}},
                                       {{"type", "LaserBeam"}}})}}});
}

struct Laser : Armed {
    Laser() : Armed({{"Laser", "Gun/Beam"}, {"TankSize", 3}}, LaserBeamChild()) {}
    bool Showing() { return w.world().Find("Shooter/Gun/Beam")->GetComponent<engine::LaserBeam>()->Showing(); }
};

}  // namespace

TEST(WeaponController, TheLaserTankRunsThreeSecondsThenReloads) {
    Laser a;
    ASSERT_TRUE(a.gun->IsLaser());
    EXPECT_FALSE(a.Showing());
    std::vector<int> starts, ends;
    bool reloading = false;
    for (int f = 1; f <= 600; ++f) {
        a.gun->StartFiring();  // the holder keeps asking, as the fighters do
        a.w.tw().Frame();
        if (f == 1) {
            EXPECT_TRUE(a.Showing());  // no burst delay for a beam
        }
        if (a.gun->_reloading != reloading) {
            reloading = a.gun->_reloading;
            (reloading ? starts : ends).push_back(f);
            if (!reloading) {
                EXPECT_FLOAT_EQ(a.gun->_currentTanksSize, 3 - 1 / 60.0f);
            }
        }
        // The holder asks every frame, so the beam shows again even while reloading;
        // only the frame the tank runs dry hides it.
        if (!reloading || f != starts.back()) EXPECT_TRUE(a.Showing()) << "frame " << f;
        else EXPECT_FALSE(a.Showing()) << "frame " << f;
    }
    ASSERT_GE(starts.size(), 2u);
    ASSERT_GE(ends.size(), 1u);
    // 3 s of beam (within a frame of the tank's running sum), 1.25 s of reload.
    EXPECT_GE(starts[0], 180);
    EXPECT_LE(starts[0], 181);
    EXPECT_EQ(ends[0] - starts[0], 75);
    EXPECT_GE(starts[1] - ends[0], 179);
    EXPECT_LE(starts[1] - ends[0], 181);
    EXPECT_EQ(a.Reloads(), static_cast<int>(starts.size()));
}

TEST(WeaponController, TheLaserTankDrainsOnlyWhileFiring) {
    Laser a;
    a.gun->StartFiring();
    a.w.tw().Seconds(1);
    a.gun->EndFiring();
    EXPECT_FALSE(a.Showing());
    a.w.tw().Seconds(2);
    EXPECT_NEAR(a.gun->_currentTanksSize, 2, 1e-3f);
    a.gun->StartFiring();
    a.w.tw().Seconds(1.95f);
    EXPECT_FALSE(a.gun->_reloading);
    a.w.tw().Seconds(0.1f);
    EXPECT_TRUE(a.gun->_reloading);
}

TEST(WeaponController, TheReloadShowsTheBeamUntilTheHolderLetsGo) {
    Laser a;
    a.gun->StartFiring();
    ASSERT_TRUE(a.w.Until([&] { return a.gun->_reloading; }, 4));
    a.w.tw().Frames(10);
    a.gun->EndFiring();
    EXPECT_FALSE(a.Showing());
    ASSERT_TRUE(a.w.Until([&] { return !a.gun->_reloading; }, 2));
    // The finished reload refills the tank and shows the beam; the holder's next
    // EndFiring hides it, and a beam not fired does not drain.
    EXPECT_FLOAT_EQ(a.gun->_currentTanksSize, 3);
    EXPECT_TRUE(a.Showing());
    a.gun->EndFiring();
    a.w.tw().Frames(10);
    EXPECT_FALSE(a.Showing());
    EXPECT_FLOAT_EQ(a.gun->_currentTanksSize, 3);
}

// A laser weapon made lying on the ground has no owner; whoever takes it is credited
// with what its beam does from then on.
TEST(WeaponController, TheLaserIsCreditedToWhoeverTakesTheWeapon) {
    Laser a;
    LaserController* laser = a.w.tw().world().Find("Shooter/Gun/Beam")->GetComponent<LaserController>();
    ASSERT_NE(laser, nullptr);
    CharacterParameters* taker = a.w.Spawn("Shooter", Vec3(5, 0, 0));
    a.gun->SetCharacter(&combat_tests::HolderOf(taker->Object()), taker);
    EXPECT_EQ(laser->GetOwner(), taker);
}
