// The drop manager: weapons and boxes scattered over the sockets by chance from the
// match's stream (counts, places, headings, templates, the no-chance switch), the
// minimap told once, the nearness boundary, list removals, random picks, the tool
// look-up, and the battle scene generating the same pickups for the same seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "game/core/UIManager.h"
#include "game/items/BoxController.h"
#include "game/items/DropItem.h"
#include "game/items/DropManager.h"
#include "game/items/HealthBoxController.h"
#include "game/items/WeaponItem.h"
#include "game/ui/MinimapController.h"
#include "game/weapons/WeaponController.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::ObjectRef;
using engine::Vec3;
using nlohmann::json;

// A scene with the interface's minimap, `weaponSockets` and `boxSockets` empty
// sockets in rows (box sockets turned a little each), and a DropManager over them
// with plain test templates; `fields` adds to or overrides its fields.
struct DropsStage {
    // The test guns get a name alone and the two box templates just the component the tests look
    // up. Generation waits for a frame: the constructor runs none, so a test can set the lists
    // first and then call tw.Frame().
    explicit DropsStage(int weaponSockets, int boxSockets, const json& fields = json::object(), std::uint64_t seed = 1)
        : tw({.seed = seed, .withPhysics = true}) {
        for (const char* name : {"TestGunA", "TestGunB"}) tw.AddTemplate(json{{"name", name}}.dump());
        tw.AddTemplate(json{{"name", "TestLoot"}, {"components", {{{"type", "BoxController"}}}}}.dump());
        tw.AddTemplate(json{{"name", "TestHeal"}, {"components", {{{"type", "HealthBoxController"}}}}}.dump());
        json guns = json::array(), boxes = json::array();
        // Ten sockets to a row, 3 apart, at three heights. Both i % 10 and i / 10 are integer
        // steps: socket 23 stands at x 9, y 0.2, z 6. No two share a position, so a position names
        // one socket.
        for (int i = 0; i < weaponSockets; ++i)
            guns.push_back({{"name", std::string("W").append(std::to_string(i))},
                            {"position", {i % 10 * 3.0, 0.1 * (i % 3), i / 10 * 3.0}}});
        // Twenty to a row, 2.5 apart, at one height. Socket 25 stands at x 12.5, z -7.5 and is
        // turned 175 degrees. Headings differ from one socket to its neighbours, so a box posed
        // from the wrong socket shows in the comparison of directions.
        for (int i = 0; i < boxSockets; ++i)
            boxes.push_back({{"name", std::string("B").append(std::to_string(i))},
                             {"position", {i % 20 * 2.5, 0.06, -5.0 - i / 20 * 2.5}},
                             {"rotation", {0, 7.0 * i, 0}}});
        json manager = {{"type", "DropManager"},
                        {"GunSockets", {{"childrenOf", "GunSockets"}}},
                        {"GunTemplates", {"TestGunA", "TestGunB"}},
                        {"DropBoxSockets", {{"childrenOf", "BoxSockets"}}},
                        {"DropBox", "TestLoot"},
                        {"HealingBox", "TestHeal"}};
        // update() replaces the value of a key whole and keeps the keys not named. A test's
        // GunTemplates therefore takes the place of both test guns instead of joining them.
        manager.update(fields);
        // Map is found by path, so the interface template has to be renamed Canvas here to match
        // "Canvas/Minimap". The socket roots likewise carry the names that childrenOf refers to.
        const json scene = {
            {"scene", "Drops"},
            {"objects",
             {{{"name", "Managers"}, {"components", {{{"type", "UI.UIManager"}, {"Map", "Canvas/Minimap"}}}}},
              {{"template", "MatchInterface"}, {"name", "Canvas"}},
              {{"name", "GunSockets"}, {"children", guns}},
              {{"name", "BoxSockets"}, {"children", boxes}},
              {{"name", "Drops"}, {"components", {manager}}}}}};
        // The templates above and the scene text have to be registered before the load by name on
        // the last line. That line uses EXPECT because a fatal assertion returns from its function
        // with a value expression, which a constructor does not allow.
        tw->LoadSceneNow("Startup");
        tw.AddScene(scene.dump());
        EXPECT_TRUE(tw->LoadSceneNow("Drops"));
    }
    // Reaches the manager through its singleton, so it is for use while this stage's scene is
    // loaded. The pointer is not checked.
    DropManager& Manager() { return *DropManager::Instance(); }
    UI::MiniMap::MinimapController& Map() { return *UI::UIManager::Instance()->Map.Get(); }
    // Lists the root's children in hierarchy order. The tests compare generated objects with this
    // list index by index or front to back, so the order matters and must not be sorted.
    std::vector<engine::SceneObject*> Sockets(const char* root) {
        std::vector<engine::SceneObject*> out;
        for (engine::Transform* t : tw->Find(root)->GetTransform().Children()) out.push_back(&t->Object());
        return out;
    }
    // Puts a bare object at a world position. The world owns it; tests keep its Ref() in the
    // manager's lists, which hold references and not pointers.
    engine::SceneObject* At(const Vec3& p, const std::string& name = "Thing") {
        engine::SceneObject* o = tw.Create(name);
        o->GetTransform().SetPosition(p);
        return o;
    }

    // Public because each test decides when frames run. Pointers handed out by the helpers lead
    // into this world and end with the stage.
    testing_support::TestWorld tw;
};

// The limit is strict, and the default of 0.0001 is far below the spacing of the sockets, so a
// match cannot mean a neighbouring socket.
bool Near(const Vec3& a, const Vec3& b, float eps = 1e-4f) { return glm::length(a - b) < eps; }

// The generated objects must stand on distinct sockets, in socket order.
void ExpectOnSocketsInOrder(const std::vector<ObjectRef>& made, const std::vector<engine::SceneObject*>& sockets) {
    // One cursor moves through the sockets and never goes back. With objects on sockets 1 and 3 it
    // stops at 1, steps to 2, stops at 3 and steps to 4. An object out of order finds no match in
    // what is left and runs the cursor to the end.
    std::size_t next = 0;
    for (const ObjectRef& ref : made) {
        // ASSERT leaves this helper only; the calling test carries on with its remaining checks.
        ASSERT_NE(ref.Get(), nullptr);
        const Vec3 p = ref->GetTransform().Position();
        while (next < sockets.size() && !Near(sockets[next]->GetTransform().Position(), p)) ++next;
        ASSERT_LT(next, sockets.size()) << ref->Name() << " is on no socket after the last one used";
        // Steps past the socket just used, so a second object on the same socket fails too.
        ++next;
    }
}

TEST(DropManager, WeaponsAppearOnAboutTheChanceOfSocketsEachAtItsSocketTurnedAboutTheVertical) {
    // Both bounds are inclusive, so 0 to 0 and 100 to 100 demand exact counts. The default rows
    // allow 70 plus or minus 12, about 2.6 spreads; at chance 0.2 the mean is 20 and the spread 4,
    // so 10 to 30 is 2.5 spreads.
    struct Row {
        const char* name;
        json fields;
        std::uint64_t seed;
        std::size_t min, max;  // of 100 sockets
    };
    // 0.7 of 100: 70, with a spread of 4.6; seeded, so each row is one fixed match.
    const Row rows[] = {
        {"default chance, seed 1", json::object(), 1, 58, 82},
        {"default chance, seed 2", json::object(), 2, 58, 82},
        {"default chance, seed 3", json::object(), 3, 58, 82},
        {"chance 0.2", {{"GunGenerationChance", 0.2}}, 1, 10, 30},
        {"never", {{"GunGenerationChance", 0}}, 1, 0, 0},
        {"always", {{"GunGenerationChance", 1}}, 1, 100, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        engine::LogCapture quiet;
        // A new world for each row: the seed is fixed when the world is made, and no pickups carry
        // over from the row before.
        DropsStage s(100, 0, row.fields, row.seed);
        s.tw.Frame();
        const auto& guns = s.Manager().Guns;
        EXPECT_GE(guns.size(), row.min);
        EXPECT_LE(guns.size(), row.max);
        ExpectOnSocketsInOrder(guns, s.Sockets("GunSockets"));
        // Start values outside the range of atan2, which is -180 to 180 degrees, so the first
        // weapon sets both.
        float lo = 360, hi = -360;
        std::set<std::string> kinds;
        for (const ObjectRef& g : guns) {
            const engine::Quat q = g->GetTransform().Rotation();
            const Vec3 forward = q * engine::kForward;
            // A level forward and an upright up together leave only a turn about the vertical. The
            // forward check alone would let a roll about the forward axis through.
            EXPECT_NEAR(forward.y, 0, 1e-4f) << "tilted";
            EXPECT_NEAR((q * engine::kUp).y, 1, 1e-4f) << "tilted";
            // With x first and z second, a forward of (0, 0, 1) gives heading 0 and (1, 0, 0)
            // gives 90.
            const float heading = glm::degrees(std::atan2(forward.x, forward.z));
            lo = std::min(lo, heading), hi = std::max(hi, heading);
            kinds.insert(g->Name());
        }
        // Skipped for rows with few weapons, where a narrow spread or a missing template could be
        // plain chance. In the "never" row the set is empty and hi - lo would be -720.
        if (guns.size() >= 50) {
            EXPECT_GT(hi - lo, 300) << "headings are not spread round the circle";
            EXPECT_EQ(kinds, (std::set<std::string>{"TestGunA", "TestGunB"})) << "both templates are chosen";
        }
        EXPECT_TRUE(s.Manager().DropBoxes.empty());
    }
}

// About 28 of the 40 sockets should be filled at the default chance. The list is asserted to be
// non-empty first, as the loop would pass on an empty one without checking anything.
TEST(DropManager, WithOneTemplateEveryWeaponIsThatTemplate) {
    DropsStage s(40, 0, {{"GunTemplates", {"TestGunB"}}});
    s.tw.Frame();
    ASSERT_FALSE(s.Manager().Guns.empty());
    for (const ObjectRef& g : s.Manager().Guns) EXPECT_EQ(g->Name(), "TestGunB");
}

TEST(DropManager, WithoutChanceEveryBoxSocketHoldsALootBoxWithItsPoseAndTheMinimapGetsEach) {
    DropsStage s(0, 30, {{"NeedChance", false}});
    // One hand-made entry goes into Drops and Healings before the first frame, so that generation
    // runs with the lists already filled. Comparing with the same vector afterwards shows an
    // added, lost or replaced entry.
    const std::vector<ObjectRef> listed = {s.At({1, 0, 1})->Ref()};
    s.Manager().Drops = listed;
    s.Manager().Healings = listed;
    s.tw.Frame();
    DropManager& m = s.Manager();
    // Fatal, because the loops below index DropBoxes by socket number.
    ASSERT_EQ(m.DropBoxes.size(), 30u);
    EXPECT_TRUE(m.HealingBoxes.empty());
    const auto sockets = s.Sockets("BoxSockets");
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        const engine::Transform& box = m.DropBoxes[i]->GetTransform();
        EXPECT_EQ(m.DropBoxes[i]->Name(), "TestLoot");
        EXPECT_TRUE(Near(box.Position(), sockets[i]->GetTransform().Position()));
        // Compares the directions faced instead of the quaternions, since q and -q are the same
        // rotation with different numbers.
        EXPECT_LT(glm::length(box.Rotation() * engine::kForward - sockets[i]->GetTransform().Forward()), 1e-4f);
    }
    EXPECT_EQ(m.Drops, listed) << "generated boxes never join the scene's lists";
    EXPECT_EQ(m.Healings, listed);
    ASSERT_EQ(s.Map()._drops.size(), 30u);
    // The minimap's entries are expected in the order of DropBoxes, so index i means the same box
    // in both lists.
    for (std::size_t i = 0; i < 30; ++i) {
        EXPECT_EQ(s.Map()._drops[i].Drop.Get(), m.DropBoxes[i]->GetComponent<BoxController>());
        EXPECT_TRUE(s.Map()._drops[i].DropRect) << "each box has a marker of its own";
    }
    EXPECT_TRUE(s.Map()._healths.empty());
}

TEST(DropManager, BoxSocketsGetALootBoxAHealingBoxOrNothingAtTheDefaultOdds) {
    // 400 sockets: loot 0.4 (160, spread 9.8), healing 0.6 x 0.25 = 0.15 (60, spread 7.1).
    DropsStage s(0, 400);
    s.tw.Frame();
    const DropManager& m = s.Manager();
    // The limits are the expected counts plus or minus about three spreads: 160 with 30 to either
    // side for loot, 60 with 21 for healing. A change in how many draws each socket takes can move
    // the counts within them.
    EXPECT_GE(m.DropBoxes.size(), 130u);
    EXPECT_LE(m.DropBoxes.size(), 190u);
    EXPECT_GE(m.HealingBoxes.size(), 39u);
    EXPECT_LE(m.HealingBoxes.size(), 81u);
    // Shared by both lists, so a loot box and a healing box on one socket are caught as well. The
    // height is left out because the box sockets all have the same one; emplace reports false for
    // a pair already in the set.
    std::set<std::tuple<float, float>> taken;
    for (const auto* list : {&m.DropBoxes, &m.HealingBoxes})
        for (const ObjectRef& b : *list) {
            const Vec3 p = b->GetTransform().Position();
            EXPECT_TRUE(taken.emplace(p.x, p.z).second) << "two boxes on one socket";
        }
    for (const ObjectRef& b : m.HealingBoxes) EXPECT_EQ(b->Name(), "TestHeal");
    EXPECT_EQ(s.Map()._drops.size(), m.DropBoxes.size());
    EXPECT_EQ(s.Map()._healths.size(), m.HealingBoxes.size());
}

TEST(DropManager, WithoutNeedGenerateNothingIsMadeAndTheMinimapIsNotTold) {
    // Sockets, templates and chances are all in place, so the switch alone accounts for the empty
    // lists.
    DropsStage s(50, 50, {{"NeedGenerate", false}});
    s.tw.Frame();
    EXPECT_TRUE(s.Manager().Guns.empty());
    EXPECT_TRUE(s.Manager().DropBoxes.empty());
    EXPECT_TRUE(s.Manager().HealingBoxes.empty());
    EXPECT_TRUE(s.Map()._drops.empty());
}

TEST(DropManager, BadChancesAreRefusedNamingTheFieldAndKeepTheDefault) {
    // Captures from before the stage is built, because the fields are read and refused while the
    // scene loads in its constructor.
    engine::LogCapture log;
    DropsStage s(0, 0, {{"DropBoxChance", 1.5}, {"HealingBoxChance", -0.1}});
    EXPECT_TRUE(log.Contains("DropBoxChance: expected a chance from 0 to 1", engine::LogLevel::Error));
    EXPECT_TRUE(log.Contains("HealingBoxChance: expected a chance from 0 to 1", engine::LogLevel::Error));
    // Exact comparison is meant: a refused value must leave the default as it was, and neither
    // clamp it to 1 or 0 nor store it.
    EXPECT_EQ(s.Manager()._dropBoxChance, 0.4f);
    EXPECT_EQ(s.Manager()._healingBoxChance, 0.25f);
}

// Nearness is measured across the ground only, and the edge is out.
TEST(DropManager, NearnessIsHorizontalAndAnEntryExactlyAtTheDistanceIsLeftOut) {
    // Generation is off, so the lists hold just what the test puts there.
    DropsStage s(0, 0, {{"NeedGenerate", false}});
    const Vec3 me{10, 2, -4};
    struct Row {
        const char* name;
        Vec3 offset;
        bool found;
    };
    // Offsets whose squares add up exactly in floats: 3-4-5 and its neighbours.
    const Row rows[] = {
        {"exactly 5 along x", {5, 0, 0}, false},
        {"exactly 5 on a 3-4-5 diagonal", {3, 0, -4}, false},
        {"0.01 closer", {4.99f, 0, 0}, true},
        {"0.01 closer on the diagonal", {2.99f, 0, -4}, true},
        {"high above, horizontally near", {1, 40, 1}, true},
        {"far below, horizontally near", {0, -30, 0.5f}, true},
        {"just out, level", {0, 0, 5.01f}, false},
    };
    std::vector<ObjectRef> list;
    // One object for each row, in row order, so list[i] belongs to rows[i] from here on.
    for (const Row& r : rows) list.push_back(s.At(me + r.offset, r.name)->Ref());
    DropManager& m = s.Manager();
    m.Guns = list;
    // The limit is strict. The offset (3, 0, -4) has squares 9 + 16 = 25, equal to 5 squared, and
    // is out; (2.99, 0, -4) gives 24.94 and is in. The height is ignored, so 40 above still counts
    // as near.
    const std::vector<ObjectRef> found = m.GetClosestWeapon(me, 5);
    // Counting, instead of just finding, also fails an entry returned twice.
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(std::count(found.begin(), found.end(), list[i]), rows[i].found ? 1 : 0) << rows[i].name;
    // In list order, and each list answers for itself.
    std::vector<ObjectRef> expected;
    // Rows 2 to 5 are the near ones, so four references are expected, and comparing the vectors
    // checks their order too.
    for (std::size_t i = 0; i < std::size(rows); ++i)
        if (rows[i].found) expected.push_back(list[i]);
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(m.GetClosestDrop(me, 5).empty());
    EXPECT_TRUE(m.GetClosestHealing(me, 5).empty());
    // list[2] and list[4] are within 5 and list[0] is exactly at it, so each query has a known
    // answer from its own list while Guns still holds all seven.
    m.Drops = {list[2]};
    m.Healings = {list[0], list[4]};
    EXPECT_EQ(m.GetClosestDrop(me, 5), std::vector<ObjectRef>{list[2]});
    EXPECT_EQ(m.GetClosestHealing(me, 5), std::vector<ObjectRef>{list[4]});
    // A weapon gone since it was listed is passed over.
    s.tw->Destroy(list[2].Get());
    // Guns still holds the reference to the destroyed object. The query has to skip it and return
    // three of the former four.
    s.tw.Frame();
    EXPECT_EQ(m.GetClosestWeapon(me, 5).size(), expected.size() - 1);
    // At distance 0 nothing qualifies; the nearest row is 0.5 away across the ground.
    EXPECT_TRUE(m.GetClosestWeapon(me, 0).empty());
}

TEST(DropManager, RemovalsTakeTheFirstOccurrenceAndIgnoreWhatIsNotListed) {
    DropsStage s(0, 0, {{"NeedGenerate", false}});
    const ObjectRef a = s.At({0, 0, 0}, "A")->Ref(), b = s.At({1, 0, 0}, "B")->Ref(), c = s.At({2, 0, 0}, "C")->Ref();
    using List = std::vector<ObjectRef>;
    struct Row {
        const char* name;
        List before;
        ObjectRef removed;
        List after;
    };
    // The second row tells the possible behaviours apart: from {b, a, b}, removing the first b
    // leaves {a, b}, removing the last would leave {b, a}, and removing both would leave {a}.
    const Row rows[] = {
        {"listed once", {a, b, c}, b, {a, c}},
        {"listed twice: the first goes", {b, a, b}, b, {a, b}},
        {"not listed (already taken)", {a, c}, b, {a, c}},
        {"an empty list", {}, a, {}},
    };
    DropManager& m = s.Manager();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // All three lists start equal, so one row checks the three removal methods against the
        // same result.
        m.Guns = m.Drops = m.Healings = r.before;
        m.GunPicked(r.removed);
        m.RemoveDrop(r.removed);
        m.RemoveHealing(r.removed);
        EXPECT_EQ(m.Guns, r.after);
        EXPECT_EQ(m.Drops, r.after);
        EXPECT_EQ(m.Healings, r.after);
    }
    m.Guns.clear();
    // Additions go to the end in the order of the calls; c before a would differ from a list
    // sorted by creation.
    m.AddGun(c);
    m.AddGun(a);
    EXPECT_EQ(m.Guns, (List{c, a}));
}

TEST(DropManager, RandomPicksComeFromTheGeneratedBoxesOpenOnesIncluded) {
    // With NeedChance off, all twelve sockets get a loot box and there are no weapons or healing
    // boxes, which gives the two empty picks below their null result.
    DropsStage s(0, 12, {{"NeedChance", false}, {"DropBox", "LootBox"}});
    s.tw.Frame();
    DropManager& m = s.Manager();
    EXPECT_EQ(m.GetRandomWeapon(), nullptr);
    EXPECT_EQ(m.GetRandomHealing(), nullptr);
    ASSERT_EQ(m.DropBoxes.size(), 12u);
    BoxController* open = m.DropBoxes[5]->GetComponent<BoxController>();
    ASSERT_NE(open, nullptr);
    open->OpenClicked(false);
    // An entry in Drops that is not a generated box. Drawing it would mean that the pick reads the
    // scene's list instead of DropBoxes.
    m.Drops = {s.At({50, 0, 50}, "Listed")->Ref()};
    std::set<std::uint32_t> seen;
    // With even odds, one given box stays undrawn through 400 picks with a chance of (11/12)^400,
    // below one in a hundred million million, so a missing box points to the draw and not to bad
    // luck.
    for (int i = 0; i < 400; ++i) {
        const ObjectRef pick = m.GetRandomDrop();
        ASSERT_NE(std::find(m.DropBoxes.begin(), m.DropBoxes.end(), pick), m.DropBoxes.end()) << "not a generated box";
        seen.insert(pick.Id().index);
    }
    EXPECT_EQ(seen.size(), 12u) << "every box can be drawn, the open one too";
    EXPECT_TRUE(open->Opened);
}

TEST(DropManager, TheToolLookUpListsEveryLivePickupOfItsKind) {
    DropsStage s(0, 0, {{"NeedGenerate", false}});
    engine::SceneObject* gun = s.At({0, 0, 0}, "Gun");
    gun->AddComponent<WeaponItem>();
    engine::SceneObject* item = s.At({1, 0, 0}, "Item");
    item->AddComponent<DropItem>();
    engine::SceneObject* heal = s.At({2, 0, 0}, "Heal");
    heal->AddComponent<HealthBoxController>();
    engine::SceneObject* hidden = s.At({3, 0, 0}, "Hidden");
    hidden->AddComponent<WeaponItem>();
    // The look-up is to leave inactive objects out, so this weapon must not appear in Guns.
    hidden->SetActive(false);
    DropManager& m = s.Manager();
    // A wrong entry from before. The look-up has to rebuild the list, not add to it, for Drops to
    // end with the item alone.
    m.Drops = {heal->Ref()};
    m.HardFindAll();
    EXPECT_EQ(m.Guns, std::vector<ObjectRef>{gun->Ref()});
    EXPECT_EQ(m.Drops, std::vector<ObjectRef>{item->Ref()});
    EXPECT_EQ(m.Healings, std::vector<ObjectRef>{heal->Ref()});
}

// ---------------------------------------------------------------- the battle scene

struct BattlePickups {
    // Names and positions are copied out because the world they come from ends with LoadBattle,
    // and references into it would be of no use to the caller.
    std::vector<std::pair<std::string, Vec3>> guns, boxes;
    // healings counts the generated boxes, while drops and healingsListed count the scene's own
    // lists.
    std::size_t healings = 0, drops = 0, healingsListed = 0;
    std::size_t socketsForGuns = 0, errors = 0;
};

// Loads the battle scene in a world of its own, checks that each pickup has the components of its
// kind, and returns plain data, so that two loads can be compared after both worlds are gone.
BattlePickups LoadBattle(std::uint64_t seed) {
    engine::LogCapture log;
    testing_support::TestWorld tw({.seed = seed, .withPhysics = true});
    tw->LoadSceneNow("Startup");
    EXPECT_TRUE(tw->LoadSceneNow("VuzoruVaredoRozo"));
    // The pickups are made by running frames, so the lists are read after these.
    tw.Frames(2);
    BattlePickups out;
    const DropManager& m = *DropManager::Instance();
    out.socketsForGuns = m.GunSockets.size();
    for (const ObjectRef& g : m.Guns) {
        const WeaponItem* item = g->GetComponent<WeaponItem>();
        // The checks are chained so that a weapon without the item or its collider fails here
        // instead of being dereferenced.
        EXPECT_TRUE(item && item->Col.Get() && item->Col.Get()->IsTrigger()) << g->Name();
        EXPECT_NE(g->GetComponent<WeaponController>(), nullptr) << g->Name();
        out.guns.emplace_back(g->Name(), g->GetTransform().Position());
    }
    for (const ObjectRef& b : m.DropBoxes) {
        EXPECT_NE(b->GetComponent<BoxController>(), nullptr);
        out.boxes.emplace_back(b->Name(), b->GetTransform().Position());
    }
    for (const ObjectRef& b : m.HealingBoxes) EXPECT_NE(b->GetComponent<HealthBoxController>(), nullptr);
    for (const ObjectRef& b : m.Drops) EXPECT_NE(b->GetComponent<BoxController>(), nullptr) << b->Name();
    for (const ObjectRef& b : m.Healings) EXPECT_NE(b->GetComponent<HealthBoxController>(), nullptr) << b->Name();
    out.healings = m.HealingBoxes.size();
    out.drops = m.Drops.size();
    out.healingsListed = m.Healings.size();
    const auto& map = *UI::UIManager::Instance()->Map.Get();
    // Only generated boxes are expected on the minimap, so the boxes in the scene's own lists are
    // not added to these counts.
    EXPECT_EQ(map._drops.size(), m.DropBoxes.size());
    EXPECT_EQ(map._healths.size(), m.HealingBoxes.size());
    // The comma puts two actions in one branch: each error is counted for the caller and also
    // reported with its text.
    for (const engine::LogLine& l : log.Lines())
        if (l.level == engine::LogLevel::Error) ++out.errors, ADD_FAILURE() << l.text;
    return out;
}

TEST(DropManager, TheBattleSceneScattersWeaponsAndBoxesAndASeedScattersThemAlike) {
    const BattlePickups first = LoadBattle(1);
    EXPECT_EQ(first.errors, 0u);
    EXPECT_EQ(first.drops, 12u);
    EXPECT_EQ(first.healingsListed, 8u);
    EXPECT_GE(first.socketsForGuns, 100u);
    // Wide limits round the chance of 0.7: for 100 sockets, 50 to 90 weapons. The product is taken
    // before the division so that integer rounding happens once, at the end.
    EXPECT_GE(first.guns.size(), first.socketsForGuns / 2);
    EXPECT_LE(first.guns.size(), first.socketsForGuns * 9 / 10);
    EXPECT_FALSE(first.boxes.empty());
    EXPECT_GT(first.healings, 0u);
    const BattlePickups again = LoadBattle(1);
    // Names and positions must be equal to the last bit and in the same order; no tolerance is
    // given because the same seed should repeat the same arithmetic.
    EXPECT_EQ(again.guns, first.guns);
    EXPECT_EQ(again.boxes, first.boxes);
    EXPECT_NE(LoadBattle(2).guns, first.guns);
}

}  // namespace
