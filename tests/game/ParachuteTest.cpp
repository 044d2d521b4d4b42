// The parachute: open at full size from its first frame; Close leaves it where the
// character landed, folds and sinks it over AnimSpeed seconds and removes it right
// then, once however often it is called. The characters' own chute carries it.
#include <gtest/gtest.h>

#include <optional>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "game/core/Parachute.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::Vec3;

// Records the chute's world pose after every frame's updates and routines, that is
// as it is drawn, for as long as it is alive.
struct ChuteWatch : engine::Component {
    engine::ObjectRef chute;
    Vec3 position{0}, scale{0};
    std::optional<std::uint64_t> goneAt;  // the first frame it was found gone
    void LateUpdate() override {
        if (engine::SceneObject* c = chute.Get()) {
            position = c->GetTransform().Position();
            scale = c->GetTransform().LocalScale();
        } else if (!goneAt) {
            goneAt = GetWorld().GetClock().frameCount;
        }
    }
};

class ChuteTest : public ::testing::Test {
protected:
    void SetUp() override {
        character = tw.Instantiate("Character");
        ASSERT_NE(character, nullptr);
        character->GetTransform().SetPosition({5, 20, -3});
        engine::Transform* t = character->GetTransform().Find("Parachute");
        ASSERT_NE(t, nullptr);
        chute = t->Object().GetComponent<Parachute>();
        ASSERT_NE(chute, nullptr);
        watch = tw.Create("Watch")->AddComponent<ChuteWatch>();
        watch->chute = t->Object().Ref();
    }
    std::uint64_t Frame() { return tw->GetClock().frameCount; }

    testing_support::TestWorld tw;
    engine::SceneObject* character = nullptr;
    Parachute* chute = nullptr;
    ChuteWatch* watch = nullptr;
};

TEST_F(ChuteTest, OpensToFullSizeOnItsFirstFrameWithTheGripsOfTheTemplate) {
    chute->GetTransform().SetLocalScale(Vec3(0.2f));  // packed, as a pooled copy might come
    tw.Frame();
    EXPECT_EQ(chute->GetTransform().LocalScale(), Vec3(1));
    ASSERT_TRUE(chute->LeftSocket.Alive());
    ASSERT_TRUE(chute->RightSocket.Alive());
    EXPECT_EQ(chute->LeftSocket.Get(), &character->GetTransform().Find("Parachute/LeftSocket")->Object());
    EXPECT_EQ(chute->RightSocket.Get(), &character->GetTransform().Find("Parachute/RightSocket")->Object());
}

TEST_F(ChuteTest, CloseLeavesItAtTheLandingSpotFoldedThreeMetresLowerAndRemovesItAfterAnimSpeed) {
    struct Case {
        const char* name;
        float secondCloseAfter;  // < 0: Close only once
    };
    const Case cases[] = {{"closed once", -1}, {"closed again while folding", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::LogCapture log;
        SetUp();
        tw.Frame();
        const Vec3 landed = chute->GetTransform().Position();
        const std::uint64_t closedAt = Frame();
        chute->Close();
        EXPECT_EQ(chute->GetTransform().Parent(), nullptr) << "detached";
        EXPECT_EQ(chute->GetTransform().Position(), landed) << "where it was";
        // The character walks off; the chute stays behind.
        character->GetTransform().SetPosition({30, 0, 12});
        if (c.secondCloseAfter > 0) {
            tw.Seconds(c.secondCloseAfter);
            chute->Close();
        }
        while (!watch->goneAt && Frame() < closedAt + 200) tw.Frame();
        ASSERT_TRUE(watch->goneAt.has_value());
        // 2 s of 1/60 s frames: gone at the frame end that reaches them, found so by
        // the next frame; float clocks may take one frame more.
        EXPECT_GE(*watch->goneAt, closedAt + 121);
        EXPECT_LE(*watch->goneAt, closedAt + 122);
        // As last drawn: the fold had ended.
        EXPECT_NEAR(watch->position.x, landed.x, 1e-4f);
        EXPECT_NEAR(watch->position.z, landed.z, 1e-4f);
        EXPECT_NEAR(watch->position.y, landed.y - 3, 1e-3f);
        EXPECT_NEAR(watch->scale.x, 1, 1e-4f);
        EXPECT_NEAR(watch->scale.y, 0.1f, 1e-4f);
        EXPECT_NEAR(watch->scale.z, 1, 1e-4f);
        EXPECT_FALSE(log.Contains("", engine::LogLevel::Error));
    }
}

TEST_F(ChuteTest, StillFoldingJustBeforeAnimSpeed) {
    chute->AnimSpeed = 1;
    tw.Frame();
    const float top = chute->GetTransform().Position().y;
    engine::ObjectRef ref = chute->Object().Ref();
    chute->Close();
    tw.Frames(55);
    ASSERT_TRUE(ref.Alive()) << "removed before its fold ended";
    EXPECT_LT(chute->GetTransform().Position().y, top - 2.5f);
    EXPECT_GT(chute->GetTransform().Position().y, top - 3);
    EXPECT_GT(chute->GetTransform().LocalScale().y, 0.1f);
    tw.Frames(7);
    EXPECT_FALSE(ref.Alive());
}

}  // namespace
