"""Runs a command inside an Xvfb of its own, with SDL told to use X11, and ends with its status:
the contract's table on a real display server.

PYTHONPATH=tools:tests/window python3 tests/contract/in_x_server.py build/tests/contract/contract_sdl
"""

import subprocess
import sys
import unittest

from harness.program import program_env
from harness.xserver import XServer, require_x_tools

# The status by which ctest counts the test as skipped (SKIP_RETURN_CODE).
SKIPPED = 77


def main():
    try:
        require_x_tools()
    except unittest.SkipTest as missing:
        print(missing, file=sys.stderr)
        return SKIPPED
    server = XServer()
    try:
        env = program_env(server.name, {"SDL_VIDEODRIVER": "x11"})
        return subprocess.run(sys.argv[1:], env=env, check=False).returncode
    finally:
        server.close()


if __name__ == "__main__":
    sys.exit(main())
