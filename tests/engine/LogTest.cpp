// Log captures: what tests and tools use to read the log.
#include <gtest/gtest.h>

#include "engine/core/Log.h"

namespace engine_tests {
namespace {

using engine::Log;
using engine::LogCapture;
using engine::LogLevel;

TEST(LogCapture, InnermostCaptureTakesTheLinesUntilItEnds) {
    LogCapture outer;
    Log::Message("one");
    {
        LogCapture inner;
        Log::Warning("two");
        Log::Error("three");
        ASSERT_EQ(inner.Lines().size(), 2u);
        EXPECT_EQ(inner.Lines()[0].level, LogLevel::Warning);
        EXPECT_EQ(inner.Lines()[1].text, "three");
    }
    Log::Error(engine::Str("four ", 4, ' ', 4.5));
    // The outer capture holds what was logged while no other capture was open inside it: "one"
    // before the block and "four 4 4.5" after it. The two lines in between went to inner alone.
    ASSERT_EQ(outer.Lines().size(), 2u);
    EXPECT_EQ(outer.Lines()[0].text, "one");
    EXPECT_EQ(outer.Lines()[1].text, "four 4 4.5");
    EXPECT_FALSE(outer.Contains("two"));
}

TEST(LogCapture, ContainsMatchesFragmentsAtTheirLevel) {
    LogCapture log;
    Log::Warning("socket 'Left' is missing");
    EXPECT_TRUE(log.Contains("'Left'"));
    EXPECT_TRUE(log.Contains("missing", LogLevel::Warning));
    // The text matches, but the line was logged as a warning, so the level rules it out.
    EXPECT_FALSE(log.Contains("missing", LogLevel::Error));
    EXPECT_FALSE(log.Contains("Right"));
    log.Clear();
    // This fragment is part of the line found above, so the miss comes from Clear.
    EXPECT_FALSE(log.Contains("Left"));
}

}  // namespace
}  // namespace engine_tests
