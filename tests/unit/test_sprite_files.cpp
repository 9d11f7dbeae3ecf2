// Whatever lies where the sprites should be, a sprite that cannot be read only shows as magenta,
// and no read waits for it.

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "testing.h"

namespace {

using SpriteFilesTest = HeadlessTest;

TEST_F(SpriteFilesTest, AnUnknownExecutableDirectoryMeansNoSpriteFiles) {
  platform.setExecutablePath("");
  openScreen(screenWidth, screenHeight, 32, 1, false);
  const GameState state = startGame();
  const Sprite magenta = createImage(spriteSize, spriteSize);
  for (const Sprite* sprite : {&state.sprites.bonus1, &state.sprites.food, &state.sprites.head,
                               &state.sprites.bonus2, &state.sprites.bonus3}) {
    EXPECT_EQ(*sprite, magenta);
  }
  // Not even a look into the root directory, where the names would have led.
  EXPECT_EQ(platform.pathsRead(), std::vector<std::string>{});
  EXPECT_EQ(exeDirectory(), "");
  // And a caller that asks is told that nothing was read.
  Sprite sprite = magenta;
  EXPECT_FALSE(loadBmp("/Schlange.bmp", sprite));
  EXPECT_EQ(sprite, magenta);
}

// FIFOs, leases and fork are POSIX's; the cases below have no Windows counterpart here.
#if !defined(_WIN32)

// A process of its own holds a write lease on the file while this lives. Anyone else's open of
// the file then waits until the holder lets go or the kernel breaks the lease, 45 s by default.
class LeaseHolder {
 public:
  explicit LeaseHolder(const std::string& path) {
    if (pipe(ready_) != 0 || pipe(release_) != 0) {
      return;
    }
    child_ = fork();
    if (child_ == 0) {
      holdLease(path);
    }
    close(ready_[1]);
    close(release_[0]);
    char answer = 'n';
    held_ = child_ > 0 && read(ready_[0], &answer, 1) == 1 && answer == 'y';
  }
  LeaseHolder(const LeaseHolder&) = delete;
  LeaseHolder& operator=(const LeaseHolder&) = delete;
  ~LeaseHolder() {
    close(release_[1]);  // the holder reads the end of the pipe and goes
    close(ready_[0]);
    if (child_ > 0) {
      waitpid(child_, nullptr, 0);
    }
  }
  bool held() const { return held_; }

 private:
  // In the child: only calls that are safe after fork.
  [[noreturn]] void holdLease(const std::string& path) {
    close(ready_[0]);
    close(release_[1]);
    signal(SIGIO, SIG_IGN);  // the notice that someone wants the file
    const int fd = open(path.c_str(), O_RDONLY);
    const char answer = fd >= 0 && fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? 'y' : 'n';
    [[maybe_unused]] const ssize_t told = write(ready_[1], &answer, 1);
    char until = 0;
    [[maybe_unused]] const ssize_t released = read(release_[0], &until, 1);
    _exit(0);
  }

  int ready_[2] = {-1, -1};
  int release_[2] = {-1, -1};
  pid_t child_ = -1;
  bool held_ = false;
};

// A directory with the sprites of the assets, the executable's path inside it.
class SpriteDirectoryTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    dir = freshTemporaryDirectory("snake_rel_");
    std::filesystem::copy(assetsDirectory(), dir);
    platform.setExecutablePath((dir / "snake").string());
    openScreen(screenWidth, screenHeight, 32, 1, false);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  std::filesystem::path dir;
};

// In place of the head's sprite lies something that no read may wait for: the game starts at
// once, with that sprite magenta and the others as drawn.
class WaitingSpriteTest : public SpriteDirectoryTest {
 protected:
  void expectOnlyTheHeadMagenta() {
    const GameState state = startGame();
    EXPECT_EQ(state.sprites.head, createImage(spriteSize, spriteSize));
    EXPECT_EQ(state.sprites.food, assetSprites().food);
  }

  void replaceHeadWithFifo() const {
    std::filesystem::remove(head());
    ASSERT_EQ(mkfifo(head().c_str(), 0600), 0);
  }

  std::string head() const { return (dir / "Schlange.bmp").string(); }
};

TEST_F(WaitingSpriteTest, AFifoWithoutAWriter) {
  replaceHeadWithFifo();
  expectOnlyTheHeadMagenta();
}

TEST_F(WaitingSpriteTest, AFifoWithAWriterAndAPictureInIt) {
  const std::string picture = assetsDirectory() + "/Schlange.bmp";
  std::vector<char> bytes(std::filesystem::file_size(picture));
  std::ifstream(picture, std::ios::binary)
      .read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  replaceHeadWithFifo();
  // Open for reading and writing: the open does not wait for a reader, and the reader leaving
  // cannot end the test with SIGPIPE.
  const int writer = open(head().c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  EXPECT_EQ(write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  expectOnlyTheHeadMagenta();
  close(writer);
}

TEST_F(WaitingSpriteTest, APictureUnderAnotherProcesssWriteLease) {
  const LeaseHolder lease(head());
  if (!lease.held()) {
    GTEST_SKIP() << "no lease can be taken on " << head();
  }
  expectOnlyTheHeadMagenta();
}

// Every game reads the five files anew: a descriptor left open by each read, or by a refused
// one, would use up the process's descriptors after a few hundred games.
TEST_F(WaitingSpriteTest, ReadingTheSpritesLeavesNoDescriptorOpen) {
  replaceHeadWithFifo();
  std::filesystem::remove(dir / "Futter.bmp");
  std::filesystem::create_directory(dir / "Futter.bmp");
  // The system hands out the lowest free number, so it stays the same while nothing is kept.
  const auto lowestFreeDescriptor = [] {
    const int fd = open("/dev/null", O_RDONLY);
    close(fd);
    return fd;
  };
  const int before = lowestFreeDescriptor();
  for (int game = 0; game < 3; ++game) {
    startGame();
  }
  EXPECT_EQ(lowestFreeDescriptor(), before);
}

#endif

}  // namespace
