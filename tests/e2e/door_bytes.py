"""The exact bytes a remote caller receives at start-up and for the menu screen, built from the
rules of the door output (cursor moves, colour changes) so a test can compare byte for byte."""


def goto(col, row):
    return b"\x1b[%d;%df" % (row, col)


# The RIP query with its leading reset and line end, the device attributes and cursor position
# queries sent with it, then the line end after the (empty) answer.
RIP_QUERY = b"\x1b[0;30m\r\n" + b"\x1b[!\x1b[c\x1b[6n" + b"\r\n"
CLEAR = b"\x1b[2J\x1b[H"


def startup_bytes(ansi_colour=True):
    """From the RIP query to the end of the multitasker report. A caller with ANSI colour gets the
    status background (blue, the default) before the report's green on black; the report leaves
    light grey on black, which with a black background is the plain reset."""
    colours = b"\x1b[44m" + b"\x1b[32;40m" if ansi_colour else b"\x1b[32m"
    return RIP_QUERY + colours + b"\x1b[0m"


BOX_TOP = "┌───┬───┬───┬───┬───┬───┬───┬───┐"
BOX_CELLS = "│   │   │   │   │   │   │   │   │"
BOX_BETWEEN = "├───┼───┼───┼───┼───┼───┼───┼───┤"
BOX_BOTTOM = "└───┴───┴───┴───┴───┴───┴───┴───┘"
BLOCK_CELLS = {8: (4, 8, 28, 32), 10: (4, 12, 24, 32), 14: (4, 16, 20, 32), 16: (4, 8, 28, 32)}


def box_row(row):
    if row == 7:
        return BOX_TOP
    if row == 17:
        return BOX_BOTTOM
    return BOX_CELLS if row % 2 == 0 else BOX_BETWEEN


def menu_bytes(bbs_name="The Lantern Gates BBS", puzzle=1):
    """The menu screen, drawn while light grey (at start-up) or magenta (after the about screen)
    is in force: either way its colour steps to blue, red and magenta are plain changes among the
    normal colours, so the bytes are the same."""
    out = CLEAR
    out += goto(35, 2) + b"V E X A L" + goto(30, 4) + b"Written by Ned Halvor"
    out += b"\x1b[34m"  # blue
    for row in range(7, 18):
        out += goto(3, row) + box_row(row).encode("cp437")
    out += b"\x1b[31m"  # red
    for row, cols in BLOCK_CELLS.items():
        for col in cols:
            out += goto(col, row) + b"\xdb" * 3
    out += b"\x1b[35m"  # magenta
    for i, letter in enumerate(b"VEXAL"):
        out += goto(9 + 4 * i, 12) + bytes([letter])
    out += goto(12, 18) + b"Vexal v1.1"
    out += goto(4, 20) + b"Current selectected puzzle : %d    " % puzzle
    items = [(8, b"1 - Play Vexal!"), (10, b"2 - Play Saved Game"), (12, b"3 - New Puzzle Number [1-50]"),
             (14, b"4 - About 'Vexal'"), (16, b"5 - Quit back to " + bbs_name.encode("cp437"))]
    for row, text in items:
        out += goto(41, row) + text
    return out


CLOSING = CLEAR + goto(28, 4) + b"Thank-you for playing Vexal!" + b"\r\n"
