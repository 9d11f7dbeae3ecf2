// The one line when no window can open: names quoted so that they stay on one line, and the cause
// found from the environment.

#include "no_display.h"

#include <gtest/gtest.h>

#include <string>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "environment.h"
#include "standard_error.h"
#endif

namespace {

TEST(Quoted, EscapesWhatCouldBreakTheLineOrReachTheTerminal) {
  struct Case {
    const char* what;
    std::string text;
    const char* shown;
  };
  const Case cases[] = {
      {"plain", ":0.0", R"(":0.0")"},
      {"empty", "", R"("")"},
      {"quote and backslash", R"(a"b\c)", R"("a\"b\\c")"},
      {"newline and tab", "a\nb\tc", R"("a\nb\tc")"},
      {"escape sequence", "\x1b[31m", R"("\x1b[31m")"},
      {"carriage return", "a\rb", R"("a\x0db")"},
      {"delete", "a\x7f", R"("a\x7f")"},
      {"a byte past ASCII", "\xc3\xa4", R"("\xc3\xa4")"},
      {"space and tilde stay", " ~", R"(" ~")"},
  };
  for (const Case& c : cases) {
    // Named from the global namespace: std::quoted would otherwise be found beside std::string.
    EXPECT_EQ(::quoted(c.text), c.shown) << c.what;
  }
}

#if !defined(_WIN32)

TEST(WhyNoDisplay, NamesAWaylandDisplayThatCannotBeFoundAndAMissingDisplay) {
  struct Case {
    const char* what;
    const char* wayland;
    const char* runtimeDirectory;
    const char* line;
  };
  const Case cases[] = {
      {"neither", nullptr, nullptr, "DISPLAY is not set"},
      {"Wayland without its runtime directory", "wayland-0", nullptr,
       R"(WAYLAND_DISPLAY is set to "wayland-0" but XDG_RUNTIME_DIR, the directory of its )"
       "socket, is not; and DISPLAY is not set"},
      {"Wayland with its runtime directory", "wayland-0", "/run/user/1000", "DISPLAY is not set"},
      {"Wayland named by its whole path", "/run/user/1000/wayland-0", nullptr,
       "DISPLAY is not set"},
  };
  const ScopedVariable noDisplay("DISPLAY", nullptr);
  for (const Case& c : cases) {
    const ScopedVariable wayland("WAYLAND_DISPLAY", c.wayland);
    const ScopedVariable runtime("XDG_RUNTIME_DIR", c.runtimeDirectory);
    EXPECT_EQ(whyNoDisplay("no video"), c.line) << c.what;
  }
}

TEST(StandardError, ACaptureKeepsWhatWasWrittenAndNeverMakesTheWriterWait) {
  // Far more than a pipe holds: what does not fit is lost, and the writer goes on.
  const std::string flood(std::size_t{1} << 20, 'x');
  const std::string written = captureStandardError([&flood] {
    std::fputs("the first line\n", stderr);
    std::fwrite(flood.data(), 1, flood.size(), stderr);
  });
  EXPECT_TRUE(written.starts_with("the first line\nxxx")) << written.substr(0, 40);
  EXPECT_LT(written.size(), flood.size());
  EXPECT_EQ(std::ferror(stderr), 0) << "standard error left marked as failed";
  // Nothing of the capture stays open: the lowest free number is the one before it.
  const int before = fcntl(STDIN_FILENO, F_DUPFD, 0);
  close(before);
  captureStandardError([] {});
  const int after = fcntl(STDIN_FILENO, F_DUPFD, 0);
  close(after);
  EXPECT_EQ(after, before);
}

TEST(StandardError, TooFewFreeDescriptorsAreNamedWithTheLimit) {
  rlimit usual{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &usual), 0);
  // Room for two more descriptors at most: the lowest free number and the one above it.
  const int lowestFree = fcntl(STDIN_FILENO, F_DUPFD, 0);
  ASSERT_GE(lowestFree, 0);
  close(lowestFree);
  const auto limit = static_cast<rlim_t>(lowestFree + 2);
  rlimit tight = usual;
  tight.rlim_cur = limit;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  const std::string shortOfFour = descriptorShortage(4);
  const std::string shortOfOne = descriptorShortage(1);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &usual), 0);
  EXPECT_EQ(shortOfFour, "the process may have only " + std::to_string(limit) +
                             " files open at once (RLIMIT_NOFILE), too few for the window");
  EXPECT_EQ(shortOfOne, "");
  EXPECT_EQ(descriptorShortage(4), "") << "with the usual limit";
}

#endif

}  // namespace
