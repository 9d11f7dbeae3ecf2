#!/usr/bin/python3
"""The game's window next to the floor (the cheapest SDL2 window, bench/floor.cpp): start-up,
memory, threads and CPU, the program's and the display server's. The two run alternately, each run
on a fresh display server of its own, and the table gives medians with min-max and the game's
ratio to the floor.

Usage: bench/window.py [--wayland] [--sdl FOLDER] [build-dir]
       (default: build-release; RUNS=n changes the five runs each)

With --sdl, both programs run on the SDL in FOLDER (LD_LIBRARY_PATH), as a distribution's
library would be swapped under them: build-dir/runtimes/classic or .../compat, which
`bash tools/test.sh runtimes` fills. The table names the SDL each program mapped.

Under X it needs Xvfb and python3-xlib. No window manager runs, so the window keeps where the
program puts it and gets the keyboard only by being given the focus. With --wayland the programs
run under a headless sway of their own (sway and grim; as root they run as an unprivileged user,
who must be able to read the build folder), which gives a new window the keyboard. There the
picture is read with grim, a few times a second, so the first frame's time is coarse.
"""

import os
import pathlib
import select
import statistics
import subprocess
import sys
import time

REPO = pathlib.Path(__file__).resolve().parent.parent
# What the tools share, and the real-window harness beside the window tests.
sys.path[:0] = [str(REPO / "tools"), str(REPO / "tests" / "window")]
from common import procfs  # noqa: E402
from common.screen import GAME_CAPTION, SIZE  # noqa: E402
from common.waiting import NotShown  # noqa: E402
from harness.program import Program  # noqa: E402
from harness.wayland import Compositor, WaylandProgram, missing_wayland_tools  # noqa: E402
from harness.xserver import XServer, missing_x_tools  # noqa: E402

try:
    from Xlib import X
except ImportError:
    pass  # missing_x_tools says so

PHASE_S = 10.0
MEMORY_AFTER_S = 3.0
POLL_S = 0.001
TIMEOUT_S = 20.0
TURN_S = 0.5
# Clockwise, so that the snake circles where it started and never meets a wall.
TURNS = ("Up", "Right", "Down", "Left")


class Run:
    """One run of one program on an X server of its own, measured from outside."""

    def __init__(self, kind, exe):
        self.kind = kind
        self.server = self.display_server()
        self.started = time.monotonic()
        self.program = self.launch(exe)
        self.pid = self.program.proc.pid
        self.threads = 0
        self.result = {"kind": kind, "cpu": {}, "xcpu": {}, "notes": []}

    def display_server(self):
        server = XServer()
        self.d = server.display
        # Mapping a top-level window reaches the root's substructure listeners as it happens.
        server.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.d.sync()
        return server

    def launch(self, exe):
        return Program(self.server, exe, cwd=os.path.dirname(exe))

    def check_alive(self):
        if self.program.proc.poll() is not None:
            raise RuntimeError(f"{self.kind} ended with {self.program.proc.returncode}: "
                               f"{self.program.error_text()!r}")

    def wait_for_map(self):
        """The time the window was mapped; from then on the program's window is known."""
        deadline = self.started + TIMEOUT_S
        while time.monotonic() < deadline:
            self.check_alive()
            select.select([self.d.fileno()], [], [], 0.05)
            while self.d.pending_events():
                event = self.d.next_event()
                if event.type == X.MapNotify:
                    self.program.window = self.d.create_resource_object("window", event.window.id)
                    return time.monotonic()
        raise RuntimeError(f"{self.kind}: no window mapped within {TIMEOUT_S:.0f} s")

    def give_keyboard(self):
        self.program.window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.d.sync()

    def image(self):
        return self.program.image_words(0, 0, SIZE, SIZE)

    def wait_for_first_frame(self):
        deadline = self.started + TIMEOUT_S
        while time.monotonic() < deadline:
            try:
                if any(self.image()):
                    return time.monotonic()
            except NotShown:
                pass  # not yet at its size
            self.check_alive()
            time.sleep(POLL_S)
        raise RuntimeError(f"{self.kind}: the window stayed black for {TIMEOUT_S:.0f} s")

    def sample_threads(self):
        self.threads = max(self.threads, procfs.thread_count(self.pid))

    def phase(self, name, turning=False):
        """CPU of the program and of the display server over PHASE_S seconds, in % of one core."""
        self.check_alive()
        xpid = self.server.proc.pid
        cpu0, x0, t0 = procfs.cpu_ns(self.pid), procfs.cpu_ns(xpid), time.monotonic()
        if turning:
            turn = 1  # Up was pressed before the phase
            while time.monotonic() - t0 < PHASE_S - TURN_S:
                time.sleep(TURN_S)
                self.program.press(TURNS[turn % len(TURNS)])
                turn += 1
            time.sleep(max(0.0, PHASE_S - (time.monotonic() - t0)))
        else:
            time.sleep(PHASE_S)
        cpu1, x1, t1 = procfs.cpu_ns(self.pid), procfs.cpu_ns(xpid), time.monotonic()
        wall_ns = (t1 - t0) * 1e9
        self.result["cpu"][name] = 100.0 * (cpu1 - cpu0) / wall_ns
        self.result["xcpu"][name] = 100.0 * (x1 - x0) / wall_ns
        self.sample_threads()

    def caption(self):
        return next((name for name in self.program.captions() if name), "")

    def start_game(self):
        # Food that comes to lie under the head is eaten at once, and a snake of two that stands
        # still bites itself; any key then leads back to the menu, where Space does nothing.
        for _ in range(5):
            self.program.press("F1")
            time.sleep(1.0)
            caption = self.caption()
            if caption == GAME_CAPTION:
                return
            self.result["notes"].append(f"game after F1 ended at once ({caption!r}); again")
            self.program.press("space")
            time.sleep(0.5)
        raise RuntimeError("no game after five tries of F1")

    def measure(self):
        mapped = self.wait_for_map()
        self.result["sdl"] = " + ".join(os.path.basename(path) for path in
                                        procfs.mapped_files(self.pid, "libSDL"))
        frame = self.wait_for_first_frame()
        self.result["map_ms"] = 1000.0 * (mapped - self.started)
        self.result["frame_ms"] = 1000.0 * (frame - self.started)
        self.give_keyboard()
        time.sleep(max(0.0, mapped + MEMORY_AFTER_S - time.monotonic()))
        memory = procfs.status(self.pid)
        self.result["rss_kb"] = memory["VmRSS"]
        self.result["hwm_kb"] = memory["VmHWM"]
        self.sample_threads()
        self.phase("idle")
        if self.kind == "game":
            self.start_game()
            self.phase("standing")
            standing = self.image()
            self.program.press(TURNS[0])
            time.sleep(TURN_S)
            self.phase("moving", turning=True)
            # A snake still on its way changes the picture from one tick to the next.
            before = self.image()
            time.sleep(0.3)
            if self.image() in (before, standing):
                self.result["notes"].append("the snake was not moving at the end; caption "
                                            f"{self.caption()!r}")
            self.program.press("Escape")  # back to the menu
            time.sleep(0.3)
        self.program.press("Escape")
        try:
            self.result["exit"] = self.program.exit_status(timeout=5)
        except subprocess.TimeoutExpired:
            self.result["notes"].append("Escape did not end the program")
        self.result["threads"] = self.threads
        return self.result

    def close(self):
        self.program.kill()
        self.server.close()


class WaylandRun(Run):
    """One run of one program under a headless sway of its own, measured from outside; the
    compositor's figures stand where the X server's do."""

    def display_server(self):
        return Compositor()

    def launch(self, exe):
        return WaylandProgram(self.server, exe, cwd=os.path.dirname(exe))

    def wait_for_map(self):
        self.program.wait_for_window()
        return time.monotonic()

    def give_keyboard(self):
        pass  # sway gives a new window the keyboard


def spread(values, scale=1.0, digits=1):
    if not values:
        return "-"
    values = [v * scale for v in values]
    return (f"{statistics.median(values):.{digits}f} "
            f"({min(values):.{digits}f}-{max(values):.{digits}f})")


def median(values):
    return statistics.median(values) if values else None


def report(runs, server):
    """The table of figures, the display server's CPU under its name."""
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
    row(f"{server} CPU, idle / menu (%)", lambda r: r["xcpu"]["idle"],
        lambda r: r["xcpu"]["idle"], digits=3)
    row(f"{server} CPU, game standing (%)", None, lambda r: r["xcpu"]["standing"], digits=3)
    row(f"{server} CPU, game moving (%)", None, lambda r: r["xcpu"]["moving"], digits=3)

    print(f"{len(by['floor'])} floor runs and {len(by['game'])} game runs; "
          "median (min-max); ratio = game median / floor median")
    for kind, kind_runs in by.items():
        print(f"{kind} mapped {', '.join(sorted({r.get('sdl', '?') for r in kind_runs}))}")
    header = ("figure", "floor", "game", "game/floor", "target", "met")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    line = "| " + " | ".join(h.ljust(w) for h, w in zip(header, widths)) + " |"
    print(line)
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print("| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |")


def main():
    arguments = sys.argv[1:]
    wayland = "--wayland" in arguments
    if "--sdl" in arguments:
        at = arguments.index("--sdl")
        if at + 1 >= len(arguments) or not os.path.isdir(arguments[at + 1]):
            sys.exit("window.py: --sdl wants the folder of an SDL library")
        # Read by the harness for both kinds of display server.
        os.environ["LD_LIBRARY_PATH"] = os.path.abspath(arguments.pop(at + 1))
        arguments.pop(at)
    folders = [a for a in arguments if a != "--wayland"]
    build = pathlib.Path(folders[0] if folders else "build-release")
    if not build.is_dir() and (REPO / build).is_dir():
        build = REPO / build
    build = build.resolve()
    runs = int(os.environ.get("RUNS", "5"))
    exes = {"floor": build / "bench" / "floor", "game": build / "snake"}
    for exe in exes.values():
        if not os.access(exe, os.X_OK):
            sys.exit(f"window.py: {exe} is missing; build with -DSNAKE_BENCH=ON first")
    missing = missing_wayland_tools() if wayland else missing_x_tools()
    if missing:
        sys.exit("window.py: needs " + " and ".join(missing))
    kind_of_run = WaylandRun if wayland else Run
    results = []
    for number in range(1, runs + 1):
        for kind, exe in exes.items():
            print(f"run {number} of {runs}: {kind}", file=sys.stderr)
            run = kind_of_run(kind, str(exe))
            try:
                results.append(run.measure())
            finally:
                run.close()
    report(results, "sway" if wayland else "X server")

if __name__ == "__main__":
    main()
