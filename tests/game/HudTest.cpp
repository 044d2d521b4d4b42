// The HUD on the content's match interface: the timer's odd format, the alive counter
// from before the roster reports to the last death, the weapon pictures, the zone
// warning, damage arrows, the pick-weapon and open-box buttons (touch and keys) and
// the inventory slots.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/CharacterParameters.h"
#include "game/core/CharactersManager.h"
#include "game/core/UIManager.h"
#include "game/items/BoxController.h"
#include "game/items/WeaponItem.h"
#include "game/ui/HUD.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::Vec3;

// A scene holding only the match interface, with keys.
struct HudStage {
    // The input is in place before any scene loads. The manager names the HUD by its path,
    // Canvas/HUD, which hud() relies on, so the template must keep the name Canvas. The frame at
    // the end lets the HUD start before a case looks at it.
    HudStage() {
        tw->AddSystem(&input);
        tw->SetService(&input);
        tw->LoadSceneNow("Startup");
        tw.AddScene(R"({"scene": "HudStage", "objects": [
            {"name": "Managers", "components": [{"type": "UI.UIManager", "Hud": "Canvas/HUD"}]},
            {"template": "MatchInterface", "name": "Canvas"}]})");
        tw->LoadSceneNow("HudStage");
        tw.Frame();
    }
    // The input is declared after the world and so is destroyed before it. It has to be taken out
    // here, or the world would still hold a system that no longer exists.
    ~HudStage() { tw->RemoveSystem(&input); }
    HUD& hud() { return *UI::UIManager::Instance()->Hud.Get(); }
    engine::Image& bg() { return *hud().Bg.Get(); }
    // The arrows under the socket now, each as its turn in degrees counter-clockwise
    // from straight up (read from the rotated up axis: Euler angles have two answers).
    std::vector<engine::SceneObject*> Arrows() {
        // An arrow that has faded may still hang under the socket while it waits to be destroyed,
        // so marked ones are left out. The rest keep the order of the children, and the cases take
        // the last as the newest.
        std::vector<engine::SceneObject*> out;
        for (engine::Transform* t : hud().Socket->GetTransform().Children())
            if (!t->Object().MarkedForDestroy()) out.push_back(&t->Object());
        return out;
    }
    static float Turn(const engine::SceneObject& arrow) {
        // A quarter turn counter-clockwise takes up from (0, 1) to (-1, 0), and atan2(1, 0) is 90.
        // A turn of -30 gives (0.5, 0.87) and comes back as -30. Results lie between -180 and 180.
        const Vec3 up = arrow.GetTransform().LocalRotation() * Vec3(0, 1, 0);
        return glm::degrees(std::atan2(-up.x, up.y));
    }
    static engine::Image& ImageOf(engine::SceneObject& arrow) { return *arrow.GetComponentInChildren<engine::Image>(); }
    // A press seen in one frame, its release in the next.
    void Press(engine::Key key) {
        input.TapKey(key);
        tw.Frames(2);
    }

    testing_support::TestWorld tw{{.withPhysics = true}};
    engine::Input input;
};

TEST(Hud, TimerShowsWholeSecondsAndTenthsAsTwoDigits) {
    const struct {
        float elapsed;
        const char* text;
    } cases[] = {
        {0, "0 : 00"},      {0.97f, "0 : 10"},  // a remainder of 9.5 or more reads 10
        {12.34f, "12 : 03"}, {61.2f, "61 : 02"},  // minutes are never split off
        {125.06f, "125 : 01"},
    };
    // The remainder is turned into tenths and rounded, then padded to two digits: 12.34 leaves 3.4
    // tenths and reads 03, 125.06 leaves 0.6 and reads 01, and 0.97 leaves 9.7 and reads 10
    // without carrying into the seconds.
    for (const auto& c : cases) EXPECT_EQ(HUD::TimerText(c.elapsed), c.text) << c.elapsed;
}

TEST(Hud, TheArenaLabelsFollowTheMatch) {
    engine::LogCapture quiet;
    testing_support::TestWorld tw({.withPhysics = true});
    // Declared after the world, as in HudStage, so it too must be removed before the case ends.
    engine::Input input;
    tw->AddSystem(&input);
    tw->SetService(&input);
    tw->LoadSceneNow("Startup");
    tw->LoadSceneNow("Arena");
    HUD& hud = *UI::UIManager::Instance()->Hud.Get();
    engine::Text* alive = hud.AliveLabel.Get();
    engine::Text* timer = hud.TimeLine.Get();
    ASSERT_NE(alive, nullptr);
    ASSERT_NE(timer, nullptr);

    tw.Frame();
    // Eight sockets: the roster's own count, not the 60/60 the label starts with.
    CharactersManager& roster = *CharactersManager::Instance();
    ASSERT_EQ(roster.Characters.size(), 8u);
    EXPECT_EQ(alive->text, "8/8");

    tw.Seconds(2.5f);
    // Only the whole seconds are compared, as the tenths depend on the exact frame.
    EXPECT_EQ(timer->text.substr(0, 4), "2 : ") << timer->text;  // real seconds since the HUD's first frame

    // A death takes the count down at once; the fighters may have shot a few already.
    CharacterParameters* victim = roster.Characters.back().Get();
    // Far more damage than needed, and no projectile, so no killer is involved. No frame runs
    // before the label is read, so the label must change within the call.
    victim->MakeDamage(1e6f, victim->GetTransform().Position(), nullptr);
    // Compared with the roster's present size and not with 7, since the bots may have killed each
    // other in the 2.5 s before. The total stays at 8.
    EXPECT_EQ(alive->text, std::to_string(roster.Characters.size()) + "/8");
    EXPECT_LT(roster.Characters.size(), 8u);
    tw->RemoveSystem(&input);
}

TEST(Hud, TheAliveLabelReadsSixtyOfSixtyUntilTheRosterReports) {
    HudStage s;
    engine::Text& label = *s.hud().AliveLabel.Get();
    EXPECT_EQ(label.text, "60/60");
    // Called by hand, since the stage's own scene has no roster that would report.
    s.hud().UpdateAliveCount(1, 60);
    EXPECT_EQ(label.text, "1/60");
    s.hud().UpdateAliveCount(17, 9);  // shown as given
    EXPECT_EQ(label.text, "17/9");
}

TEST(Hud, AWeaponPictureIsTheFirstRowOfItsKindAndColourElseTheDefault) {
    testing_support::TestWorld tw{{.withContent = false}};
    engine::SceneObject* o = tw.Create("HUD");
    HUD* hud = o->AddComponent<HUD>();
    // No content is loaded, so the picture names are plain markers that tell which row was chosen.
    // The Glock row gives no colour and therefore matches only None: a green Glock falls back to
    // the default.
    const auto fields = nlohmann::json::parse(R"({"Default": "weapon/unknown", "Sprites": [
        {"Weap": "AK74", "Color": "Green", "Spr": "first"},
        {"Weap": "AK74", "Color": "Green", "Spr": "second"},
        {"Weap": "AK74", "Color": "Blue", "Spr": "blue"},
        {"Weap": "Glock", "Spr": "pistol"}]})");
    engine::FieldReader reader(fields, *o, nullptr, nullptr, "HUD");
    hud->Read(reader);
    const struct {
        WeaponName weap;
        WeaponColor color;
        const char* picture;
    } cases[] = {
        {WeaponName::AK74, WeaponColor::Green, "first"},   // two rows match: the first
        {WeaponName::AK74, WeaponColor::Blue, "blue"},
        {WeaponName::AK74, WeaponColor::Pink, "weapon/unknown"},  // the kind alone is not enough
        {WeaponName::Glock, WeaponColor::None, "pistol"},
        {WeaponName::Glock, WeaponColor::Green, "weapon/unknown"},
        {WeaponName::RPG, WeaponColor::Yellow, "weapon/unknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(hud->GetSpr(c.weap, c.color), c.picture) << ToString(c.weap);
}

TEST(Hud, TheZoneWarningFadesByGameTimeAndAHitRestartsIt) {
    HudStage s;
    HUD& hud = s.hud();
    // Alpha falls by 1 in 0.6 s, so a start at 0.5 is gone in half that time.
    hud.BgTo = {1, 0, 0, 0.5f};  // with 0.6 s: 0.3 s of game time from full to gone
    engine::SceneObject& label = hud.ReturnZoneLabel->Object();
    ASSERT_FALSE(s.bg().Object().ActiveSelf());
    ASSERT_FALSE(label.ActiveSelf());

    hud.ShowZoneHit();
    EXPECT_TRUE(s.bg().Object().ActiveSelf());
    EXPECT_TRUE(label.ActiveSelf());
    // One frame of 1/60 s fades about 0.028, so the tolerance has room for a single step.
    EXPECT_NEAR(s.bg().color.a, 0.5f, 0.03f);
    EXPECT_EQ(s.bg().color.r, 1);
    s.tw.Seconds(0.15f);
    EXPECT_NEAR(s.bg().color.a, 0.25f, 0.04f);

    hud.ShowZoneHit();  // back to the start colour, one flash only
    EXPECT_NEAR(s.bg().color.a, 0.5f, 0.03f);
    s.tw->SetTimeScale(0);
    const float frozen = s.bg().color.a;
    s.tw.Frames(30);
    EXPECT_EQ(s.bg().color.a, frozen) << "game time stands still, so does the warning";
    EXPECT_TRUE(hud.ZoneHitRunning());
    s.tw->SetTimeScale(1);
    // 0.2 s after the restart about 0.17 of the alpha is left. Had the first fade gone on beside
    // the second, the two together would have finished after 0.15 s. The next 0.15 s passes the
    // 0.3 s end.
    s.tw.Seconds(0.2f);
    EXPECT_TRUE(s.bg().Object().ActiveSelf());
    s.tw.Seconds(0.15f);
    EXPECT_FALSE(s.bg().Object().ActiveSelf());
    EXPECT_FALSE(label.ActiveSelf());
    EXPECT_FALSE(hud.ZoneHitRunning());

    // A clear start colour: on and straight off again, inside the call.
    hud.BgTo = {1, 0, 0, 0};
    hud.ShowZoneHit();
    EXPECT_FALSE(s.bg().Object().ActiveSelf());
    EXPECT_FALSE(label.ActiveSelf());
    EXPECT_FALSE(hud.ZoneHitRunning());
}

TEST(Hud, TheReturnLabelPulsesWithoutEnd) {
    HudStage s;
    engine::Transform& label = s.hud().ReturnZoneLabel->GetTransform();
    // Both start outside the range of the pulse, so the first sample replaces them.
    float low = 10, high = 0;
    // Sampled on every frame, about 37 times a period, so the extremes are met closely enough for
    // the 0.02 tolerance.
    for (int f = 0; f < 150; ++f) {  // 2.5 s: four periods
        s.tw.Frame();
        low = std::min(low, label.LocalScale().x);
        high = std::max(high, label.LocalScale().x);
    }
    EXPECT_NEAR(high, 1.2f, 0.02f);
    EXPECT_NEAR(low, 0.8f, 0.02f);
}

TEST(Hud, DamageArrowsTurnByTheirAngleAndFadeAndShrinkAwayInEightTenths) {
    HudStage s;
    s.hud().ShowArrow(90);
    // A second arrow joins the first and does not replace it.
    s.hud().ShowArrow(-30);
    std::vector<engine::SceneObject*> arrows = s.Arrows();
    ASSERT_EQ(arrows.size(), 2u);
    EXPECT_NEAR(HudStage::Turn(*arrows[0]), 90, 0.01f);
    EXPECT_NEAR(HudStage::Turn(*arrows[1]), -30, 0.01f);
    // The arrow itself sits on the socket; only its turn tells the side.
    EXPECT_EQ(arrows[0]->GetTransform().LocalPosition(), Vec3(0));

    s.tw.Seconds(0.4f);
    // Asked for afresh after the frames, since pointers taken earlier may belong to arrows already
    // gone.
    for (engine::SceneObject* a : s.Arrows()) {
        engine::Image& img = HudStage::ImageOf(*a);
        EXPECT_NEAR(img.color.a, 0.5f, 0.05f);
        EXPECT_NEAR(img.GetTransform().LocalScale().x, img.color.a, 1e-5f) << "it shrinks as it fades";
    }
    // Game time frozen: they wait.
    s.tw->SetTimeScale(0);
    // Longer than an arrow's whole life, so any use of real time would clear them. Then 0.4 + 0.35
    // = 0.75 s of game time keeps them and 0.85 s ends them.
    s.tw.Seconds(1);
    EXPECT_EQ(s.Arrows().size(), 2u);
    s.tw->SetTimeScale(1);
    s.tw.Seconds(0.35f);
    EXPECT_EQ(s.Arrows().size(), 2u);
    s.tw.Seconds(0.1f);
    EXPECT_TRUE(s.Arrows().empty());
}

TEST(Hud, KeyKShowsAnArrowFromARandomSide) {
    HudStage s;
    EXPECT_TRUE(s.Arrows().empty());
    std::vector<float> turns;
    for (int i = 0; i < 6; ++i) {
        s.Press(engine::Key::K);
        const auto arrows = s.Arrows();
        // Each press takes two frames, so all six need about 0.2 s, well within the 0.8 s an arrow
        // lives. None has gone yet and the count grows by one each time.
        ASSERT_EQ(arrows.size(), 1u + i);
        turns.push_back(HudStage::Turn(*arrows.back()));
        EXPECT_GE(turns.back(), -180.0f);
        EXPECT_LE(turns.back(), 180.0f);
    }
    EXPECT_NE(turns.front(), turns.back()) << "each press draws its own side";
}

TEST(Hud, ThePickButtonGrowsShrinksOnAClickButStaysAndHidesWhenThePlayerLeaves) {
    // Every click that reaches the weapon is refused with a log line, since the stage has no
    // player. Counting those lines counts the clicks.
    engine::LogCapture log;  // the weapon has nobody to go to
    HudStage s;
    HUD& hud = s.hud();
    WeaponItem* rifle = s.tw->Instantiate("AK74Pickup", Vec3(50, 0, 50), engine::IdentityQuat())->GetComponent<WeaponItem>();
    ASSERT_NE(rifle, nullptr);
    engine::SceneObject& button = *hud.PickWeaponButton.Get();
    EXPECT_FALSE(hud.PickWeaponShown());

    hud.ShowWeapon(rifle);
    EXPECT_TRUE(hud.PickWeaponShown());
    EXPECT_EQ(hud._weaponImg->Sprite(), "weapon/AK74/Green");
    // Long enough for the button to have grown to its full size, which the press below needs.
    s.tw.Seconds(0.35f);
    EXPECT_NEAR(button.GetTransform().LocalScale().x, 1, 1e-4f);

    const auto refusals = [&] { return std::count_if(log.Lines().begin(), log.Lines().end(), [](const engine::LogLine& l) {
                                    return l.text.find("no player has come to take it") != std::string::npos;
                                }); };
    s.Press(engine::Key::E);  // the same click a touch makes
    EXPECT_EQ(refusals(), 1) << "the click asked the weapon to go to the player";
    s.tw.Seconds(0.35f);
    EXPECT_NEAR(button.GetTransform().LocalScale().x, 0, 1e-4f);
    EXPECT_TRUE(hud.PickWeaponShown()) << "shrunk, not hidden";
    // The button is still active, only scaled to nothing, so its being shown is not enough to let
    // the key through.
    s.Press(engine::Key::E);
    EXPECT_EQ(refusals(), 1) << "a button shrunk away is not pressed again";

    hud.HideWeapon();
    EXPECT_FALSE(hud.PickWeaponShown());
    // Hiding the button does not forget the weapon.
    EXPECT_EQ(hud.CachedWeapon(), rifle);
}

TEST(Hud, QOpensTheBoxOnTheButtonWhichThenHidesIt) {
    engine::LogCapture log;  // a box without weapons says so
    HudStage s;
    HUD& hud = s.hud();
    BoxController* box = s.tw.Create("Box")->AddComponent<BoxController>();
    // The box exists, but the HUD has not been told of it, so the key has nothing to act on.
    s.Press(engine::Key::Q);
    EXPECT_FALSE(box->Opened) << "no button on screen, nothing to press";

    hud.ShowOpenBox(box);
    EXPECT_TRUE(hud.OpenBoxShown());
    s.Press(engine::Key::Q);
    EXPECT_TRUE(box->Opened);
    // Unlike the pick button, which shrinks and stays active, this one is hidden by its own click.
    EXPECT_FALSE(hud.OpenBoxShown());
    EXPECT_EQ(hud.CachedBox(), box);
}

TEST(Hud, ShakeItemFillsTheSecondSlotWithTheWeaponShownAndDimsTheOthers) {
    HudStage s;
    HUD& hud = s.hud();
    ASSERT_GE(hud.Items.size(), 3u);
    WeaponItem* gun = s.tw->Instantiate("MAC15Pickup", Vec3(50, 0, 50), engine::IdentityQuat())->GetComponent<WeaponItem>();
    // Must come before ShakeItem, which puts the weapon last shown into the slot.
    hud.ShowWeapon(gun);
    // Two clearly different colours of the test's own, so that the checks do not depend on what
    // the content sets.
    hud.SelectedColor = {1, 0.5f, 0, 1};
    hud.UnselectedColor = {0, 0, 0.5f, 0.5f};
    // A reference into the list, so the checks after ShakeItem see the slot as it is then.
    const ItemStructure& slot = hud.Items[1];
    ASSERT_FALSE(slot.ItemIcon->Object().ActiveSelf());
    ASSERT_TRUE(slot.Empty->ActiveSelf());

    hud.ShakeItem();
    EXPECT_TRUE(slot.ItemIcon->Object().ActiveSelf());
    EXPECT_EQ(slot.ItemIcon->Sprite(), "weapon/MAC15/Cyan");
    EXPECT_EQ(slot.ItemName->text, "MAC15") << "the taken weapon's own name";
    EXPECT_FALSE(slot.Empty->ActiveSelf());
    s.tw.Seconds(0.8f);  // the shake, then the scale
    // Reads the image on the slot itself, which carries the tint, and not the weapon's icon.
    const auto colourOf = [](const ItemStructure& i) { return i.Item->GetComponent<engine::Image>()->color; };
    EXPECT_NEAR(slot.Item->GetTransform().LocalScale().x, 0.75f, 1e-3f);
    EXPECT_EQ(colourOf(slot), hud.SelectedColor);
    // The slots on either side of the filled one shrink to 0.5, against 0.75 for the selected
    // slot, and stay empty.
    for (std::size_t i : {0u, 2u}) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(hud.Items[i].Item->GetTransform().LocalScale().x, 0.5f, 1e-3f);
        EXPECT_EQ(colourOf(hud.Items[i]), hud.UnselectedColor);
        EXPECT_TRUE(hud.Items[i].Empty->ActiveSelf()) << "only slot 1 is filled";
    }
}

TEST(Hud, WithoutAReturnLabelItSaysSoAndGoesOn) {
    testing_support::TestWorld tw{{.withContent = false}};
    engine::LogCapture log;
    // Added bare, with no fields read, so none of its widgets is set.
    HUD* hud = tw.Create("HUD")->AddComponent<HUD>();
    tw.Frame();
    EXPECT_TRUE(log.Contains("There is no return zone."));
    EXPECT_EQ(hud->AliveText(), "60/60");
    hud->ShowZoneHit();  // no widgets: nothing to show, nothing breaks
    tw.Seconds(1);
    EXPECT_FALSE(hud->ZoneHitRunning());
}

}  // namespace
