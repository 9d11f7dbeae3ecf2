"""Figures of a running process, read from /proc."""

import os
import pathlib


def status(pid):
    """The numbers of /proc/PID/status, such as VmRSS and VmHWM (in KiB) and Threads."""
    fields = {}
    with open(f"/proc/{pid}/status") as lines:
        for line in lines:
            name, _, value = line.partition(":")
            first = value.split()[:1]
            if first and first[0].isdigit():
                fields[name] = int(first[0])
    return fields


def resident_kib(pid):
    return status(pid)["VmRSS"]


def thread_count(pid):
    return status(pid)["Threads"]


def cpu_ns(pid):
    """Time on a CPU, user and system, of every thread of the process, in nanoseconds."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as schedstat:
                total += int(schedstat.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that ended while being read
    return total


def descendants(pid):
    """The process and every process below it, as far as /proc shows them now."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = pathlib.Path(f"/proc/{entry}/stat").read_text()
        except OSError:
            continue  # ended meanwhile
        # The name in parentheses may hold spaces; the parent's pid is the second field after.
        parent = int(stat.rpartition(")")[2].split()[1])
        children.setdefault(parent, []).append(int(entry))
    found, todo = set(), [pid]
    while todo:
        current = todo.pop()
        found.add(current)
        todo.extend(children.get(current, ()))
    return found


def sanitizer_in(exe):
    """'address' or 'thread' when the executable was built with that sanitizer, else None.

    Sanitizer runtimes keep freed memory in quarantine and shadow it, so memory figures need a
    wider slack there.
    """
    data = pathlib.Path(exe).read_bytes()
    if b"__tsan_init" in data:
        return "thread"
    if b"__asan_init" in data:
        return "address"
    return None


def mapped_files(pid, name_start):
    """The files whose names start with name_start that the process has mapped now, as paths
    with links resolved: the libraries it loaded."""
    found = set()
    with open(f"/proc/{pid}/maps") as lines:
        for line in lines:
            fields = line.split(maxsplit=5)
            if len(fields) == 6 and os.path.basename(fields[5].rstrip("\n")).startswith(name_start):
                found.add(os.path.realpath(fields[5].rstrip("\n")))
    return sorted(found)
