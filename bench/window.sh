#!/usr/bin/env bash
# The game's window next to the floor (the cheapest SDL2 window, bench/floor.cpp): start-up,
# memory, threads and CPU, the program's and the X server's. The two run alternately, each run on
# a fresh Xvfb of its own, and the table gives medians with min-max and the game's ratio to the
# floor.
#
# Usage: bench/window.sh [build-dir]     (default: build; RUNS=n changes the five runs each)
#
# Needs Xvfb and python3 with python3-xlib. No window manager runs, so the window keeps where the
# program puts it and gets the keyboard only by being given the focus.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-build}
if [[ ! -d $build && -d $repo/$build ]]; then
  build=$repo/$build
fi
build=$(cd "$build" && pwd)
runs=${RUNS:-5}
floor_exe=$build/bench/floor
game_exe=$build/snake
for exe in "$floor_exe" "$game_exe"; do
  if [[ ! -x $exe ]]; then
    echo "window.sh: $exe is missing; build with -DSNAKE_BENCH=ON first" >&2
    exit 1
  fi
done
if ! command -v Xvfb >/dev/null; then
  echo "window.sh: needs Xvfb (Debian package xvfb)" >&2
  exit 1
fi
# Debian's python3-xlib belongs to the distribution's interpreter, which need not be first on PATH.
python=""
for candidate in python3 /usr/bin/python3; do
  if command -v "$candidate" >/dev/null && "$candidate" -c 'import Xlib' 2>/dev/null; then
    python=$candidate
    break
  fi
done
if [[ -z $python ]]; then
  echo "window.sh: needs python3 with python3-xlib" >&2
  exit 1
fi

work=$(mktemp -d)
xvfb_pid=""
measurer_pid=""

stop_program() {
  # The measurer ends its program itself; this is for a run cut short.
  if [[ -s $work/program.pid ]]; then
    local pid
    pid=$(<"$work/program.pid")
    if [[ -e /proc/$pid ]]; then
      kill "$pid" 2>/dev/null || true
    fi
    rm -f "$work/program.pid"
  fi
}

stop_xvfb() {
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  fi
}

cleanup() {
  if [[ -n $measurer_pid ]]; then
    kill "$measurer_pid" 2>/dev/null || true
    wait "$measurer_pid" 2>/dev/null || true
  fi
  stop_program
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# Starts a fresh Xvfb on the first free display number; sets display and xvfb_pid.
start_xvfb() {
  local n i
  for ((n = 120; n < 400; n++)); do
    if [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]]; then
      continue
    fi
    : >"$work/displayfd"
    # Xvfb writes its display number to the descriptor once it accepts clients.
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -displayfd 3 3>"$work/displayfd" \
      </dev/null >>"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for ((i = 0; i < 500; i++)); do
      if [[ -s $work/displayfd ]]; then
        display=":$n"
        return 0
      fi
      if ! kill -0 "$xvfb_pid" 2>/dev/null; then
        break
      fi
      sleep 0.02
    done
    stop_xvfb  # the number was taken after all, or the server is stuck
  done
  echo "window.sh: could not start Xvfb; its log:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
}

cat >"$work/measure.py" <<'PY'
"""One run of a program on an X server of its own, or the table over all runs."""

import json
import os
import select
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.append("/usr/lib/python3/dist-packages")
from Xlib import X, XK, display  # noqa: E402
from Xlib.ext import xtest  # noqa: E402

SIZE = 400
PHASE_S = 10.0
MEMORY_AFTER_S = 3.0
POLL_S = 0.001
TIMEOUT_S = 20.0
TURN_S = 0.5
# Clockwise, so that the snake circles where it started and never meets a wall.
TURNS = ("Up", "Right", "Down", "Left")
FRESH_GAME_CAPTION = "0 Punkte    Laenge = 1"


def cpu_ns(pid):
    """Time on a CPU, user and system, of every thread of the process, in nanoseconds."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that ended while being read
    return total


def status(pid):
    fields = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            name, _, value = line.partition(":")
            if name in ("VmRSS", "VmHWM", "Threads"):
                fields[name] = int(value.split()[0])
    return fields


class Run:
    def __init__(self, kind, exe, display_name, xpid, pidfile):
        self.kind = kind
        self.xpid = xpid
        self.d = display.Display(display_name)
        self.root = self.d.screen().root
        # Mapping a top-level window reaches the root's substructure listeners as it happens.
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.d.sync()
        env = dict(os.environ, DISPLAY=display_name)
        for name in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        # A file, not a pipe: a program that writes much to a pipe nobody reads would stall.
        self.stderr = tempfile.TemporaryFile()
        self.started = time.monotonic()
        self.proc = subprocess.Popen([exe], env=env, cwd=os.path.dirname(exe),
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=self.stderr)
        with open(pidfile, "w") as f:
            f.write(str(self.proc.pid))
        self.threads = 0
        self.result = {"kind": kind, "cpu": {}, "xcpu": {}, "notes": []}

    def check_alive(self):
        if self.proc.poll() is not None:
            self.stderr.seek(0)
            raise RuntimeError(f"{self.kind} ended with {self.proc.returncode}: "
                               f"{self.stderr.read().decode(errors='replace')!r}")

    def wait_for_map(self):
        deadline = self.started + TIMEOUT_S
        while time.monotonic() < deadline:
            self.check_alive()
            select.select([self.d.fileno()], [], [], 0.05)
            while self.d.pending_events():
                event = self.d.next_event()
                if event.type == X.MapNotify:
                    return event.window, time.monotonic()
        raise RuntimeError(f"{self.kind}: no window mapped within {TIMEOUT_S:.0f} s")

    def image(self):
        # Only the colour planes: the padding byte of a 32-bit pixel says nothing.
        return self.window.get_image(0, 0, SIZE, SIZE, X.ZPixmap, 0xFFFFFF).data

    def wait_for_first_frame(self):
        deadline = self.started + TIMEOUT_S
        black = None
        while time.monotonic() < deadline:
            data = self.image()
            black = black or bytes(len(data))
            if data != black:
                return time.monotonic()
            self.check_alive()
            time.sleep(POLL_S)
        raise RuntimeError(f"{self.kind}: the window stayed black for {TIMEOUT_S:.0f} s")

    def sample_threads(self):
        self.threads = max(self.threads, status(self.proc.pid)["Threads"])

    def press(self, name):
        keycode = self.d.keysym_to_keycode(XK.string_to_keysym(name))
        xtest.fake_input(self.d, X.KeyPress, keycode)
        xtest.fake_input(self.d, X.KeyRelease, keycode)
        self.d.sync()

    def phase(self, name, turning=False):
        """CPU of the program and of the X server over PHASE_S seconds, in % of one core."""
        self.check_alive()
        cpu0, x0, t0 = cpu_ns(self.proc.pid), cpu_ns(self.xpid), time.monotonic()
        if turning:
            turn = 1  # Up was pressed before the phase
            while time.monotonic() - t0 < PHASE_S - TURN_S:
                time.sleep(TURN_S)
                self.press(TURNS[turn % len(TURNS)])
                turn += 1
            time.sleep(max(0.0, PHASE_S - (time.monotonic() - t0)))
        else:
            time.sleep(PHASE_S)
        cpu1, x1, t1 = cpu_ns(self.proc.pid), cpu_ns(self.xpid), time.monotonic()
        wall_ns = (t1 - t0) * 1e9
        self.result["cpu"][name] = 100.0 * (cpu1 - cpu0) / wall_ns
        self.result["xcpu"][name] = 100.0 * (x1 - x0) / wall_ns
        self.sample_threads()

    def start_game(self):
        # Food that comes to lie under the head is eaten at once, and a snake of two that stands
        # still bites itself; any key then leads back to the menu, where Space does nothing.
        for _ in range(5):
            self.press("F1")
            time.sleep(1.0)
            caption = self.caption() or ""
            if caption == FRESH_GAME_CAPTION:
                return
            self.result["notes"].append(f"game after F1 ended at once ({caption!r}); again")
            self.press("space")
            time.sleep(0.5)
        raise RuntimeError("no game after five tries of F1")

    def caption(self):
        name = self.window.get_wm_name()
        return name.decode("latin-1") if isinstance(name, bytes) else name

    def measure(self):
        self.window, mapped = self.wait_for_map()
        frame = self.wait_for_first_frame()
        self.result["map_ms"] = 1000.0 * (mapped - self.started)
        self.result["frame_ms"] = 1000.0 * (frame - self.started)
        self.window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.d.sync()
        time.sleep(max(0.0, mapped + MEMORY_AFTER_S - time.monotonic()))
        memory = status(self.proc.pid)
        self.result["rss_kb"] = memory["VmRSS"]
        self.result["hwm_kb"] = memory["VmHWM"]
        self.sample_threads()
        self.phase("idle")
        if self.kind == "game":
            self.start_game()
            self.phase("standing")
            standing = self.image()
            self.press(TURNS[0])
            time.sleep(TURN_S)
            self.phase("moving", turning=True)
            # A snake still on its way changes the picture from one tick to the next.
            before = self.image()
            time.sleep(0.3)
            if self.image() in (before, standing):
                self.result["notes"].append("the snake was not moving at the end; caption "
                                            f"{self.caption()!r}")
            self.press("Escape")  # back to the menu
            time.sleep(0.3)
        self.press("Escape")
        try:
            self.result["exit"] = self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.result["notes"].append("Escape did not end the program")
        self.result["threads"] = self.threads
        return self.result

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.stderr.close()
        self.d.close()


def spread(values, scale=1.0, digits=1):
    if not values:
        return "-"
    values = [v * scale for v in values]
    return (f"{statistics.median(values):.{digits}f} "
            f"({min(values):.{digits}f}-{max(values):.{digits}f})")


def median(values):
    return statistics.median(values) if values else None


def report(path):
    runs = [json.loads(line) for line in open(path)]
    by = {kind: [r for r in runs if r["kind"] == kind] for kind in ("floor", "game")}
    for r in runs:
        for note in r["notes"]:
            print(f"note ({r['kind']}): {note}")
        if r.get("exit", 0) != 0:
            print(f"note ({r['kind']}): exited with {r['exit']}")

    def values(kind, pick):
        out = []
        for r in by[kind]:
            try:
                out.append(pick(r))
            except KeyError:
                pass
        return out

    rows = []

    def row(label, floor_pick, game_pick, scale=1.0, digits=1, limit=None, ratio_limit=None):
        floor_v = values("floor", floor_pick) if floor_pick else []
        game_v = values("game", game_pick)
        ratio = "-"
        if floor_v and median(floor_v):
            ratio = f"{median(game_v) / median(floor_v):.2f}"
        elif floor_v:
            ratio = "- (floor 0)"
        target = "-"
        met = ""
        if ratio_limit is not None and ratio != "-":
            target = f"<= {ratio_limit}x floor"
            met = "met" if float(ratio) <= ratio_limit else "NOT met"
        elif limit is not None:
            target = f"<= {limit}"
            met = "met" if median(game_v) * scale <= limit else "NOT met"
        rows.append((label, spread(floor_v, scale, digits), spread(game_v, scale, digits), ratio,
                     target, met))

    row("start-up to window mapped (ms)", lambda r: r["map_ms"], lambda r: r["map_ms"])
    row("start-up to first frame (ms)", lambda r: r["frame_ms"], lambda r: r["frame_ms"],
        ratio_limit=1.25)
    row("VmRSS 3 s after mapped (MiB)", lambda r: r["rss_kb"], lambda r: r["rss_kb"],
        scale=1 / 1024, ratio_limit=1.25)
    row("VmHWM 3 s after mapped (MiB)", lambda r: r["hwm_kb"], lambda r: r["hwm_kb"],
        scale=1 / 1024)
    row("threads", lambda r: r["threads"], lambda r: r["threads"], digits=0, limit=2)
    row("CPU, idle / menu (% of a core)", lambda r: r["cpu"]["idle"],
        lambda r: r["cpu"]["idle"], digits=3, limit=0.5)
    row("CPU, game standing (%)", None, lambda r: r["cpu"]["standing"], digits=3, limit=1)
    row("CPU, game moving (%)", None, lambda r: r["cpu"]["moving"], digits=3, limit=1)
    row("X server CPU, idle / menu (%)", lambda r: r["xcpu"]["idle"],
        lambda r: r["xcpu"]["idle"], digits=3)
    row("X server CPU, game standing (%)", None, lambda r: r["xcpu"]["standing"], digits=3)
    row("X server CPU, game moving (%)", None, lambda r: r["xcpu"]["moving"], digits=3)

    print(f"{len(by['floor'])} floor runs and {len(by['game'])} game runs; "
          "median (min-max); ratio = game median / floor median")
    header = ("figure", "floor", "game", "game/floor", "target", "met")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    line = "| " + " | ".join(h.ljust(w) for h, w in zip(header, widths)) + " |"
    print(line)
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print("| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |")


def main():
    if sys.argv[1] == "report":
        report(sys.argv[2])
        return
    kind, exe, display_name, xpid, pidfile = sys.argv[1:6]
    run = Run(kind, exe, display_name, int(xpid), pidfile)
    try:
        print(json.dumps(run.measure()))
    finally:
        run.close()


main()
PY

results=$work/results.jsonl
: >"$results"
for ((run = 1; run <= runs; run++)); do
  for kind in floor game; do
    exe=$floor_exe
    if [[ $kind == game ]]; then
      exe=$game_exe
    fi
    echo "run $run of $runs: $kind" >&2
    start_xvfb
    "$python" "$work/measure.py" "$kind" "$exe" "$display" "$xvfb_pid" "$work/program.pid" \
      >>"$results" &
    measurer_pid=$!
    wait "$measurer_pid"
    measurer_pid=""
    stop_program
    stop_xvfb
  done
done
"$python" "$work/measure.py" report "$results"
