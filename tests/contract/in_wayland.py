"""Runs a command inside a headless Wayland compositor of its own
(tests/window/harness/wayland.py), with SDL told to use Wayland, and ends with its status: the
contract's table on a compositor. When the tests run as root, the command runs as the
compositor's user, who must be able to read and run it.

PYTHONPATH=tools:tests/window python3 tests/contract/in_wayland.py build/tests/contract/contract_sdl
"""

import subprocess
import sys
import unittest

from harness.wayland import UNPRIVILEGED_USER, Compositor, require_wayland_tools


# The status by which ctest counts the test as skipped (SKIP_RETURN_CODE).
SKIPPED = 77


def main():
    try:
        require_wayland_tools()
    except unittest.SkipTest as missing:
        print(missing, file=sys.stderr)
        return SKIPPED
    server = Compositor()
    try:
        if not server.can_run(sys.argv[1]):
            sys.exit(f"{UNPRIVILEGED_USER} cannot run {sys.argv[1]}: the build folder must be "
                     f"readable by the compositor's user")
        env = server.env({"SDL_VIDEODRIVER": "wayland"})
        return subprocess.run([*server.prefix, *sys.argv[1:]], env=env, check=False).returncode
    finally:
        server.close()


if __name__ == "__main__":
    sys.exit(main())
