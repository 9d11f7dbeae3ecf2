// The one line when no window can open: names quoted so that they stay on one line, and the cause
// found from the environment.

#include "no_display.h"

#include <gtest/gtest.h>

#include <string>

#if !defined(_WIN32)
#include "support/environment.h"
#endif

namespace {

// Quote, backslash, newline and tab get short escapes; the other bytes tried outside space to
// tilde become \x and two lowercase hex digits, so 0x0d gives \x0d.
TEST(Quoted, EscapesWhatCouldBreakTheLineOrReachTheTerminal) {
  struct Case {
    const char* what;
    std::string text;
    // Includes the surrounding quotes, so empty text still shows as two characters.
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
    // Null, here or in runtimeDirectory, leaves that variable unset for the case.
    const char* wayland;
    const char* runtimeDirectory;
    const char* line;
  };
  // A bare name such as wayland-0 is looked up in the runtime directory, a whole path is not, so
  // only the second case mentions Wayland.
  const Case cases[] = {
      {"neither", nullptr, nullptr, "DISPLAY is not set"},
      {"Wayland without its runtime directory", "wayland-0", nullptr,
       R"(WAYLAND_DISPLAY is set to "wayland-0" but XDG_RUNTIME_DIR, the directory of its )"
       "socket, is not; and DISPLAY is not set"},
      {"Wayland with its runtime directory", "wayland-0", "/run/user/1000", "DISPLAY is not set"},
      {"Wayland named by its whole path", "/run/user/1000/wayland-0", nullptr,
       "DISPLAY is not set"},
  };
  // Held across the loop, so that a DISPLAY set on the machine cannot change the expected lines.
  const ScopedVariable noDisplay("DISPLAY", nullptr);
  for (const Case& c : cases) {
    // Both end with each pass, so no case sees the values of the one before.
    const ScopedVariable wayland("WAYLAND_DISPLAY", c.wayland);
    const ScopedVariable runtime("XDG_RUNTIME_DIR", c.runtimeDirectory);
    // The text passed in appears in none of the expected lines.
    EXPECT_EQ(whyNoDisplay("no video"), c.line) << c.what;
  }
}

#endif

}  // namespace
