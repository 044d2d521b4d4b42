// The bots' brain: which behaviour the table picks, when the timer replaces it, the
// bound on behaviours that hand control back from their own start, and death.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "engine/core/Log.h"
#include "game/ai/AIController.h"
#include "game/ai/EnemyController.h"
#include "game/ai/IdleLogic.h"
#include "game/core/CharactersManager.h"
#include "tests/game/BotTableSupport.h"
#include "tests/support/TestWorld.h"

namespace ai_tests {
namespace {

using AIModule::AIController;
using AIModule::EnemyController;
using AIModule::EnemyLogic;
using AIModule::EnemyLogicStep;
using AIModule::ILogic;


// What the stand-in behaviours did, in order.
struct Journal {
    int inits = 0;
    int ends = 0;
    int ticks = 0;
};

class RecordingLogic : public ILogic {
public:
    explicit RecordingLogic(Journal& j) : _j(j) {}
    void InitLogic(EnemyController&) override { ++_j.inits; }
    void TickLogic(float) override { ++_j.ticks; }
    void EndLogic() override { ++_j.ends; }

private:
    Journal& _j;
};

// Hands control straight back from its own start, like a behaviour that finds
// nothing to do.
class HandBackLogic : public RecordingLogic {
public:
    using RecordingLogic::RecordingLogic;
    void InitLogic(EnemyController& ec) override {
        RecordingLogic::InitLogic(ec);
        ec.EndCurrentLogicItself();
    }
};

// A bot that stands still (so it "lands" on its own a few frames in) with a body and
// a brain, and a roster holding the table. Behaviour types the test lists run as
// recording stand-ins; the others are the real ones.
class Brain {
public:
    explicit Brain(std::vector<EnemyLogicStep> table, std::uint64_t seed = 3) : _tw({.seed = seed}) {
        auto* managers = _tw.Create("Managers");
        roster = managers->AddComponent<CharactersManager>();
        roster->NeedGenerate = false;
        roster->Logics = std::move(table);
        bot = _tw.Create("Bot");
        ec = bot->AddComponent<EnemyController>();
        ai = bot->AddComponent<AIController>();
    }
    template <class L = RecordingLogic>
    void StandIn(EnemyLogic type, bool canRun = true) {
        Journal& j = journals[type];
        ai->Overrides[type] = {[canRun](EnemyController&) { return canRun; },
                               [&j]() -> std::unique_ptr<ILogic> { return std::make_unique<L>(j); }};
    }
    // Frames until the first selection (landing, the short walk, the start delay).
    bool UntilFirstSelection() {
        for (int i = 0; i < 600 && ai->SelectionsMade() == 0; ++i) _tw.Frame();
        return ai->SelectionsMade() > 0;
    }
    testing_support::TestWorld& tw() { return _tw; }

    std::map<EnemyLogic, Journal> journals;
    CharactersManager* roster = nullptr;
    engine::SceneObject* bot = nullptr;
    EnemyController* ec = nullptr;
    AIController* ai = nullptr;

private:
    testing_support::TestWorld _tw;
};

struct SelectionCase {
    const char* what;
    std::vector<EnemyLogicStep> table;
    std::set<EnemyLogic> runnable;  // stand-ins that can run; other stand-ins cannot
    std::set<EnemyLogic> standIns;
    EnemyLogic expected;
    bool recordSelected;  // false: the fallback idle with no record
};

TEST(AIController, TheFirstSelectionTakesTheHighestPriorityThatCanRun) {
    const EnemyLogic E = EnemyLogic::LookForEnemy, Z = EnemyLogic::RunInZone, I = EnemyLogic::Idle;
    const std::vector<SelectionCase> cases = {
        {"highest that can run", {Step(I, 0), Step(E, 80), Step(Z, 100)}, {E}, {E, Z}, E, true},
        {"a tie goes to the earlier record", {Step(E, 50), Step(Z, 50), Step(I, 0)}, {E, Z}, {E, Z}, E, true},
        {"the same tie the other way round", {Step(Z, 50), Step(E, 50), Step(I, 0)}, {E, Z}, {E, Z}, Z, true},
        {"nothing above idle can run", {Step(E, 80), Step(Z, 90), Step(I, 0)}, {}, {E, Z}, I, true},
        {"a negative priority is never chosen", {Step(E, -1)}, {E}, {E}, I, false},
        {"the gun behaviour needs a pistol in hand", {Step(EnemyLogic::LookForGun, 90), Step(I, 0)}, {}, {}, I, true},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.what);
        Brain b(c.table);
        for (EnemyLogic t : c.standIns) c.runnable.count(t) ? b.StandIn(t, true) : b.StandIn(t, false);
        engine::LogCapture log;
        ASSERT_TRUE(b.UntilFirstSelection());
        EXPECT_EQ(b.ai->CurrentType(), c.expected);
        EXPECT_EQ(b.ai->SelectedLogic.has_value(), c.recordSelected);
        if (c.expected == I) {
            EXPECT_NE(dynamic_cast<AIModule::IdleLogic*>(b.ai->CurrentLogic()), nullptr);
        }
        for (EnemyLogic t : c.standIns) EXPECT_EQ(b.journals[t].inits, t == c.expected ? 1 : 0);
    }
}

TEST(AIController, ATableWithNothingToChooseLogsEveryAttemptAndIdles) {
    Brain b({});
    engine::LogCapture log;
    ASSERT_TRUE(b.UntilFirstSelection());
    int errors = 0;
    for (const auto& line : log.Lines())
        if (line.level == engine::LogLevel::Error && line.text == "SOME BAD NEW TO AI LOGIC!") ++errors;
    EXPECT_EQ(errors, AIController::kMaxAttempts);
    EXPECT_NE(dynamic_cast<AIModule::IdleLogic*>(b.ai->CurrentLogic()), nullptr);
    EXPECT_FALSE(b.ai->SelectedLogic.has_value());
}

struct TimerCase {
    const char* what;
    float minTime;
    bool onlyItself;
    int minInits, maxInits;  // over 21 s after the first selection
};

TEST(AIController, ThePeriodicTimerReplacesTheBehaviourByItsRecord) {
    const std::vector<TimerCase> cases = {
        // Ended and chosen again, a fresh object, every 5 s: at 0, 5, 10, 15, 20.
        {"every minimum time", 5, false, 5, 5},
        {"only the behaviour itself ends it", 5, true, 1, 1},
        // No minimum: every 1 to 3 s.
        {"no minimum time", -1, false, 1 + 21 / 3, 1 + 21},
    };
    for (const TimerCase& c : cases) {
        SCOPED_TRACE(c.what);
        Brain b({Step(EnemyLogic::LookForEnemy, 80, c.minTime, c.onlyItself), Step(EnemyLogic::Idle, 0, -1)});
        b.StandIn(EnemyLogic::LookForEnemy);
        ASSERT_TRUE(b.UntilFirstSelection());
        b.tw().Seconds(21);
        const Journal& j = b.journals[EnemyLogic::LookForEnemy];
        EXPECT_GE(j.inits, c.minInits);
        EXPECT_LE(j.inits, c.maxInits);
        EXPECT_EQ(j.ends, j.inits - 1);  // every replaced one was ended
        EXPECT_GT(j.ticks, 21 * 60 - 30);  // the current one ticks every frame
    }
}

TEST(AIController, ABehaviourThatAlwaysHandsBackFromItsStartIsBounded) {
    Brain b({Step(EnemyLogic::LookForEnemy, 80), Step(EnemyLogic::Idle, 0, -1)});
    b.StandIn<HandBackLogic>(EnemyLogic::LookForEnemy);
    ASSERT_TRUE(b.UntilFirstSelection());
    // One selection nests kMaxSelectionDepth deep, then stands idle with no record.
    EXPECT_EQ(b.ai->DepthLimitHits(), 1);
    EXPECT_EQ(b.journals[EnemyLogic::LookForEnemy].inits, AIController::kMaxSelectionDepth);
    EXPECT_EQ(b.ai->SelectionsMade(), AIController::kMaxSelectionDepth + 1);
    EXPECT_NE(dynamic_cast<AIModule::IdleLogic*>(b.ai->CurrentLogic()), nullptr);
    EXPECT_FALSE(b.ai->SelectedLogic.has_value());
    // With no record the timer tries the table again after 1 to 3 s, bounded each time.
    b.tw().Seconds(12);
    const int hits = b.ai->DepthLimitHits();
    EXPECT_GE(hits, 1 + 12 / 3);
    EXPECT_LE(hits, 1 + 12);
    EXPECT_EQ(b.ai->SelectionsMade(), hits * (AIController::kMaxSelectionDepth + 1));
}

TEST(AIController, DeathEndsTheBehaviourAndStopsChoosing) {
    Brain b({Step(EnemyLogic::LookForEnemy, 80, -1), Step(EnemyLogic::Idle, 0, -1)});
    b.StandIn(EnemyLogic::LookForEnemy);
    ASSERT_TRUE(b.UntilFirstSelection());
    b.tw().Seconds(1);
    b.ec->Death();
    const Journal before = b.journals[EnemyLogic::LookForEnemy];
    EXPECT_EQ(before.ends, before.inits);
    const int selections = b.ai->SelectionsMade();
    b.tw().Seconds(10);
    EXPECT_EQ(b.ai->SelectionsMade(), selections);
    EXPECT_EQ(b.journals[EnemyLogic::LookForEnemy].ticks, before.ticks);
    EXPECT_FALSE(b.ai->Enabled());
}

}  // namespace
}  // namespace ai_tests
