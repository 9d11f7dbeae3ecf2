"""Real windows for the game's tests and tools, under an X server of their own.

xserver   the X server (Xvfb of a chosen size, optionally with a window manager), waiting helpers
program   one run of the program (any launcher in front, its environment) and its window: keys
          typed through XTEST, its pixels, caption, close request and exit
pictures  BMP reading and writing, PNG writing
procfs    figures of a running process from /proc
screen    what the game shows: its sizes, the menu, cells and sprites on the board
steering  a player that plays the real window by what it shows
case      the base of the unittest scripts in tests/window/ and their command line
"""
