"""What the tools, the benchmarks and the tests share.

pictures  BMP reading and writing, PNG reading and writing
screen    what the game shows: its sizes, the menu, cells and sprites on the board
procfs    figures of a running process from /proc
waiting   polling until a condition holds, within a generous deadline
"""
