// Keys, pauses, the clock, random numbers, decimal text and opening the window.

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "fixture.h"
#include "key_queue.h"

namespace {

using ServicesTest = HeadlessTest;

TEST(DecimalText, WritesPlainDigitsWithAMinusForNegatives) {
  struct Case {
    std::int32_t value;
    const char* text;
  };
  for (const Case c : {Case{0, "0"}, Case{7, "7"}, Case{-7, "-7"}, Case{1234, "1234"},
                       Case{INT32_MIN, "-2147483648"}, Case{INT32_MAX, "2147483647"}}) {
    EXPECT_EQ(decimalText(c.value), c.text);
  }
}

TEST_F(ServicesTest, SixteenPressesLeaveTheLastFifteen) {
  const Key presses[] = {Key::Up,    Key::Down,  Key::Left,   Key::Right, Key::F1,   Key::Escape,
                         Key::Enter, Key::Close, Key::Other,  Key::Up,    Key::Down, Key::Left,
                         Key::Right, Key::F1,    Key::Escape, Key::Enter};
  for (const Key key : presses) {
    queueKey(key);
  }
  for (std::size_t i = 1; i < std::size(presses); ++i) {
    EXPECT_EQ(readKey(), presses[i]) << "key " << i;
  }
  EXPECT_EQ(readKey(), Key::None);
}

// A wait for a key press: the keys queued before it and how many of them were read (a read
// clears the flag that a new key sets), the keys that come during it, when it ends, and what the
// queue still holds then, oldest first. The wait removes nothing.
struct KeyWait {
  const char* name;
  std::vector<Key> queued;
  std::size_t readBefore;
  std::vector<ScriptedKey> coming;
  std::int64_t endsAtMs;
  std::vector<Key> left;
};

void PrintTo(const KeyWait& wait, std::ostream* out) {
  *out << wait.name;
}

class WaitForKeyPress : public HeadlessTest, public testing::WithParamInterface<KeyWait> {};

TEST_P(WaitForKeyPress, EndsOnAKeyQueuedSinceTheLastRead) {
  const KeyWait& wait = GetParam();
  for (const Key key : wait.queued) {
    queueKey(key);
  }
  for (std::size_t i = 0; i < wait.readBefore; ++i) {
    EXPECT_EQ(readKey(), wait.queued[i]);
  }
  platform.script(wait.coming);
  waitForKeyPress();
  EXPECT_EQ(platform.nowMs(), wait.endsAtMs);
  for (const Key key : wait.left) {
    EXPECT_EQ(readKey(), key);
  }
  EXPECT_EQ(readKey(), Key::None);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, WaitForKeyPress,
    testing::Values(
        // Down is still queued but came before the last read; 500 is on the 50 ms grid.
        KeyWait{"NotOnOneQueuedBeforeTheLastRead",
                {Key::Other, Key::Up, Key::Down},
                2,
                {{500, Key::Enter}},
                500,
                {Key::Down, Key::Enter}},
        KeyWait{"AtOnceForOneAlreadyQueued", {Key::Close}, 0, {}, 0, {Key::Close}},
        KeyWait{"OnTheFiftyMillisecondGrid", {}, 0, {{120, Key::Other}}, 150, {Key::Other}}),
    [](const testing::TestParamInfo<KeyWait>& param) { return std::string(param.param.name); });

TEST_F(ServicesTest, SleepPausesExactlyAndKeysDoNotCutItShort) {
  platform.script({{5, Key::Close}});
  sleepMs(120);
  EXPECT_EQ(platform.nowMs(), 120);
  EXPECT_EQ(readKey(), Key::Close);
  sleepMs(1);
  EXPECT_EQ(platform.nowMs(), 121);
  sleepMs(0);
  sleepMs(-30);
  EXPECT_EQ(platform.nowMs(), 121);
}

TEST(Random, Random01IsTheStandardGeneratorOverTwoToThe32) {
  // The standard fixes the 10,000th output of a default-seeded MT19937 at 4123659995.
  reseed(5489);
  double value = 0;
  for (int i = 0; i < 10000; ++i) {
    value = random01();
    ASSERT_GE(value, 0.0);
    ASSERT_LT(value, 1.0);
  }
  EXPECT_EQ(value, 4123659995.0 / 4294967296.0);
}

TEST(Random, ReseedKeepsOnlyTheWholeSeconds) {
  const auto firstThree = [](double seed) {
    reseed(seed);
    return std::vector<double>{random01(), random01(), random01()};
  };
  EXPECT_EQ(firstThree(1234.01), firstThree(1234.99));
  EXPECT_NE(firstThree(1234.99), firstThree(1235.0));
  EXPECT_EQ(firstThree(4294967296.0 + 7), firstThree(7));  // modulo 2^32
  // Truncated towards zero, then taken modulo 2^32: -1.5 is -1, which is 2^32 - 1.
  EXPECT_EQ(firstThree(-1.5), firstThree(4294967295.0));
  EXPECT_EQ(firstThree(-0.5), firstThree(0));
  std::mt19937 reference(1234);
  reseed(1234.5);
  EXPECT_EQ(random01(), static_cast<double>(reference()) / 4294967296.0);
}

TEST_F(ServicesTest, ClockFollowsTheVirtualTime) {
  restartAt(77.25);
  EXPECT_DOUBLE_EQ(secondsNow(), 77.25);
  sleepMs(1500);
  EXPECT_DOUBLE_EQ(secondsNow(), 78.75);
}

TEST_F(ServicesTest, ExeDirectoryIsThePathBeforeTheLastSeparator) {
  struct Case {
    const char* path;
    const char* directory;
  };
  for (const Case c : {Case{"/opt/game/snake", "/opt/game"}, Case{"/snake", ""}, Case{"snake", ""},
                       Case{"", ""}}) {
    platform.setExecutablePath(c.path);
    EXPECT_EQ(exeDirectory(), c.directory) << c.path;
  }
}

TEST(ProgramName, IsTheFilesNameWithoutDirectoryAndExtensionOrTheGamesOwn) {
  struct Case {
    const char* path;
    const char* name;
  };
  for (const Case c :
       {Case{"/usr/games/snake-sdl", "snake-sdl"}, Case{"snake.bin", "snake"},
        Case{R"(C:\Games\Snake\snake.exe)", "snake"}, Case{"./a.b.c", "a.b"},
        Case{"/opt/.snake", ".snake"}, Case{"/usr/lib/games/", "snake"}, Case{"", "snake"}}) {
    EXPECT_EQ(programNameFromPath(c.path), c.name) << c.path;
  }
}

TEST_F(ServicesTest, OpenScreenShowsABlackScreenCaptionedWithTheProgramName) {
  // A program started without a name of its own goes by the game's.
  for (const char* path : {"/usr/lib/games/snake.bin", "/usr/lib/games/", ""}) {
    restartAt(1000);
    fillBox(0, 0, 399, 399, 0x445566);
    platform.setExecutablePath(path);
    EXPECT_TRUE(openScreen(400, 400, 32, 1, false));
    EXPECT_TRUE(screenIsBlack()) << path;
    EXPECT_EQ(platform.windowCaption(), "snake") << path;
  }
}

TEST_F(ServicesTest, AWindowThatCannotOpenEndsTheProgramWithStatusOne) {
  // A program that cannot tell its own name still says who speaks, and a name made to break the
  // line or colour the terminal is written escaped.
  struct Case {
    const char* path;
    const char* line;
  };
  for (const Case& c : {Case{"/usr/games/snake", "snake: cannot open the window: no display"},
                        Case{"", "snake: cannot open the window: no display"},
                        Case{"/usr/games/evil\nsecond\x1b[31m",
                             R"(evil\nsecond\x1b[31m: cannot open the window: no display)"}}) {
    restartAt(1000);
    platform.setExecutablePath(c.path);
    platform.failOpen("no display");
    int status = -1;
    try {
      openScreen(400, 400, 32, 1, false);
    } catch (const ProgramEnded& ended) {
      status = ended.status;
    }
    EXPECT_EQ(status, 1) << c.path;
    EXPECT_EQ(platform.reportedErrors(), std::vector<std::string>{c.line}) << c.path;
  }
}

}  // namespace
