// The grid over the roster: every answer equals a scan of the roster in order, on
// random crowds (spread wide, packed into one cell, on cell edges, far apart) and
// inside a frame while characters die, leave, join and move; the grid is rebuilt once a
// frame unless the roster changes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/core/CharacterIndex.h"
#include "game/core/CharacterParameters.h"
#include "game/core/CharactersManager.h"
#include "tests/game/MatchFixture.h"

using engine::Vec3;
using testing_support::MatchFixture;
using testing_support::MatchOptions;
using Query = CharacterIndex::Query;

namespace {

// What the index must equal: the living characters of the roster, in order, whose
// distance passes the query's test.
std::vector<CharacterParameters*> Scan(const CharacterIndex::Roster& roster, const Query& q) {
    std::vector<CharacterParameters*> out;
    const float limit = q.radius * q.radius;
    for (const auto& ref : roster) {
        CharacterParameters* c = ref.Get();
        if (!c || !(c->CurrentHealth > 0)) continue;
        Vec3 d = c->GetTransform().Position() - q.center;
        if (q.horizontal) d.y = 0;
        const float d2 = glm::dot(d, d);
        if (q.includeEdge ? !(d2 > limit) : d2 < limit) out.push_back(c);
    }
    return out;
}

std::string Describe(const Query& q) {
    return engine::Str("centre (", q.center.x, ", ", q.center.y, ", ", q.center.z, ") radius ", q.radius,
                       q.horizontal ? " horizontal" : " 3D", q.includeEdge ? " edge in" : " edge out");
}

enum class Layout { Town, OneCell, CellEdges, FarApart };

Vec3 Place(Layout layout, std::mt19937& rng) {
    std::uniform_real_distribution<float> u(0, 1);
    switch (layout) {
        case Layout::Town:
            return {-150 + 300 * u(rng), 30 * u(rng), -150 + 300 * u(rng)};
        case Layout::OneCell:
            return {3 + 1.5f * u(rng), u(rng), 3 + 1.5f * u(rng)};
        case Layout::CellEdges:  // on multiples of the cell side and half of it
            return {4.0f * float(int(u(rng) * 20) - 10), 4.0f * float(int(u(rng) * 3)), 4.0f * float(int(u(rng) * 20) - 10)};
        case Layout::FarApart:
            if (u(rng) < 0.1f) return {u(rng) < 0.5f ? -5000.0f : 5000.0f, 0, 8000 * u(rng) - 4000};
            return {-20 + 40 * u(rng), 0, -20 + 40 * u(rng)};
    }
    return Vec3(0);
}

// A query near the crowd: often centred on a character, with a radius that is often
// exactly the distance to another one, sometimes 0, negative or unbounded.
Query RandomQuery(std::mt19937& rng, const std::vector<CharacterParameters*>& people, Layout layout) {
    std::uniform_real_distribution<float> u(0, 1);
    Query q;
    q.horizontal = u(rng) < 0.5f;
    q.includeEdge = u(rng) < 0.5f;
    auto someone = [&]() -> CharacterParameters* {
        return people.empty() ? nullptr : people[std::size_t(u(rng) * float(people.size())) % people.size()];
    };
    CharacterParameters* at = u(rng) < 0.6f ? someone() : nullptr;
    q.center = at ? at->GetTransform().Position() : Place(layout, rng);
    const float pick = u(rng);
    if (CharacterParameters* other = someone(); pick < 0.3f && other) {
        Vec3 d = other->GetTransform().Position() - q.center;
        if (q.horizontal) d.y = 0;
        q.radius = std::sqrt(glm::dot(d, d));
    } else if (pick < 0.35f) {
        q.radius = 0;
    } else if (pick < 0.4f) {
        q.radius = -(5 + 20 * u(rng));
    } else if (pick < 0.42f) {
        q.radius = std::numeric_limits<float>::infinity();
    } else {
        q.radius = 40 * u(rng) * u(rng);
    }
    return q;
}

struct Crowd {
    MatchFixture m{MatchOptions{.sockets = 0, .needGenerate = false}};
    std::vector<CharacterParameters*> people;  // everyone made, in the roster or not
    CharacterIndex::Roster& roster = m.roster().Characters;

    CharacterParameters* Add(const Vec3& at, float health = 100) {
        engine::SceneObject* o = m.world().CreateObject(engine::Str("C", people.size()));
        o->GetTransform().SetPosition(at);
        auto* c = o->AddComponent<CharacterParameters>();
        c->CurrentHealth = health;
        roster.push_back(CharactersManager::CharacterRef(c));
        people.push_back(c);
        return c;
    }
};

// Runs a function in the Update of every frame.
class Probe : public engine::Component {
public:
    std::function<void()> step;
    void Update() override {
        if (step) step();
    }
};

}  // namespace

TEST(CharacterIndex, RandomCrowdsMatchTheScan) {
    engine::LogCapture quiet;
    for (Layout layout : {Layout::Town, Layout::OneCell, Layout::CellEdges, Layout::FarApart})
        for (int size : {0, 1, 2, 60, 400}) {
            SCOPED_TRACE(engine::Str("layout ", int(layout), ", ", size, " characters"));
            Crowd crowd;
            std::mt19937 rng(1000u * unsigned(layout) + unsigned(size));
            std::uniform_real_distribution<float> u(0, 1);
            for (int i = 0; i < size; ++i) {
                const float roll = u(rng);
                crowd.Add(Place(layout, rng), roll < 0.1f ? 0.0f : roll < 0.15f ? -20.0f : 100.0f);
            }
            // Some destroyed (their handles read as none), and one listed twice.
            std::vector<CharacterParameters*> kept;
            for (std::size_t i = 0; i < crowd.people.size(); ++i)
                if (i % 17 == 3)
                    crowd.m.world().Destroy(&crowd.people[i]->Object());
                else
                    kept.push_back(crowd.people[i]);
            crowd.people = kept;
            if (size > 1) {
                const CharactersManager::CharacterRef twice = crowd.roster[1];
                crowd.roster.push_back(twice);
            }
            crowd.m.tw().Frame();

            CharacterIndex index;
            for (int k = 0; k < 300; ++k) {
                const Query q = RandomQuery(rng, crowd.people, layout);
                ASSERT_EQ(index.Find(crowd.m.world(), crowd.roster, q), Scan(crowd.roster, q)) << Describe(q);
            }
        }
}

TEST(CharacterIndex, WithinAFrameDeathsLeaversJoinersAndMovesAreSeen) {
    engine::LogCapture quiet;
    Crowd crowd;
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> u(0, 1);
    for (int i = 0; i < 300; ++i) crowd.Add(Place(Layout::Town, rng));
    CharacterIndex index;
    engine::World& world = crowd.m.world();
    auto checkAll = [&](const char* when) {
        for (int k = 0; k < 100; ++k) {
            const Query q = RandomQuery(rng, crowd.people, Layout::Town);
            ASSERT_EQ(index.Find(world, crowd.roster, q), Scan(crowd.roster, q)) << when << ": " << Describe(q);
        }
    };
    int frame = 0;
    auto* probe = world.CreateObject("Probe")->AddComponent<Probe>();
    probe->step = [&] {
        ++frame;
        const std::uint64_t before = index.Rebuilds();
        checkAll("first queries");
        EXPECT_EQ(index.Rebuilds(), before + 1) << "one rebuild for the frame";

        // Died this frame, still listed: health is read at the query.
        for (std::size_t i = 0; i < crowd.roster.size(); i += 7) crowd.roster[i]->CurrentHealth = 0;
        checkAll("after deaths");
        // Healed back after the rebuild: it is found again.
        crowd.roster[7]->CurrentHealth = 50;
        checkAll("after a healing");
        EXPECT_EQ(index.Rebuilds(), before + 1);

        // Gone from the roster as the vitals report deaths, one and then several.
        crowd.roster.erase(crowd.roster.begin() + 5);
        checkAll("after one left");
        crowd.roster.erase(crowd.roster.begin() + 10, crowd.roster.begin() + 30);
        checkAll("after many left");
        // One left and one joined without a query between: the same size as before.
        crowd.roster.erase(crowd.roster.begin());
        crowd.Add(Place(Layout::Town, rng));
        checkAll("after one left and one joined");

        // Moves within the frame, short of the slack.
        for (std::size_t i = 0; i < crowd.people.size(); i += 3) {
            engine::Transform& t = crowd.people[i]->GetTransform();
            const float a = 6.2831853f * u(rng);
            t.SetPosition(t.Position() + Vec3(std::cos(a), u(rng) - 0.5f, std::sin(a)) * (0.9f * CharacterIndex::kSlack));
        }
        checkAll("after moves");
    };
    crowd.m.tw().Frame();
    ASSERT_EQ(frame, 1);

    // Between frames everyone runs far: the next frame's first query sees it.
    for (CharacterParameters* c : crowd.people) c->GetTransform().SetPosition(Place(Layout::Town, rng));
    crowd.m.tw().Frame();
    ASSERT_EQ(frame, 2);
}

TEST(CharacterIndex, GetClosestIsTheScanWithoutTheLooker) {
    engine::LogCapture quiet;
    Crowd crowd;
    std::mt19937 rng(7);
    for (int i = 0; i < 200; ++i) crowd.Add(Place(Layout::Town, rng), i % 9 == 0 ? 0.0f : 100.0f);
    bool ran = false;
    auto* probe = crowd.m.world().CreateObject("Probe")->AddComponent<Probe>();
    probe->step = [&] {
        ran = true;
        for (std::size_t i = 0; i < crowd.people.size(); i += 5) {
            const CharacterParameters& looker = *crowd.people[i];
            for (float dist : {0.0f, 6.0f, 18.0f, 60.0f}) {
                std::vector<CharacterParameters*> expected;
                for (CharacterParameters* c : Scan(crowd.roster, {looker.GetTransform().Position(), dist, true, false}))
                    if (c != &looker) expected.push_back(c);
                ASSERT_EQ(crowd.m.roster().GetClosest(looker, dist), expected) << i << " at " << dist;
            }
        }
    };
    crowd.m.tw().Frame();
    EXPECT_TRUE(ran);
}
