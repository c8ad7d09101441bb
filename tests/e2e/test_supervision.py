"""A remote caller on a pseudo-terminal while the sysop watches in tmux: the status line and its
countdown, the sysop's function keys, the chat, the eject and a hang-up."""

import re
import time

import pytest

from conftest import FIXTURES, wait_for, write_control

NAME = "BRUNO VANDYKE"
GOODBYE = "The SYSOP has terminated the game and is returning you to the BBS!"
BANNER = " The SYSOP wants to chat with you.       [ESC] to exit."
HELP = " F1=Help Toggle │ F2=Chat │ F7=+5Min │ F8=-5Min │ F10=Eject │"


def write_door_sys(game_dir, minutes):
    with open(FIXTURES + "/dropfiles/doorsys/DOOR.SYS", "rb") as f:
        fields = f.read().split(b"\r\n")
    fields[17] = str(minutes * 60).encode()  # seconds left
    fields[18] = str(minutes).encode()  # minutes left
    (game_dir / "DOOR.SYS").write_bytes(b"\r\n".join(fields))


def start_remote(tmux_door, game, caller, minutes):
    """The door for a DOOR.SYS caller on COM1, the caller's pseudo-terminal."""
    write_control(game, f"BBSTYPE DOORSYS\nCOM1 {caller.device}\n")
    write_door_sys(game, minutes)
    return tmux_door(game, [])


@pytest.fixture
def remote_run(tmux_door, game, pty_caller):
    """The door for a 30-minute DOOR.SYS caller on COM1, with the caller at the main menu."""
    caller = pty_caller()
    door = start_remote(tmux_door, game, caller, 30)
    caller.wait_text("1 - Play Vexal!", timeout=15)
    door.wait_text("1 - Play Vexal!")
    return door, caller


def status_row(door):
    return door.screen()[24]


def countdown(door):
    return status_row(door)[73:].strip()


def wait_status(door, predicate, what):
    """The status row once the predicate holds for it."""
    def check():
        row = status_row(door)
        return row if predicate(row) else None
    return wait_for(check, what=what + "\n" + door.text())


def escape(door):
    # Escape on its own, so that the view does not read it as Alt with the next key.
    door.keys("Escape")
    time.sleep(0.1)


def test_status_line_counts_down_from_29_60(remote_run):
    door, caller = remote_run
    row = wait_status(door, lambda r: r.startswith(NAME), "the status line")
    assert row[30:49] == "Vexal v1.1 - Node 1"
    # The clock started before the drop file was read, and the RIP query took a second and a
    # half since, so the first count seen is 29:60 at the very most.
    first = countdown(door)
    assert re.fullmatch(r"29:(60|5[5-9])", first), row
    later = "29:%02d" % (int(first[3:]) - 2)
    wait_status(door, lambda r: r[73:].strip() == later, "the countdown to move on")
    # The caller never sees it.
    assert NAME not in caller.view.text()


def test_help_line_toggles_with_f1(remote_run):
    door, _ = remote_run
    wait_status(door, lambda r: r.startswith(NAME), "the status line")
    door.keys("F1")
    wait_status(door, lambda r: r.startswith(HELP), "the help line")
    # The countdown is drawn again over the help line.
    wait_status(door, lambda r: re.fullmatch(r"29:\d\d", r[73:].strip()), "the countdown beside the help")
    door.keys("F1")
    wait_status(door, lambda r: r.startswith(NAME), "the status line back")


def test_f7_gives_five_minutes_more(remote_run):
    door, _ = remote_run
    wait_status(door, lambda r: r[73:].startswith("29:"), "the countdown")
    door.keys("F7")
    wait_status(door, lambda r: r[73:].startswith("34:"), "34 minutes")
    door.keys("F8")
    door.keys("F8")
    wait_status(door, lambda r: r[73:].startswith("24:"), "24 minutes")


def chat_open(door, caller):
    door.keys("F2")
    caller.wait_text(BANNER)
    door.wait_text(BANNER)


def test_chat_on_both_screens_ended_by_either_side(remote_run):
    door, caller = remote_run
    chat_open(door, caller)
    door.type("hello ")
    caller.wait_text("»hello ")
    caller.send("hi there")
    door.wait_text("»hello hi there")
    caller.wait_text("»hello hi there")
    escape(door)
    wait_for(lambda: BANNER not in door.text(), what="the chat closed locally")
    wait_for(lambda: (caller.pump(), BANNER not in caller.view.text())[1], what="the chat closed for the caller")

    # Again, ended by the caller's ESC; the menu goes on afterwards.
    chat_open(door, caller)
    caller.send("bye\x1b")
    wait_for(lambda: BANNER not in door.text(), what="the chat closed by the caller")
    door.type("4")
    caller.wait_text("Press <ENTER>")


def test_f10_ejects_the_caller(remote_run):
    door, caller = remote_run
    door.keys("F10")
    caller.wait_text(GOODBYE)
    assert door.exit_status() == 0
    screen = caller.view.screen
    row = next(r for r in range(screen.lines) if GOODBYE in screen.display[r])
    char = screen.buffer[row][screen.display[row].index(GOODBYE)]
    assert (char.fg, char.bold) == ("white", True)  # bright white
    assert GOODBYE in door.text()


def test_hanging_up_returns_to_the_bbs(remote_run, game):
    door, caller = remote_run
    caller.hang_up()
    assert door.exit_status() == 0
    # Once when the line dropped, and once more when the closing notice found no carrier either.
    assert door.text().count("Carrier Dropped, returning to BBS.") == 2
    assert "Normal Termination" not in door.text()
    assert not (game / "ERROR.LOG").exists()


def test_a_caller_without_time_left_is_returned_at_the_first_key_wait(tmux_door, game, pty_caller):
    caller = pty_caller()
    door = start_remote(tmux_door, game, caller, 0)
    caller.wait_text("1 - Play Vexal!", timeout=15)
    assert door.exit_status() == 0
    assert not (game / "ERROR.LOG").exists()


# A lower-case answer is not RIP; its letters then reach the menu as keys, which ignores them.
@pytest.mark.parametrize("answer, rip", [(b"RIPSCRIP015400\r", True), (b"ripscrip\r", False), (b"", False)])
def test_a_rip_terminal_is_recognised_at_start_up(tmux_door, game, pty_caller, answer, rip):
    caller = pty_caller()
    start_remote(tmux_door, game, caller, 30)
    query = b"\x1b[0;30m\r\n\x1b[!\x1b[c\x1b[6n"
    wait_for(lambda: (caller.pump(), query in caller.view.received)[1], what="the RIP query")
    caller.send(answer)
    caller.wait_text("1 - Play Vexal!", timeout=15)
    after = bytes(caller.view.received).split(query, 1)[1]
    # A line end; then an ANSI caller's colours get the status background, which a RIP caller's
    # terminal is not sent.
    assert after.startswith(b"\r\n\x1b[32m" if rip else b"\r\n\x1b[44m"), after[:20]
