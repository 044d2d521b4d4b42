// The front end's screens: the matchmaking count-up and its launch, the dots of both
// screens, the icon's pulse and rocking, the loading screen's bar and problem, and the
// lobby's info and Play button; then the same screens as the content builds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/frontend/DataManager.h"
#include "game/frontend/Lobby.h"
#include "game/frontend/LoaderIdle.h"
#include "game/frontend/LobbyLoaderIdle.h"
#include "tests/support/TestWorld.h"

namespace {

// Runs the matchmaking, loading and lobby screens in small test worlds and reads back their
// labels, bar, icon and flags. The stage structs build a screen from JSON text, keep raw pointers
// into the world they own, and put counters or time lists where a launch would go. Most tests show
// a screen, let frames or seconds pass, then compare; the icon step cases call the step directly
// instead. The last two tests load the real scenes, so they also check how the content is wired.
// Times are compared with a slack of about one frame of this length, since a change is seen at a
// frame's end.
constexpr float kFrame = 1.0f / 60.0f;

// A screen with its label, icon and (for matchmaking) count label, as content makes it.
std::string ScreenTemplate(const std::string& name, const std::string& type, bool active) {
    // The field values are the names of the children built below, so renaming a child means
    // renaming it here too. Both strings are pasted into the JSON unescaped.
    std::string fields = R"("LoadingLabel": "Label", "IconTransf": "Icon")";
    // The extra field starts with its own comma because it follows the two shared ones. All four
    // children are built for both types; a type is just not given the field it has no use for.
    if (type == "LobbyLoaderIdle") fields += R"(, "CountLabel": "Count")";
    if (type == "LoaderIdle") fields += R"(, "ProgressBar": "Bar")";
    return R"({"name": ")" + name + R"(", "active": )" + (active ? "true" : "false") +
           R"(, "components": [{"type": ")" + type + R"(", )" + fields + R"(}],
        "children": [{"name": "Label", "components": [{"type": "Text"}]},
                     {"name": "Count", "components": [{"type": "Text"}]},
                     {"name": "Bar", "components": [{"type": "Image", "FillMethod": "Horizontal"}]},
                     {"name": "Icon"}]})";
}

// Gives null when the path finds no object. The callers use the result unchecked, so a wrong child
// name in a template ends in a null access, not in a failed expectation.
engine::Text* TextAt(engine::SceneObject* root, const char* path) {
    engine::Transform* t = root->GetTransform().Find(path);
    return t ? t->Object().GetComponent<engine::Text>() : nullptr;
}

// ---------------------------------------------------------------- the count-up

struct CountStage {
    // The screen is built inactive so that nothing counts before a test calls Show. The launch
    // callback holds this stage's address, so a stage must stay where it was built: copying or
    // moving it would leave the callback writing to the old one.
    explicit CountStage(std::uint64_t seed) : tw({.seed = seed, .withContent = false}) {
        tw.AddTemplate(ScreenTemplate("Matchmaking", "LobbyLoaderIdle", false));
        root = tw.Instantiate("Matchmaking");
        screen = root->GetComponent<LobbyLoaderIdle>();
        count = TextAt(root, "Count");
        screen->SetLaunch([this] { launches.push_back(tw->GetClock().gameTime); });
    }
    // The world owns the object and components that the pointers below refer to; they are good for
    // as long as this member lives.
    testing_support::TestWorld tw;
    engine::SceneObject* root = nullptr;
    LobbyLoaderIdle* screen = nullptr;
    engine::Text* count = nullptr;
    std::vector<double> launches;  // game times the battle was asked for
};

// What the count label showed, one entry per change, with the game time it changed.
struct Shown {
    std::string text;
    double at;
};

// Shows the screen and notes the label at once, before a frame has run, so the first entry is the
// starting count. After that the label is compared once per frame, which makes each noted time
// exact to a frame. The last entry is the text the run ended on.
std::vector<Shown> RunCountUp(CountStage& s, float seconds) {
    std::vector<Shown> shown;
    s.screen->Show();
    shown.push_back({s.count->text, s.tw->GetClock().gameTime});
    const int frames = static_cast<int>(seconds / kFrame);
    for (int i = 0; i < frames; ++i) {
        s.tw.Frame();
        if (s.count->text != shown.back().text) shown.push_back({s.count->text, s.tw->GetClock().gameTime});
    }
    return shown;
}

// Repeats the whole count-up for 200 seeds, as start and waits are random. The run length fits a
// start of 24 with a full match of 60: the texts 24 to 59 make 36 waits. A larger player count
// needs a longer run, or "Launching" may come too late to be seen.
TEST(Matchmaking, CountsFromAtMost41ToLaunchingThenAsksForTheBattleOnceASecondLater) {
    constexpr int kFull = GameManager::PLAYERS_COUNT;
    std::vector<int> starts;
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        CountStage s(seed);
        // The longest count-up: 36 steps of 0.7 s and the 1 s pause; then some more to
        // see that nothing is asked for twice.
        const std::vector<Shown> shown = RunCountUp(s, 36 * 0.7f + 1 + 3);
        ASSERT_GE(shown.size(), 2u);

        const std::string suffix = "/" + std::to_string(kFull);
        int n = -1;
        // Stops before the last entry, which should be "Launching": it has no number to parse and
        // no later entry to measure its wait against. It is checked after the loop.
        for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
            const std::string& text = shown[i].text;
            // A text no longer than the suffix is turned into an empty string, which fails the
            // comparison. Without that test the unsigned subtraction would wrap and substr would
            // throw.
            ASSERT_EQ(text.size() > suffix.size() ? text.substr(text.size() - suffix.size()) : "", suffix) << text;
            // stoi stops at the slash, so a text such as "24/60" reads as 24.
            const int value = std::stoi(text);
            if (i == 0) {
                EXPECT_GE(value, 24);
                EXPECT_LE(value, 41);
                starts.push_back(value);
            } else {
                EXPECT_EQ(value, n + 1) << "the count goes up one at a time";
            }
            EXPECT_LT(value, kFull) << "a full match is never drawn as a count";
            n = value;
            // Each step waits 0.1 to 0.7 s; frames round a wait up by under one frame.
            const double gap = shown[i + 1].at - shown[i].at;
            // The small slack below 0.1 s is for rounding in the summed frame times; frames
            // themselves can only make a wait longer.
            EXPECT_GE(gap, 0.1 - 1e-4);
            EXPECT_LE(gap, 0.7 + kFrame + 1e-4);
        }
        // n holds the last count drawn, so this shows that the label went on to one short of full
        // before it changed to "Launching".
        EXPECT_EQ(n, kFull - 1);
        EXPECT_EQ(shown.back().text, "Launching");
        // Must be an ASSERT, as the next line reads the first element. The run goes on for seconds
        // after the first launch, so a repeated one would be counted here.
        ASSERT_EQ(s.launches.size(), 1u);
        EXPECT_NEAR(s.launches[0] - shown.back().at, 1.0, kFrame + 1e-4);
    }
    // Over the seeds the start is drawn from the whole range, both ends included.
    EXPECT_EQ(*std::min_element(starts.begin(), starts.end()), 24);
    EXPECT_EQ(*std::max_element(starts.begin(), starts.end()), 41);
    // Both ends included, 24 to 41 is 41 - 24 + 1 = 18 values. The seeds are fixed, so the set of
    // starts is the same on every run; a change in how random numbers are drawn can change it.
    EXPECT_EQ(std::set<int>(starts.begin(), starts.end()).size(), 18u);
}

// Joins each text with its time, so two runs are equal only if the start and every wait agree.
// Comparing texts alone would miss a difference in the waits.
TEST(Matchmaking, SameSeedSameCountUp) {
    auto run = [](std::uint64_t seed) {
        CountStage s(seed);
        std::vector<std::string> texts;
        for (const Shown& v : RunCountUp(s, 8)) texts.push_back(v.text + "@" + std::to_string(v.at));
        return texts;
    };
    EXPECT_EQ(run(5), run(5));
    EXPECT_NE(run(5), run(6));
}

TEST(Matchmaking, HidingStopsTheCountAndShowingAgainStartsItOver) {
    CountStage s(3);
    s.screen->Show();
    s.tw.Seconds(2);
    s.screen->Hide();
    const std::string frozen = s.count->text;
    // Longer than a whole count-up, so a count that went on while hidden would have changed the
    // label and asked for the battle by now.
    s.tw.Seconds(30);
    EXPECT_EQ(s.count->text, frozen);
    EXPECT_TRUE(s.launches.empty());
    s.screen->Show();
    EXPECT_LE(std::stoi(s.count->text), 41);
    // Enough for the slowest case: 36 waits of 0.7 s are 25.2 s, up to a frame of rounding on each
    // adds 0.6 s, and the pause takes 1 s, together 26.8 s.
    s.tw.Seconds(27);
    EXPECT_EQ(s.launches.size(), 1u);
}

// ---------------------------------------------------------------- the dots

struct DotsCase {
    const char* type;
    const char* base;
};

class Dots : public testing::TestWithParam<DotsCase> {};

// Switches the object on with SetActive instead of Show, so the dots must start from activation
// alone. That lets one test body serve both screen types.
TEST_P(Dots, EachTextStaysAddDotDelayAndTheCycleStartsOverOnEveryShow) {
    const DotsCase c = GetParam();
    testing_support::TestWorld tw{{.withContent = false}};
    tw.AddTemplate(ScreenTemplate("Screen", c.type, false));
    engine::SceneObject* root = tw.Instantiate("Screen");
    engine::Text* label = TextAt(root, "Label");
    const std::string base = c.base;
    // Four texts make one cycle of 1.2 s; the last two entries repeat the first two to show that
    // it wraps from three dots back to none.
    const std::vector<std::string> cycle = {base, base + ".", base + "..", base + "...", base, base + "."};

    root->SetActive(true);
    // Sample mid-way through each 0.3 s.
    std::vector<std::string> seen;
    // Half a step of offset puts the samples at 0.15, 0.45, 0.75 s and so on, far from the changes
    // at multiples of 0.3 s, where a frame of rounding could give either text.
    tw.Seconds(0.15f);
    for (std::size_t i = 0; i < cycle.size(); ++i) {
        seen.push_back(label->text);
        tw.Seconds(0.3f);
    }
    EXPECT_EQ(seen, cycle);

    // By now 1.95 s have passed and the label stands at two dots, so reading the bare text right
    // after switching on proves a restart and not a lucky moment in the cycle.
    root->SetActive(false);
    root->SetActive(true);
    EXPECT_EQ(label->text, base);
}

INSTANTIATE_TEST_SUITE_P(BothScreens, Dots,
                         testing::Values(DotsCase{"LoaderIdle", "loading"},
                                         DotsCase{"LobbyLoaderIdle", "Waiting players"}),
                         [](const auto& info) { return std::string(info.param.type); });

// ---------------------------------------------------------------- the icon

struct IconStage {
    // The screen starts hidden, so a test can either show it and run frames or leave it hidden and
    // call StepIcon itself.
    IconStage() {
        tw.AddTemplate(ScreenTemplate("Screen", "LoaderIdle", false));
        root = tw.Instantiate("Screen");
        screen = root->GetComponent<LoaderIdle>();
        icon = &root->GetTransform().Find("Icon")->Object().GetTransform();
    }
    float Scale() const { return icon->LocalScale().x; }
    float Angle() const { return icon->LocalEulerAngles().z; }
    testing_support::TestWorld tw{{.withContent = false}};
    engine::SceneObject* root = nullptr;
    LoaderIdle* screen = nullptr;
    engine::Transform* icon = nullptr;
};

// The icon begins at scale 1 and angle 0 with both flags false. One frame takes off 0.4/60 of
// scale and 10/60 of a degree; the angle then reads 359.83, which counts as past the lower bound,
// so the next frame adds the same amount back.
TEST(IdleIcon, FirstFrameShrinksAndItsBackStepWrapsSoItTurnsForward) {
    IconStage s;
    s.screen->Show();
    ASSERT_FALSE(s.screen->IconGrowing());
    ASSERT_FALSE(s.screen->IconTurningForward());
    s.tw.Frame();
    EXPECT_NEAR(s.Scale(), 1 - 0.4f * kFrame, 1e-5);
    EXPECT_FALSE(s.screen->IconGrowing());
    EXPECT_NEAR(s.Angle(), 360 - 10 * kFrame, 1e-3);  // wrapped: read as above 250
    EXPECT_TRUE(s.screen->IconTurningForward());
    s.tw.Frame();
    EXPECT_NEAR(s.Angle(), 0, 1e-3);  // forward again
}

TEST(IdleIcon, PulsesAndRocksBetweenItsBoundsOnceUnderway) {
    IconStage s;
    s.screen->Show();
    s.tw.Seconds(3);  // past the first wrap and up into the rocking range
    // Each start value lies outside what the icon can reach here, so the first frame replaces it.
    float minScale = 10, maxScale = 0, minAngle = 360, maxAngle = -360;
    int scaleTurns = 0, angleTurns = 0;
    bool growing = s.screen->IconGrowing(), forward = s.screen->IconTurningForward();
    // 20 s are 1200 frames. A scale swing of 0.1 is 15 steps of 0.4/60, and turning one step past
    // the bound makes it about 16 frames, so 1200 / 16 = 75 turns is the least expected below.
    for (int i = 0; i < 60 * 20; ++i) {
        s.tw.Frame();
        minScale = std::min(minScale, s.Scale());
        maxScale = std::max(maxScale, s.Scale());
        minAngle = std::min(minAngle, s.Angle());
        maxAngle = std::max(maxAngle, s.Angle());
        // Adds one when the flag differs from the frame before. The old flags must be updated
        // after both comparisons, or no turn would be counted.
        scaleTurns += s.screen->IconGrowing() != growing;
        angleTurns += s.screen->IconTurningForward() != forward;
        growing = s.screen->IconGrowing();
        forward = s.screen->IconTurningForward();
    }
    // Each turn happens one step past a bound.
    EXPECT_NEAR(minScale, 0.95f, 0.4f * kFrame + 1e-4);
    EXPECT_NEAR(maxScale, 1.05f, 0.4f * kFrame + 1e-4);
    EXPECT_NEAR(minAngle, 5, 10 * kFrame + 1e-3);
    EXPECT_NEAR(maxAngle, 22, 10 * kFrame + 1e-3);
    // In 20 s: 0.1 of scale at 0.4/s turns 80 times, 17 degrees at 10/s 11 times.
    EXPECT_GE(scaleTurns, 75);
    EXPECT_GE(angleTurns, 10);
}

struct IconStep {
    const char* what;
    float scale, angle;
    bool growing, forward;
    float dt;
    float wantScale, wantAngle;
    bool wantGrowing, wantForward;
};

class IdleIconSteps : public testing::TestWithParam<IconStep> {};

// Tests a single step: the icon moves by dt in its current direction, and then the new value
// decides whether the flag flips. The move is therefore still in the old direction on the step
// that turns.
TEST_P(IdleIconSteps, TurnsOnlyPastABound) {
    const IconStep c = GetParam();
    IconStage s;
    s.icon->SetLocalScale(engine::Vec3(c.scale));
    s.icon->SetLocalEulerAngles({0, 0, c.angle});
    // The flags start false; a case that starts growing or forward gets there by a
    // step of nothing from under the lower bounds.
    if (c.growing || c.forward) {
        const engine::Vec3 scale = s.icon->LocalScale();
        const engine::Vec3 euler = s.icon->LocalEulerAngles();
        // Only the flag the case asks for is set off: 0.9 is under the lower scale bound of 0.95
        // and 2 under the lower angle bound of 5, while 1.0 and 10 lie between the bounds and
        // leave their flag false.
        s.icon->SetLocalScale(engine::Vec3(c.growing ? 0.9f : 1.0f));
        s.icon->SetLocalEulerAngles({0, 0, c.forward ? 2.0f : 10.0f});
        // A zero dt moves nothing but still runs the bound checks, which is what flips the flags.
        s.screen->StepIcon(0);
        ASSERT_EQ(s.screen->IconGrowing(), c.growing);
        ASSERT_EQ(s.screen->IconTurningForward(), c.forward);
        // Puts back the case's own start, since the values used to set the flags would spoil the
        // step under test.
        s.icon->SetLocalScale(scale);
        s.icon->SetLocalEulerAngles(euler);
    }
    s.screen->StepIcon(c.dt);
    EXPECT_NEAR(s.Scale(), c.wantScale, 1e-4);
    EXPECT_NEAR(s.Angle(), c.wantAngle, 1e-3);
    EXPECT_EQ(s.screen->IconGrowing(), c.wantGrowing);
    EXPECT_EQ(s.screen->IconTurningForward(), c.wantForward);
}

// Scale moves 0.4 and angle 10 per second. In GrowingOverUpperShrinks, 0.05 s takes 1.04 to 1.06,
// over 1.05, so growing ends, while 10 goes to 10.5 and keeps its direction. In
// BackWrappedBelowZeroTurnsForward, 0.5 - 1 reads back as 359.5 and turns forward; 199 in the last
// case is not taken for a wrap, and the upper bound does not matter while going back.
INSTANTIATE_TEST_SUITE_P(
    Steps, IdleIconSteps,
    testing::Values(
        // what, scale, angle, growing, forward, dt, want scale, want angle, want flags
        IconStep{"ShrinkingAboveLowerKeepsShrinking", 1.0f, 10, false, false, 0.1f, 0.96f, 9, false, false},
        IconStep{"ShrinkingUnderLowerGrows", 0.96f, 10, false, false, 0.05f, 0.94f, 9.5f, true, false},
        IconStep{"GrowingOverUpperShrinks", 1.04f, 10, true, true, 0.05f, 1.06f, 10.5f, false, true},
        IconStep{"ForwardOverUpperTurnsBack", 1.0f, 21.5f, false, true, 0.1f, 0.96f, 22.5f, false, false},
        IconStep{"BackUnderLowerTurnsForward", 1.0f, 5.5f, false, false, 0.1f, 0.96f, 4.5f, false, true},
        IconStep{"BackWrappedBelowZeroTurnsForward", 1.0f, 0.5f, false, false, 0.1f, 0.96f, 359.5f, false, true},
        IconStep{"BackFarFromBothBoundsKeepsGoingBack", 1.0f, 200, false, false, 0.1f, 0.96f, 199, false, false}),
    [](const auto& info) { return std::string(info.param.what); });

// ---------------------------------------------------------------- the loading screen

struct LoaderStage {
    // The label and the bar are looked up while the screen is still hidden, so finding them must
    // not depend on the object being active.
    LoaderStage() {
        tw.AddTemplate(ScreenTemplate("Loading", "LoaderIdle", false));
        root = tw.Instantiate("Loading");
        loader = root->GetComponent<LoaderIdle>();
        label = TextAt(root, "Label");
        bar = root->GetTransform().Find("Bar")->Object().GetComponent<engine::Image>();
    }
    testing_support::TestWorld tw{{.withContent = false}};
    engine::SceneObject* root = nullptr;
    LoaderIdle* loader = nullptr;
    engine::Text* label = nullptr;
    engine::Image* bar = nullptr;
};

TEST(LoadingScreen, TheBarNeverGoesBackWhileShownAndStartsAtZeroOnShow) {
    LoaderStage s;
    s.loader->Show();
    EXPECT_TRUE(s.loader->Shown());
    EXPECT_EQ(s.bar->FillAmount(), 0);
    struct Step {
        float given, want;
    };
    // The order matters, as each step starts from the progress the last one left. After 0.4, both
    // 0.2 and NaN leave it at 0.4; 2.0 is cut to 1, and 0.5 cannot pull it back from there.
    for (const Step& step : {Step{0.4f, 0.4f}, Step{0.2f, 0.4f}, Step{NAN, 0.4f}, Step{0.7f, 0.7f},
                             Step{2.0f, 1.0f}, Step{0.5f, 1.0f}}) {
        s.loader->SetProgress(step.given);
        EXPECT_FLOAT_EQ(s.loader->Progress(), step.want) << step.given;
        // No frame runs between the call and this read, so SetProgress has to move the bar itself.
        EXPECT_FLOAT_EQ(s.bar->FillAmount(), step.want) << step.given;
    }
    s.loader->Hide();
    EXPECT_FALSE(s.loader->Shown());
    EXPECT_FALSE(s.root->ActiveSelf());
    s.loader->Show();
    EXPECT_EQ(s.loader->Progress(), 0);
    EXPECT_EQ(s.bar->FillAmount(), 0);
    s.loader->SetProgress(0.3f);
    s.loader->Show();  // shown again while up: the bar starts over too
    EXPECT_EQ(s.loader->Progress(), 0);
}

TEST(LoadingScreen, AProblemReplacesTheDotsUntilTheNextShow) {
    LoaderStage s;
    const std::string problem = "The tutorial is not in this build yet";
    s.loader->Show();
    // Lets the dots get going first, so that the problem has to stop a running cycle and not just
    // one that is about to start.
    s.tw.Seconds(0.5f);
    s.loader->ShowProblem(problem);
    EXPECT_EQ(s.label->text, problem);
    // Longer than the 1.2 s cycle of the dots, so any text they still wrote would show.
    s.tw.Seconds(2);
    EXPECT_EQ(s.label->text, problem) << "the dots must not come back";
    EXPECT_TRUE(s.loader->ShowingProblem());

    s.loader->Show();
    EXPECT_FALSE(s.loader->ShowingProblem());
    EXPECT_EQ(s.label->text, "loading");
    // Just past the first 0.3 s: one dot shows that the cycle runs again and began at this Show.
    s.tw.Seconds(0.35f);
    EXPECT_EQ(s.label->text, "loading.");

    // On a hidden screen the problem shows it, still without the dots.
    s.loader->Hide();
    // Activating the screen normally starts the dots, so the problem must win over the start that
    // its own call causes. The wait of 1 s below would cover three changes of the dots.
    s.loader->ShowProblem(problem);
    EXPECT_TRUE(s.loader->Shown());
    s.tw.Seconds(1);
    EXPECT_EQ(s.label->text, problem);
}

// ---------------------------------------------------------------- the lobby

struct LobbyStage {
    // Sets up the record and the templates but not the lobby itself, so that a test can still
    // change the record before Build. The experience of 125 out of 500 per level should fill the
    // bar to 0.25.
    LobbyStage() {
        dm = tw.Create("GameCore")->AddComponent<DataModule::DataManager>();
        dm->Data.NickName = "Kestrel";
        dm->Data.UserLevel = 7;
        dm->Data.Money = 1234;
        dm->Data.LevelExperience = 125;
        dm->Balance.ExperiencePerLevel = 500;
        tw.AddTemplate(ScreenTemplate("Matchmaking", "LobbyLoaderIdle", false));
        tw.AddTemplate(R"({"name": "LobbyCanvas",
            "components": [{"type": "Lobby", "LevelNum": "Level", "NicknameVal": "Nick", "LevelLabel": "Caption",
                            "CoinVal": "Coins", "LevelProgress": "Bar", "LobbyPanel": "Matchmaking",
                            "PlayButton": "Play"}],
            "children": [{"name": "Level", "components": [{"type": "Text"}]},
                         {"name": "Nick", "components": [{"type": "Text"}]},
                         {"name": "Caption", "components": [{"type": "Text", "Text": "LEVEL"}]},
                         {"name": "Coins", "components": [{"type": "Text"}]},
                         {"name": "Bar", "components": [{"type": "Image", "FillMethod": "Horizontal"}]},
                         {"name": "Play", "components": [{"type": "Image"}, {"type": "Button"}]},
                         {"template": "Matchmaking"}]})");
    }
    // The lobby is active as soon as it is instantiated and reads the record then, so the data
    // must be in place before this call. The launches are replaced by counters that hold this
    // stage's address, so the stage must not be copied or moved.
    void Build() {
        root = tw.Instantiate("LobbyCanvas");
        lobby = root->GetComponent<Lobby>();
        panel = &root->GetTransform().Find("Matchmaking")->Object();
        panel->GetComponent<LobbyLoaderIdle>()->SetLaunch([this] { ++battles; });
        lobby->SetTutorialLaunch([this] { ++tutorials; });
    }
    std::string Label(const char* name) { return TextAt(root, name)->text; }
    float Fill() { return root->GetTransform().Find("Bar")->Object().GetComponent<engine::Image>()->FillAmount(); }

    testing_support::TestWorld tw{{.withContent = false}};
    DataModule::DataManager* dm = nullptr;
    engine::SceneObject* root = nullptr;
    engine::SceneObject* panel = nullptr;
    Lobby* lobby = nullptr;
    int tutorials = 0, battles = 0;
};

TEST(Lobby, FillsItsInfoFromTheRecordWhenActiveAndWhenTheRecordArrives) {
    LobbyStage s;
    s.Build();
    EXPECT_EQ(s.Label("Level"), "7");
    EXPECT_EQ(s.Label("Coins"), "1234");
    EXPECT_EQ(s.Label("Nick"), "Kestrel");
    EXPECT_EQ(s.Label("Caption"), "LEVEL");
    EXPECT_FLOAT_EQ(s.Fill(), 0.25f);
    EXPECT_FALSE(s.lobby->DataReady());

    s.dm->Data.Money = 40;
    s.dm->Data.LevelExperience = 499;
    // Stands for the record arriving: the labels are refreshed without the lobby being switched
    // off and on, and DataReady turns true only here, not by the first fill.
    s.lobby->OnDataLoaded();
    EXPECT_TRUE(s.lobby->DataReady());
    EXPECT_EQ(s.Label("Coins"), "40");
    EXPECT_FLOAT_EQ(s.Fill(), 499.0f / 500.0f);

    // Coming back to the lobby shows the record as it is by then.
    s.dm->Data.UserLevel = 8;
    s.dm->Data.LevelExperience = 0;
    // OnDataLoaded is not called this time, so the new level and the empty bar can come only from
    // the lobby being activated again.
    s.root->SetActive(false);
    s.root->SetActive(true);
    EXPECT_EQ(s.Label("Level"), "8");
    EXPECT_EQ(s.Fill(), 0);
}

struct PlayCase {
    const char* what;
    bool passedTutorial;
    bool wantMatchmaking;
    int wantTutorials;
};

class LobbyPlay : public testing::TestWithParam<PlayCase> {};

// One click must lead to exactly one of two ways: the panel opens and its count-up later asks for
// the battle, or the tutorial launch is called and the panel stays hidden.
TEST_P(LobbyPlay, LeadsToTheMatchmakingOrTheTutorial) {
    const PlayCase c = GetParam();
    LobbyStage s;
    // Set before Build, so the lobby has the flag from its first activation.
    s.dm->Data.PassedTutorial = c.passedTutorial;
    s.Build();
    ASSERT_NE(s.lobby->PlayButton(), nullptr);
    EXPECT_FALSE(s.panel->ActiveSelf());
    EXPECT_TRUE(s.lobby->PlayButton()->Click());
    EXPECT_EQ(s.panel->ActiveSelf(), c.wantMatchmaking);
    EXPECT_EQ(s.tutorials, c.wantTutorials);
    // Longer than the slowest count-up of 26.8 s. In the tutorial case the same wait shows that no
    // count-up was started out of sight.
    s.tw.Seconds(30);
    EXPECT_EQ(s.battles, c.wantMatchmaking ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Play, LobbyPlay,
                         testing::Values(PlayCase{"TutorialPassed", true, true, 0},
                                         PlayCase{"TutorialNotPassed", false, false, 1}),
                         [](const auto& info) { return std::string(info.param.what); });

// ---------------------------------------------------------------- as content builds them

TEST(FrontEndContent, TheLobbySceneShowsTheRecordAndItsPlayButtonOpensTheMatchmaking) {
    testing_support::TestWorld tw;
    // The data manager comes with this scene, so it is loaded first. Its pointer is used again
    // after the lobby has loaded, which needs the object to outlive the change of scene.
    ASSERT_TRUE(tw->LoadSceneNow("Startup"));
    auto* dm = tw->FindObjectOfType<DataModule::DataManager>();
    ASSERT_NE(dm, nullptr);
    dm->Data.PassedTutorial = true;
    ASSERT_TRUE(tw->LoadSceneNow("Lobby"));
    Lobby* lobby = tw->FindObjectOfType<Lobby>();
    ASSERT_NE(lobby, nullptr);
    ASSERT_NE(lobby->PlayButton(), nullptr);
    // The argument lets the search find inactive objects; the panel is hidden until Play is
    // clicked and would be missed without it.
    auto* panel = tw->FindObjectOfType<LobbyLoaderIdle>(true);
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->Object().ActiveInHierarchy());
    // The nickname is on some text of the lobby.
    bool nickShown = false;
    for (engine::Text* t : lobby->Object().GetComponentsInChildren<engine::Text>())
        nickShown |= t->text == dm->Data.NickName;
    EXPECT_TRUE(nickShown);

    int battles = 0;
    // Must come before the click, so that the count-up ends in this counter and not in whatever
    // launch was set before.
    panel->SetLaunch([&battles] { ++battles; });
    EXPECT_TRUE(lobby->PlayButton()->Click());
    EXPECT_TRUE(panel->Object().ActiveInHierarchy());
    tw.Seconds(28);
    EXPECT_EQ(battles, 1);
}

TEST(FrontEndContent, TheLoadingScreenDrawsOverEveryOtherCanvas) {
    testing_support::TestWorld tw;
    ASSERT_TRUE(tw->LoadSceneNow("Startup"));
    ASSERT_TRUE(tw->LoadSceneNow("Lobby"));
    engine::SceneObject* screen = tw.Instantiate("LoadingScreen");
    ASSERT_NE(screen, nullptr);
    auto* loader = screen->GetComponent<LoaderIdle>();
    ASSERT_NE(loader, nullptr);
    loader->Show();
    tw.Frame();
    const std::vector<engine::Canvas*> roots = engine::Canvas::Roots(tw.world());
    // With a single root canvas the check on the last one would pass without comparing anything,
    // so a second canvas has to be there.
    ASSERT_GE(roots.size(), 2u);
    // The last root is taken as the one drawn on top of the others.
    EXPECT_EQ(&roots.back()->Object(), screen);
    // The dots are on its label and the bar follows the progress.
    loader->SetProgress(0.5f);
    bool dots = false, bar = false;
    // rfind with position 0 tests for a prefix, so the label matches whatever number of dots it
    // has at this moment.
    for (engine::Text* t : screen->GetComponentsInChildren<engine::Text>()) dots |= t->text.rfind("loading", 0) == 0;
    for (engine::Image* i : screen->GetComponentsInChildren<engine::Image>())
        bar |= i->fillMethod == engine::FillMethod::Horizontal && i->FillAmount() == 0.5f;
    // The content may name its children as it likes: the label and the bar are found by what they
    // show, not by a path.
    EXPECT_TRUE(dots);
    EXPECT_TRUE(bar);
}

}  // namespace
