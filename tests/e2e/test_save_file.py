"""VEXAL.SAV when it cannot be used as it should: a game directory the door may not write, a
node that holds the lock and never lets go, and a file system without locks. The caller plays
on a pseudo-terminal while the sysop watches in tmux; standard error goes to a file."""

import fcntl
import os
import signal
import stat
import tempfile
import time

import pytest

from conftest import wait_for, write_control
from test_play import play_puzzle_1, start_local
from test_supervision import write_door_sys

NOBODY = 65534


def stderr_to(path):
    """A prefix that sends the door's standard error to a file (opened before anything else)."""
    return ["sh", "-c", f'exec "$@" 2>>"{path}"', "sh"]


def start(tmux_door, game, caller, err, prefix=()):
    write_control(game, f"BBSTYPE DOORSYS\nCOM1 {caller.device}\n")
    write_door_sys(game, 30)
    door = tmux_door(game, [], prefix=[*stderr_to(err), *prefix])
    caller.wait_text("1 - Play Vexal!", timeout=15)
    return door


def play(caller):
    caller.send("1")
    caller.wait_text("Across  2")


def saved_names(game):
    data = (game / "VEXAL.SAV").read_bytes() if (game / "VEXAL.SAV").exists() else b""
    assert len(data) % 81 == 0
    return [data[i + 1:i + 1 + data[i]].decode("cp437") for i in range(0, len(data), 81)]


def quit_door(door, caller):
    caller.send("4")
    caller.wait_text("1 - Play Vexal!")
    caller.send("5")
    return door.exit_status()


def save_is_refused(game, door, caller, err, reason):
    """The start-up warned that VEXAL.SAV cannot be written, for this reason; a save is then
    refused with a note to the caller and the sysop's line on standard error and in ERROR.LOG."""
    path = f"{game}/VEXAL.SAV"
    warning = f"vexal: warning: {path} cannot be written ({reason}): callers' games cannot be saved"
    # Told once the first menu has gone out to the caller, before anything can be chosen.
    wait_for(lambda: warning in err.read_text().splitlines(), what="the start-up's warning")
    play(caller)
    caller.send("3")
    caller.wait_text("Your game could not be saved!")
    door.wait_text("Your game could not be saved!")
    where = f"{path}: {reason} (error 5)"
    assert err.read_text().endswith(f"vexal: BRUNO VANDYKE's game could not be saved: {where}\n")
    assert f"Game not saved for BRUNO VANDYKE\r\n{where}\r\n" in (game / "ERROR.LOG").read_bytes().decode("cp437")


@pytest.fixture
def read_only_game(game):
    """The game directory as a BBS that runs doors as another user finds it: the door may read
    everything but write nothing, except an ERROR.LOG left writable for it."""
    target = tempfile.mkdtemp(prefix="vexal-ro-")
    os.chmod(target, 0o755)
    os.rename(game, target + "/game")
    ro = type(game)(target) / "game"
    (ro / "ERROR.LOG").write_bytes(b"")
    os.chmod(ro / "ERROR.LOG", 0o666)
    yield ro
    os.chmod(ro, 0o755)
    for name in os.listdir(ro):
        path = ro / name
        if path.is_dir():
            continue
        path.unlink()
    os.rmdir(ro)
    os.rmdir(target)


def test_a_game_directory_the_door_may_not_write_warns_at_start_and_a_save_ends_in_a_note(
        tmux_door, read_only_game, pty_caller, tmp_path):
    game = read_only_game
    caller = pty_caller()
    err = tmp_path / "door.stderr"
    write_control(game, f"BBSTYPE DOORSYS\nCOM1 {caller.device}\n")
    write_door_sys(game, 30)
    if os.geteuid() == 0:
        os.chmod(caller.device, 0o666)
        prefix = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]
    else:
        prefix = []
    os.chmod(game, 0o555)
    door = tmux_door(game, [], prefix=[*stderr_to(err), *prefix])
    caller.wait_text("1 - Play Vexal!", timeout=15)
    # The node monitor cannot make its run folder here either, and says so on a line of its own.
    save_is_refused(game, door, caller, err, "Permission denied")
    wait_for(lambda: caller.pump() is None and "Your game could not be saved!" not in caller.view.text(),
             what="the note wiped\n" + caller.view.text())
    # The game goes on.
    caller.send("a")
    caller.wait_text("Enter your answer BRUNO : ")
    caller.send("BUS\r")
    assert quit_door(door, caller) == 0
    assert not (game / "VEXAL.SAV").exists()


def hold_lock(path):
    """Another node stopped while it holds VEXAL.SAV's lock."""
    fd = os.open(path, os.O_RDWR | os.O_CREAT, 0o666)
    fcntl.lockf(fd, fcntl.LOCK_EX)
    return fd


def test_a_node_that_never_lets_go_of_the_lock_costs_this_caller_one_save_not_the_run(
        tmux_door, game, pty_caller, tmp_path):
    caller = pty_caller()
    err = tmp_path / "door.stderr"
    door = start(tmux_door, game, caller, err)
    holder = hold_lock(game / "VEXAL.SAV")
    play(caller)
    caller.send("3")
    caller.wait_text("Game not saved, try again!", timeout=15)
    door.wait_text("Game not saved, try again!")
    assert err.read_text() == ("vexal: gave up after 5 seconds waiting for another node's lock on "
                               f"{game}/VEXAL.SAV: BRUNO VANDYKE's game was not saved\n")
    os.close(holder)
    wait_for(lambda: caller.pump() is None and "Game not saved" not in caller.view.text(), what="the note wiped")
    caller.send("3")
    wait_for(lambda: saved_names(game) == ["BRUNO VANDYKE"], what="the save once the lock is free")
    assert quit_door(door, caller) == 0
    assert not (game / "ERROR.LOG").exists()


def test_a_line_for_standard_error_waits_until_the_door_gives_the_terminal_back(tmux_door, game):
    """Standard error on the sysop's own terminal: the line would tear the picture, so it comes
    after the door has ended."""
    door = start_local(tmux_door, game, "MARY SMITH")
    holder = hold_lock(game / "VEXAL.SAV")
    try:
        play_puzzle_1(door)
        door.type("3")
        door.wait_text("Game not saved, try again!", timeout=15)
        assert "vexal:" not in door.text()
    finally:
        os.close(holder)
    door.type("4")
    door.wait_text("1 - Play Vexal!")
    door.type("5")
    assert door.exit_status() == 0
    door.wait_text("vexal: gave up after 5 seconds waiting for another node's lock on")


@pytest.mark.parametrize("how", ["hang-up", "SIGTERM"])
def test_a_save_waiting_for_the_lock_goes_on_after_a_hang_up_and_ends_at_once_on_a_signal(
        tmux_door, game, pty_caller, tmp_path, how):
    caller = pty_caller()
    err = tmp_path / "door.stderr"
    door = start(tmux_door, game, caller, err)
    holder = hold_lock(game / "VEXAL.SAV")
    try:
        play(caller)
        pid = door.pid_of_door()
        caller.send("3")
        caller.pump(0.5)  # the save is waiting for the lock now
        if how == "hang-up":
            # The caller pressed 3 and hung up: the save goes on, and only the note after it
            # finds the caller gone.
            caller.hang_up()
            time.sleep(0.5)  # a while after the hang-up, well within the save's wait
        else:
            os.kill(pid, signal.SIGTERM)
            assert door.exit_status() == 255
            log = (game / "ERROR.LOG").read_bytes()
            assert b"Program Termination\r\n255\r\n" in log
    finally:
        os.close(holder)  # the other node lets go
    if how == "hang-up":
        door.wait_text("Carrier Dropped, returning to BBS.")
        assert door.exit_status() == 0
        assert saved_names(game) == ["BRUNO VANDYKE"]
        assert not (game / "ERROR.LOG").exists()
    # Neither end came after the wait gave up.
    assert "gave up" not in err.read_text()


def test_on_a_file_system_without_locks_saves_and_restores_go_on_with_a_warning(
        tmux_door, game, pty_caller, tmp_path):
    lib = os.environ.get("VEXAL_NO_LOCKS", "")
    if not os.path.exists(lib):
        pytest.skip("VEXAL_NO_LOCKS is not set; run through ctest")
    err = tmp_path / "door.stderr"
    warning = f"vexal: warning: {game}/VEXAL.SAV cannot be locked (No locks available): going on without the lock\n"
    caller = pty_caller()
    door = start(tmux_door, game, caller, err, prefix=["env", f"LD_PRELOAD={lib}"])
    play(caller)
    caller.send("a")
    caller.wait_text("Enter your answer BRUNO : ")
    caller.send("BUS\r")
    wait_for(lambda: caller.pump() is None and "Enter your answer" not in caller.view.text(), what="the answer")
    caller.send("3")
    wait_for(lambda: saved_names(game) == ["BRUNO VANDYKE"], what="the save")
    assert quit_door(door, caller) == 0
    assert err.read_text() == warning

    again = pty_caller()
    door = start(tmux_door, game, again, err, prefix=["env", f"LD_PRELOAD={lib}"])
    again.send("2")
    again.wait_text("Across  2")
    wait_for(lambda: again.pump() is None and again.view.lines()[6][44] == "B",
             what="BUS restored\n" + again.view.text())
    assert quit_door(door, again) == 0
    assert err.read_text() == warning * 2
    assert not (game / "ERROR.LOG").exists()
    assert stat.S_ISREG(os.stat(game / "VEXAL.SAV").st_mode)


@pytest.mark.parametrize("kind, reason", [
    ("link", "Is a symbolic link, which is not followed for this file"),
    ("dangling-link", "Is a symbolic link, which is not followed for this file"),
    ("directory", "Is a directory"),
    ("fifo", "Is a FIFO, not a regular file"),
])
def test_a_save_file_that_is_not_a_file_is_never_written_through_and_says_what_it_is(
        tmux_door, game, pty_caller, tmp_path, kind, reason):
    """Another user plants a symbolic link (or a FIFO) as VEXAL.SAV: no save may write through
    it, and the sysop is told what is in the way, not "File exists"."""
    target = tmp_path / "the-sysops-file"
    save = game / "VEXAL.SAV"
    if kind == "link":
        target.write_bytes(b"the sysop's own file\n")
        os.symlink(target, save)
    elif kind == "dangling-link":
        os.symlink(target, save)
    elif kind == "directory":
        save.mkdir()
    else:
        os.mkfifo(save)
    caller = pty_caller()
    err = tmp_path / "door.stderr"
    door = start(tmux_door, game, caller, err)
    save_is_refused(game, door, caller, err, reason)
    if kind == "fifo":
        # A signal while the save file is a FIFO ends the run as a signal does, nothing more.
        os.kill(door.pid_of_door(), signal.SIGTERM)
        assert door.exit_status() == 255
        assert b"Program Termination\r\n255\r\n" in (game / "ERROR.LOG").read_bytes()
    elif kind == "link":
        caller.send("4")
        caller.wait_text("1 - Play Vexal!")
        caller.send("2")  # nor is a saved game read through it
        caller.wait_text("Your saved game could not be read!")
        caller.send("5")
        assert door.exit_status() == 0
    else:
        assert quit_door(door, caller) == 0
    assert "File exists" not in err.read_text() and "Interrupted" not in err.read_text()
    if kind == "link":
        assert target.read_bytes() == b"the sysop's own file\n"
    else:
        assert not target.exists()
