"""Runs a command inside an Xvfb of its own, with SDL told to use X11, and ends with its status:
the contract's table on a real display server.

PYTHONPATH=tools:tests/window python3 tests/contract/in_x_server.py build/tests/contract/contract_sdl
"""

import subprocess
import sys

from harness.program import program_env
from harness.xserver import XServer, require_x_tools


def main():
    require_x_tools()
    server = XServer()
    try:
        env = program_env(server.name, {"SDL_VIDEODRIVER": "x11"})
        return subprocess.run(sys.argv[1:], env=env, check=False).returncode
    finally:
        server.close()


if __name__ == "__main__":
    sys.exit(main())
