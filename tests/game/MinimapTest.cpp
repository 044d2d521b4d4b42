// The minimap on the content's match interface: the map picture turned and shifted
// under the centre by the player, bot and box markers in map units, the zone's scale,
// and markers that go off for good.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"
#include "game/core/RedZoneController.h"
#include "game/items/BoxController.h"
#include "game/items/HealthBoxController.h"
#include "game/ui/MinimapController.h"
#include "tests/game/CombatFixture.h"

namespace {

using combat_tests::CombatWorld;
using engine::Vec2;
using engine::Vec3;
using UI::MiniMap::MinimapController;

// Checks the minimap by comparing its rectangles with positions worked out from world coordinates.
// A test builds a CombatWorld, hands the controller its player and bots through SetParameters and
// its boxes through SetDrops or SetHealings, then steps a frame, because the rectangles are read
// only after the map has had a chance to update. World x and z times kUnitsPerMetre give the
// expected map x and y; world height is ignored. The last two tests change health, activity or
// Opened between frames to see which markers keep following and which stay off.
constexpr float kUnitsPerMetre = 2409.3f / 158.6f;  // about 15.191

// The result is dereferenced directly, so the CombatWorld must already hold a MinimapController
// when this is called.
MinimapController& MapOf(CombatWorld& w) { return *w.world().FindObjectOfType<MinimapController>(); }

// Keeps the order of the list, which is why the first test can read east as _enemies[0] and north
// as _enemies[1].
std::vector<engine::Handle<CharacterParameters>> Handles(std::initializer_list<CharacterParameters*> list) {
    std::vector<engine::Handle<CharacterParameters>> out;
    for (CharacterParameters* c : list) out.emplace_back(c);
    return out;
}

// The default tolerance is in map units: 0.05 / 15.191 is about 3 mm in the world. Pivots are
// fractions of the picture, so they need a far smaller one: 1e-5 of 2409.3 is about 0.024 units.
void ExpectNear(Vec2 a, Vec2 b, float tolerance = 0.05f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
}

TEST(Minimap, TenMetresAreAboutOneHundredFiftyTwoMapUnitsAndTheMapTurnsUnderThePlayer) {
    CombatWorld w;
    MinimapController& map = MapOf(w);
    EXPECT_NEAR(map._convertValue, kUnitsPerMetre, 1e-4f);
    CharacterParameters* player = w.Spawn("TestPlayer", {12, 0, -8}, 35);
    CharacterParameters* east = w.Spawn("TestDummy", {10, 0, 0});
    CharacterParameters* north = w.Spawn("TestDummy", {0, 3, 10});  // height plays no part
    map.SetParameters(player->Object().Ref(), Handles({east, north}));
    w.tw().Frame();

    ASSERT_EQ(map._enemies.size(), 2u);
    // 10 m * 15.191 = 151.91. The player's place at (12, -8) does not enter into it, since markers
    // hold positions on the map and the picture's pivot takes care of the shift.
    ExpectNear(map._enemies[0].EnemyRect->anchoredPosition, {151.91f, 0});
    ExpectNear(map._enemies[1].EnemyRect->anchoredPosition, {0, 151.91f});
    // The player's point of the picture sits on the centre, which the picture turns about.
    engine::RectTransform& picture = *map._mapTransf.Get();
    // Dividing by the picture's width turns map units into a fraction, and 0.5 is its middle: x is
    // 12 / 158.6 + 0.5 = 0.5757 and y is -8 / 158.6 + 0.5 = 0.4496.
    ExpectNear(picture.pivot, {12 * kUnitsPerMetre / 2409.3f + 0.5f, -8 * kUnitsPerMetre / 2409.3f + 0.5f}, 1e-5f);
    ExpectNear(picture.anchoredPosition, Vec2(0));
    EXPECT_NEAR(picture.GetTransform().LocalEulerAngles().z, 35, 1e-3f);
    EXPECT_EQ(map._enemies[0].EnemyRect->GetTransform().LocalEulerAngles(), Vec3(0)) << "bot markers do not turn back";

    // A second roster call adds markers; it does not start over.
    map.SetParameters(player->Object().Ref(), Handles({east}));
    // Two markers from the first call plus one from the second, although east already had one: the
    // same bot may be listed twice.
    EXPECT_EQ(map._enemies.size(), 3u);
}

TEST(Minimap, TheZoneIsDrawnAtItsPlaceWithAScaleOf33Point2TimesItsRadiusOverThePictureWidth) {
    CombatWorld w;
    MinimapController& map = MapOf(w);
    CharacterParameters* player = w.Spawn("TestPlayer", {0, 0, 0});
    map.SetParameters(player->Object().Ref(), {});
    w.tw().Frame();  // the zone has started
    RedZoneController& zone = *RedZoneController::Instance();
    engine::RectTransform& circle = *map._zone.Get();
    // The second case should land at (60.76, -30.38) and the third at (-455.73, 182.29), its
    // height of 7 left out. A radius of 0 must give a scale of 0.
    const struct {
        float radius;
        Vec3 at;
    } cases[] = {{200, {0, 0, 0}}, {48.5f, {4, 0, -2}}, {5, {-30, 7, 12}}, {0, {1, 0, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius);
        zone.CurrentRadius = c.radius;
        zone.GetTransform().SetPosition(c.at);
        w.tw().Frame();
        EXPECT_NEAR(circle.GetTransform().LocalScale().x, 33.2f * c.radius / circle.sizeDelta.x, 1e-4f);
        EXPECT_EQ(circle.GetTransform().LocalScale().x, circle.GetTransform().LocalScale().y);
        ExpectNear(circle.anchoredPosition, {c.at.x * kUnitsPerMetre, c.at.z * kUnitsPerMetre});
    }
}

TEST(Minimap, BeforeTheRosterReportsNothingMovesNotEvenTheZone) {
    CombatWorld w;
    MinimapController& map = MapOf(w);
    engine::RectTransform& zone = *map._zone.Get();
    const Vec3 scale = zone.GetTransform().LocalScale();
    const Vec2 pivot = map._mapTransf->pivot;
    // SetParameters has not been called here, so the values read before the first frame must still
    // match exactly after five.
    w.tw().Frames(5);
    EXPECT_EQ(zone.GetTransform().LocalScale(), scale);
    EXPECT_EQ(map._mapTransf->pivot, pivot);
}

TEST(Minimap, ADeadBotLosesItsMarkerForGood) {
    CombatWorld w;
    MinimapController& map = MapOf(w);
    CharacterParameters* player = w.Spawn("TestPlayer", {0, 0, 0});
    CharacterParameters* bot = w.Spawn("TestDummy", {5, 0, 5});
    map.SetParameters(player->Object().Ref(), Handles({bot}));
    w.tw().Frame();
    engine::RectTransform& marker = *map._enemies[0].EnemyRect.Get();
    ASSERT_TRUE(marker.Object().ActiveSelf());
    // Kept so that the end of the test can show the hidden marker is no longer placed: following
    // the bot to x = -20 would put it at about -303.8 instead of 75.96.
    const Vec2 last = marker.anchoredPosition;

    bot->CurrentHealth = 0;  // zero counts as dead
    w.tw().Frame();
    EXPECT_FALSE(marker.Object().ActiveSelf());
    // Health and position both change back to those of a living bot, yet neither may bring the
    // marker back.
    bot->CurrentHealth = 100;
    bot->GetTransform().SetPosition({-20, 0, 0});
    w.tw().Frames(3);
    EXPECT_FALSE(marker.Object().ActiveSelf());
    EXPECT_EQ(marker.anchoredPosition, last);
}

TEST(Minimap, BoxMarkersPulseStayUprightAndGoOffOnceOpened) {
    CombatWorld w;
    MinimapController& map = MapOf(w);
    CharacterParameters* player = w.Spawn("TestPlayer", {0, 0, 0}, 60);
    const auto box = [&](const char* name, Vec3 at) {
        engine::SceneObject* o = w.tw().Create(name);
        o->GetTransform().SetPosition(at);
        return o;
    };
    engine::SceneObject* lootObj = box("Loot", {2, 0, 3});
    engine::SceneObject* healObj = box("Heal", {-4, 0, 1});
    BoxController* loot = lootObj->AddComponent<BoxController>();
    HealthBoxController* heal = healObj->AddComponent<HealthBoxController>();
    map.SetParameters(player->Object().Ref(), {});
    map.SetDrops({lootObj->Ref()});
    map.SetHealings({healObj->Ref()});
    w.tw().Frame();
    engine::RectTransform& lootMark = *map._drops[0].DropRect.Get();
    engine::RectTransform& healMark = *map._healths[0].HealthRect.Get();
    ExpectNear(lootMark.anchoredPosition, {2 * kUnitsPerMetre, 3 * kUnitsPerMetre});
    ExpectNear(healMark.anchoredPosition, {-4 * kUnitsPerMetre, 1 * kUnitsPerMetre});
    // The angle may be read as -60 or as 300; adding 60 gives 0 or 360, and the remainder by 360
    // makes both 0.
    EXPECT_NEAR(std::remainder(lootMark.GetTransform().LocalEulerAngles().z + 60, 360.0f), 0, 1e-3f)
        << "turned back against the map";
    float biggest = 0;
    // One frame could catch the pulse anywhere in its cycle, so the largest scale over 50 frames
    // stands for its peak.
    for (int f = 0; f < 50; ++f) {
        w.tw().Frame();
        biggest = std::max(biggest, lootMark.GetTransform().LocalScale().x);
    }
    EXPECT_NEAR(biggest, 1.2f, 0.02f);

    // A loot box put away keeps its marker where it was; a healing box is followed
    // whatever its state.
    lootObj->SetActive(false);
    // If the loot marker still followed, it would jump to about (455.7, 455.7) instead of staying
    // at (30.4, 45.6).
    lootObj->GetTransform().SetPosition({30, 0, 30});
    healObj->SetActive(false);
    healObj->GetTransform().SetPosition({-6, 0, 0});
    w.tw().Frame();
    ExpectNear(lootMark.anchoredPosition, {2 * kUnitsPerMetre, 3 * kUnitsPerMetre});
    ExpectNear(healMark.anchoredPosition, {-6 * kUnitsPerMetre, 0});

    // Made active again before Opened is set, as the marker of an inactive loot box has just been
    // seen not to follow its box.
    lootObj->SetActive(true);
    loot->Opened = true;
    heal->Opened = true;
    w.tw().Frame();
    EXPECT_FALSE(lootMark.Object().ActiveSelf());
    EXPECT_FALSE(healMark.Object().ActiveSelf());
    heal->Opened = false;
    w.tw().Frame();
    EXPECT_FALSE(healMark.Object().ActiveSelf()) << "off for good";

    // A new list starts afresh; the old markers stay where they are.
    const engine::Handle<engine::RectTransform> oldMarker = map._drops[0].DropRect;
    // The handle was copied first because the entry holding it leaves _drops with this call.
    map.SetDrops({});
    w.tw().Frame();
    EXPECT_TRUE(map._drops.empty());
    EXPECT_TRUE(oldMarker) << "markers are never destroyed";
}

}  // namespace
