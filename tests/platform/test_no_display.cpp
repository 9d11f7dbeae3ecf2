// The one line when no window can open: names quoted so that they stay on one line, and the cause
// found from the environment.

#include "no_display.h"

#include <gtest/gtest.h>

#include <string>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "environment.h"
#include "standard_error.h"
#endif

namespace {

// Checks the wording of the message given when no window opens, and the helpers that capture
// standard error and report a shortage of file descriptors. The display cases set the environment
// anew for each case and use a real listening socket as the compositor that answers. The
// environment, standard error and the descriptor limit belong to the whole process, so these tests
// cannot run beside others in the same process.
TEST(Quoted, EscapesWhatCouldBreakTheLineOrReachTheTerminal) {
  struct Case {
    const char* what;
    std::string text;
    const char* shown;
  };
  // Newline and tab have short escapes; the other bytes outside printable ASCII become \x and two
  // hex digits, so a carriage return, 13, shows as \x0d. A character of several bytes is escaped
  // byte by byte.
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

// A runtime directory of the test's own, where a compositor listens on "wayland-live" and none
// on any other name.
class RuntimeDirectory {
 public:
  // A failed step is not reported here but leaves listening_ false, which the test asserts on
  // before it uses the directory.
  RuntimeDirectory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "snake-runtime-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself, so pattern holds the real name afterwards.
    path_ = mkdtemp(pattern.data()) != nullptr ? pattern : "";
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string live = path_ + "/wayland-live";
    std::strncpy(address.sun_path, live.c_str(), sizeof address.sun_path - 1);
    // Each step needs the one before, and the chain stops at the first failure. bind creates the
    // socket file; after listen the kernel completes connections into the backlog, so a client can
    // connect although nothing here calls accept.
    listening_ =
        !path_.empty() && listener_ >= 0 &&
        bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        listen(listener_, SOMAXCONN) == 0;
  }
  // A copy would close the same descriptor and delete the same directory a second time.
  RuntimeDirectory(const RuntimeDirectory&) = delete;
  RuntimeDirectory& operator=(const RuntimeDirectory&) = delete;
  ~RuntimeDirectory() {
    close(listener_);
    // Closing the socket leaves its file behind, so the directory goes with its contents; this
    // overload reports file errors without throwing from the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  bool listening() const { return listening_; }

 private:
  std::string path_;
  int listener_ = -1;
  bool listening_ = false;
};

TEST(WhyNoDisplay, NamesTheDisplaysThatSdlTriedAndThatDidNotAnswer) {
  const RuntimeDirectory runtime;
  ASSERT_TRUE(runtime.listening()) << runtime.path();
  const std::string gonePath = runtime.path() + "/wayland-gone";
  const char* const deadX = ":65000";
  struct Case {
    const char* what;
    const char* driver;
    const char* wayland;
    bool withRuntimeDirectory;
    const char* display;
    std::string line;
  };
  // A null pointer stands for a variable that is not set. deadX appears only beside the Wayland
  // driver, where the line must not mention X. A whole path needs no runtime directory, and with
  // neither driver in the list the line falls back to the error text passed in.
  const Case cases[] = {
      {"neither", nullptr, nullptr, false, nullptr, "DISPLAY is not set"},
      {"Wayland without its runtime directory", nullptr, "wayland-0", false, nullptr,
       R"(WAYLAND_DISPLAY is set to "wayland-0" but XDG_RUNTIME_DIR, the directory of its )"
       "socket, is not; and DISPLAY is not set"},
      {"a compositor that answers", nullptr, "wayland-live", true, nullptr, "DISPLAY is not set"},
      {"no compositor there", nullptr, "wayland-gone", true, nullptr,
       R"(no Wayland compositor answers on display "wayland-gone"; and DISPLAY is not set)"},
      {"no compositor at a whole path", nullptr, gonePath.c_str(), false, nullptr,
       "no Wayland compositor answers on display " + ::quoted(gonePath) +
           "; and DISPLAY is not set"},
      {"the Wayland driver asked for: X is not asked", "wayland", "wayland-gone", true, deadX,
       R"(no Wayland compositor answers on display "wayland-gone")"},
      {"the Wayland driver and its display left to the default", "wayland", nullptr, true, deadX,
       "WAYLAND_DISPLAY is not set"},
      {"the Wayland driver, its name escaped", "wayland", "w\n\x1b[1m", true, nullptr,
       R"(no Wayland compositor answers on display "w\n\x1b[1m")"},
      {"the X driver asked for: Wayland is not asked", "x11", "wayland-gone", true, nullptr,
       "DISPLAY is not set"},
      {"a list of drivers, in any case", "X11,Wayland", "wayland-gone", true, nullptr,
       R"(no Wayland compositor answers on display "wayland-gone"; and DISPLAY is not set)"},
      {"only drivers of neither", "dummy", "wayland-gone", true, nullptr,
       R"(SDL found no display to use: "no video")"},
  };
  for (const Case& c : cases) {
    const ScopedVariable driver("SDL_VIDEODRIVER", c.driver);
    const ScopedVariable wayland("WAYLAND_DISPLAY", c.wayland);
    const ScopedVariable directory("XDG_RUNTIME_DIR",
                                   c.withRuntimeDirectory ? runtime.path().c_str() : nullptr);
    const ScopedVariable display("DISPLAY", c.display);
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
  // The flood alone is 1,048,576 bytes, so a capture shorter than that, with the 15 bytes of the
  // first line included, must have dropped some.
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
  // The limit is one above the highest number allowed: if 3 is the lowest free, it becomes 5 and
  // leaves 3 and, unless already in use, 4.
  const auto limit = static_cast<rlim_t>(lowestFree + 2);
  rlimit tight = usual;
  // Only the soft limit is lowered; with the hard one kept, the process may raise it again without
  // privileges.
  tight.rlim_cur = limit;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  const std::string shortOfFour = descriptorShortage(4);
  const std::string shortOfOne = descriptorShortage(1);
  // Put back before the comparisons, so that a failed one does not leave later tests with the
  // tight limit.
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &usual), 0);
  EXPECT_EQ(shortOfFour, "the process may have only " + std::to_string(limit) +
                             " files open at once (RLIMIT_NOFILE), too few for the window");
  EXPECT_EQ(shortOfOne, "");
  EXPECT_EQ(descriptorShortage(4), "") << "with the usual limit";
}

#endif

}  // namespace
