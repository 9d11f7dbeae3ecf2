// The game's hot paths on the headless twin: the tick at several lengths, the eating tick, the
// drawing calls, and the window's refresh pass. Every benchmark also counts the allocations made
// inside its timed loop, through the replaced global operator new below.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "board.h"
#include "game.h"
#include "headless.h"
#include "screen_model.h"
#include "services.h"
#include "testing.h"

// ---- counting allocations ------------------------------------------------------------------

namespace {

std::atomic<std::uint64_t> allocationCount{0};

void* allocate(std::size_t size) noexcept {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  const auto align = static_cast<std::size_t>(alignment);
  // aligned_alloc wants a size that is a whole number of alignments.
  const std::size_t rounded = size == 0 ? align : (size + align - 1) / align * align;
  return std::aligned_alloc(align, rounded);
}

void* allocateOrThrow(std::size_t size) {
  if (void* p = allocate(size)) {
    return p;
  }
  throw std::bad_alloc();
}

void* allocateAlignedOrThrow(std::size_t size, std::align_val_t alignment) {
  if (void* p = allocateAligned(size, alignment)) {
    return p;
  }
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
  return allocateOrThrow(size);
}
void* operator new[](std::size_t size) {
  return allocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocateAlignedOrThrow(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocateAlignedOrThrow(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateAligned(size, alignment);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace {

// Reports the allocations made between its construction and its end as "allocs" per iteration;
// construct it just before the timed loop.
class AllocationCounter {
 public:
  explicit AllocationCounter(benchmark::State& state)
      : state_(state), start_(allocationCount.load(std::memory_order_relaxed)) {}
  ~AllocationCounter() {
    const std::uint64_t made = allocationCount.load(std::memory_order_relaxed) - start_;
    state_.counters["allocs"] =
        benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
  }
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;

 private:
  benchmark::State& state_;
  std::uint64_t start_;
};

// ---- the services and a long snake ------------------------------------------------------------

// Services as a freshly started program has them. The window stays closed, so no refresh pass
// runs inside a tick's sleep: in the real program the passes belong to the other thread.
HeadlessPlatform& freshServices() {
  static const auto platform = std::make_unique<HeadlessPlatform>();
  resetServices(*platform);
  // A benchmark runs for far more virtual hours than the default stop time allows.
  platform->stopAt(std::numeric_limits<std::int64_t>::max() / 2);
  return *platform;
}

constexpr std::int32_t boardCells = screenWidth / cellSize;
// Rows 0 to 41 hold the track; the food waits below it, where the head never goes.
constexpr std::int32_t trackRows = 42;
constexpr Position foodOffTrack{200, 392};

// A closed track over the board that the head can follow for ever: a serpentine over columns 1
// to 49 of the track rows and the way back up column 0. Its 2,100 cells hold a snake of up to
// 2,100 without the head ever meeting the body, since the cell ahead is free or the one the tail
// leaves in the same move.
struct Track {
  std::vector<Position> cells;
  std::vector<Direction> headings;  // from each cell to the next
};

Track makeTrack() {
  Track track;
  for (std::int32_t row = 0; row < trackRows; ++row) {
    for (std::int32_t i = 1; i < boardCells; ++i) {
      const std::int32_t column = row % 2 == 0 ? i : boardCells - i;
      track.cells.push_back({column * cellSize, row * cellSize});
    }
  }
  for (std::int32_t row = trackRows - 1; row >= 0; --row) {
    track.cells.push_back({0, row * cellSize});
  }
  const std::size_t n = track.cells.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Position from = track.cells[i];
    const Position to = track.cells[(i + 1) % n];
    track.headings.push_back(to.x > from.x   ? Direction::Right
                             : to.x < from.x ? Direction::Left
                             : to.y > from.y ? Direction::Down
                                             : Direction::Up);
  }
  return track;
}

const Track& theTrack() {
  static const Track track = makeTrack();
  return track;
}

// A running game whose snake of the length lies on the track with its head on track cell
// length - 1 and its tail on cell 0; the food is off the track and no bonus is out.
std::unique_ptr<GameState> snakeOnTrack(std::int32_t length) {
  const Track& track = theTrack();
  auto state = std::make_unique<GameState>();
  state->sprites = assetSprites();
  state->length = length;
  state->food = foodOffTrack;
  for (std::int32_t slot = 2; slot <= length + 1; ++slot) {
    state->setSlot(slot, track.cells[static_cast<std::size_t>(length + 1 - slot)]);
  }
  state->setSlot(1, state->slot(2));
  return state;
}

// ---- the game ---------------------------------------------------------------------------------

// A tick in which the snake moves one cell and neither eats, turns back, nor hits anything.
void normalTick(benchmark::State& state) {
  freshServices();
  const auto length = static_cast<std::int32_t>(state.range(0));
  const std::unique_ptr<GameState> game = snakeOnTrack(length);
  const Track& track = theTrack();
  std::size_t head = static_cast<std::size_t>(length - 1);
  {
    const AllocationCounter counter(state);
    for (auto _ : state) {
      // Steering by hand stands in for the player's keys at the track's corners.
      game->heading = track.headings[head];
      if (gameTick(*game)) {
        state.SkipWithError("the snake ended its game on the track");
        break;
      }
      head = head + 1 == track.cells.size() ? 0 : head + 1;
    }
  }
  if (game->length != length || game->slot(2) != track.cells[head]) {
    state.SkipWithError("the snake left the track");
  }
}
BENCHMARK(normalTick)->ArgName("length")->Arg(1)->Arg(100)->Arg(2000);

// The tick that eats: growth, score, bonus rolls, the caption and new food off the body.
void eatingTickBench(benchmark::State& state) {
  // The tick reseeds from the clock's whole second, and how often the new food lands on a long
  // body and is placed again depends on the seed; the virtual clock moves on a second now and
  // then, outside the timing, so that the figure is an average over many seeds.
  constexpr std::int64_t ticksPerSeed = 16;
  HeadlessPlatform& platform = freshServices();
  const auto length = static_cast<std::int32_t>(state.range(0));
  const std::unique_ptr<GameState> game = snakeOnTrack(length);
  std::int64_t ticks = 0;
  {
    const AllocationCounter counter(state);
    for (auto _ : state) {
      if (++ticks % ticksPerSeed == 0) {
        state.PauseTiming();
        platform.sleepMs(1000);
        state.ResumeTiming();
      }
      // Each iteration eats at the same length, and the score stays far from overflowing.
      game->length = length;
      game->score = 0;
      eatingTick(*game);
    }
  }
  benchmark::DoNotOptimize(game->food);
}
BENCHMARK(eatingTickBench)->Name("eatingTick")->ArgName("length")->Arg(1)->Arg(100)->Arg(2000);

// ---- drawing ----------------------------------------------------------------------------------

void drawImageCell(benchmark::State& state) {
  freshServices();
  const Sprite head = assetSprites().head;
  const AllocationCounter counter(state);
  for (auto _ : state) {
    drawImage(200, 200, head, DrawMode::Copy);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(drawImageCell)->Name("drawImage/cell");

void fillBoxCell(benchmark::State& state) {
  freshServices();
  const AllocationCounter counter(state);
  for (auto _ : state) {
    fillBox(200, 200, 207, 207, black);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(fillBoxCell)->Name("fillBox/cell");

void printMenuLine(benchmark::State& state) {
  freshServices();
  const AllocationCounter counter(state);
  for (auto _ : state) {
    printAt(24, 13, "F1 = Neues Spiel starten");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(printMenuLine)->Name("printAt/menuLine");

// ---- the refresh pass -------------------------------------------------------------------------

// Stands in for the window surface: copies the rows it is handed and counts what a pass did.
class CopyTarget final : public RefreshAndEventTarget {
 public:
  void uploadRows(int firstRow, int rowCount, const Color* pixels) override {
    std::copy(pixels, pixels + static_cast<std::ptrdiff_t>(rowCount) * screenWidth,
              &surface_[static_cast<std::size_t>(firstRow) * screenWidth]);
    lastFirstRow = firstRow;
    rows += rowCount;
  }
  void present() override { ++presents; }
  void applyCaption(const std::string& /*caption*/) override {}
  void handleEvents() override {}

  std::int64_t rows = 0;
  std::int64_t presents = 0;
  int lastFirstRow = -1;

 private:
  std::array<Color, static_cast<std::size_t>(screenWidth) * screenHeight> surface_{};
};

enum class Change { None, OneRow, EveryRow };

// What a pass moves in each case, in rows per pass: none, the one row drawn on, or all of them.
void refreshPass(benchmark::State& state, Change change) {
  constexpr int drawnRow = 123;
  freshServices();
  const auto target = std::make_unique<CopyTarget>();
  theScreen().refreshPass(*target);  // the fresh screen's rows, outside the count
  target->rows = 0;
  target->presents = 0;
  Color color = 0x00FFFFFFu;
  {
    const AllocationCounter counter(state);
    for (auto _ : state) {
      // A one-pixel-wide line marks the rows to go up at the least drawing cost.
      if (change == Change::OneRow) {
        fillBox(0, drawnRow, 0, drawnRow, color);
      } else if (change == Change::EveryRow) {
        fillBox(0, 0, 0, screenHeight - 1, color);
      }
      color ^= 0x00FFFFFFu;
      theScreen().refreshPass(*target);
    }
  }
  const auto passes = static_cast<double>(state.iterations());
  state.counters["rows/pass"] = static_cast<double>(target->rows) / passes;
  state.counters["presents/pass"] = static_cast<double>(target->presents) / passes;
  if (change == Change::OneRow && target->lastFirstRow != drawnRow) {
    state.SkipWithError("the pass uploaded a row other than the one drawn on");
  }
}
BENCHMARK_CAPTURE(refreshPass, noChangedRow, Change::None);
BENCHMARK_CAPTURE(refreshPass, oneChangedRow, Change::OneRow);
BENCHMARK_CAPTURE(refreshPass, everyRowChanged, Change::EveryRow);

}  // namespace

BENCHMARK_MAIN();
