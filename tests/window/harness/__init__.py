"""Real windows for the game's tests and tools, under an X server or a Wayland compositor of their
own. What it shares with the tools and benchmarks (pictures, the game's screen, /proc, waiting)
is tools/common.

xserver   the X server (Xvfb of a chosen size, optionally with a window manager)
program   one run of the program (any launcher in front, its environment) and its window: keys
          typed through XTEST, its pixels, caption, close request and exit; the game's program
          and waits on its picture
steering  a player that plays the real window by what it shows
wayland   a headless Wayland compositor (sway) and the program's window in it: the same
          interface as program's, pictures through grim, the window through sway's IPC
wayland_keyboard  the seat's keyboard there: a virtual keyboard spoken to on the wire
desktops  GNOME's and KDE's compositors (mutter, KWin) headless, and their Xwayland as an X server
case      the base of the unittest scripts in tests/window/ and their command line
"""
