"""The node monitor: a node with its caller on standard input and output (headless, as Linux BBS
packages start doors) and the sysop watching it with vexalmon in tmux."""

import os
import pathlib
import re
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import time

import pytest

from conftest import FIXTURES, GAME_DIR, command, wait_for, write_control
from test_save_file import NOBODY, read_only_game  # noqa: F401 (a fixture)

NAME = "BRUNO VANDYKE"
BANNER = " The SYSOP wants to chat with you.       [ESC] to exit."
GOODBYE = "The SYSOP has terminated the game and is returning you to the BBS!"
HELP = " F1=Help Toggle │ F2=Chat │ F7=+5Min │ F8=-5Min │ F10=Eject │"
SOCKET = os.path.join("run", "node1.sock")


class Node:
    """The door for the DOOR.SYS caller, on the door's standard input and output; prefix: the
    words that run it as another user."""

    def __init__(self, game, caller, prefix=()):
        self.game = game
        self.caller = caller
        self.proc = subprocess.Popen([*prefix, *command(game / "vexal")], cwd=game, stdin=caller.slave,
                                     stdout=caller.slave, stderr=subprocess.PIPE, start_new_session=True)

    def socket(self):
        return os.path.join(self.game, SOCKET)

    def wait(self, timeout=15):
        return self.proc.wait(timeout)

    def stderr(self):
        """What the node noted, once it has ended."""
        return self.proc.stderr.read().decode()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def prepare(game, control=""):
    write_control(game, "BBSTYPE DOORSYS\nCOM1 STDIO\n" + control)
    shutil.copy(os.path.join(FIXTURES, "dropfiles", "doorsys", "DOOR.SYS"), game / "DOOR.SYS")


@pytest.fixture
def start_node(pty_caller):
    nodes = []

    def start(game, menu=True, prefix=(), **caller):
        node = Node(game, pty_caller(**caller), prefix)
        nodes.append(node)
        if menu:
            node.caller.wait_text("1 - Play Vexal!", timeout=15)
            wait_for(lambda: os.path.exists(node.socket()), what="the node's socket")
        return node

    yield start
    for node in nodes:
        node.stop()


@pytest.fixture
def node(game, start_node):
    prepare(game)
    return start_node(game)


def watch(tmux_door, game, node_number="1"):
    monitor = tmux_door(game, [node_number], program="./vexalmon")
    monitor.wait_text("1 - Play Vexal!")
    return monitor


def listing(game):
    out = subprocess.run(command(game / "vexalmon"), capture_output=True, text=True, timeout=10)
    assert out.returncode == 0, out.stderr
    return out.stdout


def escape(monitor):
    # Escape on its own, so that the view does not read it as Alt with the next key.
    monitor.keys("Escape")
    time.sleep(0.1)


def caller_sees(caller, text):
    caller.pump()
    return text in caller.view.text()


def test_the_monitor_shows_the_callers_screen_and_status_line_and_detaches(node, tmux_door):
    monitor = watch(tmux_door, node.game)
    status = wait_for(lambda: (lambda row: row if row.startswith(NAME) else None)(monitor.screen()[24]),
                      what="the status row\n" + monitor.text())
    assert "Vexal v1.1 - Node 1" in status
    assert "│███│" in monitor.text()  # code page 437, shown as Unicode
    coloured = monitor.tmux("capture-pane", "-e", "-p", "-t", monitor.name).split("\n")
    assert "\x1b[" in coloured[24] and "44m" in coloured[24]  # the status row on blue

    node.caller.send("4")
    monitor.wait_text("Press <ENTER>")

    monitor.keys("C-]")
    assert monitor.exit_status() == 0
    monitor.wait_text("Detached from node 1.")
    # The node plays on.
    node.caller.send("\r")
    node.caller.wait_text("1 - Play Vexal!")
    assert node.proc.poll() is None


def no_run_folder(game):
    return (f"No node has made {game}/run: none is running, or the nodes cannot make it there, and then each "
            f"says why in {game}/ERROR.LOG.\n")


@pytest.mark.parametrize("encoding", ["cp437", "utf-8"])
def test_the_list_of_running_nodes(game, start_node, encoding):
    """With UTF8 AUTO, a caller whose terminal answers the door's queries in code page 437 or in
    UTF-8: the list says which one the node found."""
    prepare(game, "UTF8 AUTO\n")
    assert listing(game) == no_run_folder(game)
    node = start_node(game, answers=True, encoding=encoding)
    assert stat.S_IMODE(os.stat(game / "run").st_mode) == 0o700
    assert stat.S_IMODE(os.lstat(node.socket()).st_mode) == 0o600
    lines = listing(game).split("\n")
    assert lines[0].split() == ["Node", "Caller", "Puzzle", "Time", "left", "Idle", "Charset"]
    row = lines[1].split()
    assert row[:4] == ["1", "BRUNO", "VANDYKE", "1"]
    assert (row[4] == "1:00:00" or row[4].startswith("59:")) and row[5].startswith("0:0")
    assert row[6] == {"cp437": "CP437", "utf-8": "UTF-8"}[encoding]
    assert "Ctrl-] detaches" in lines[2]


def test_the_idle_time_starts_again_at_every_key_of_the_caller_ctrl_a_included(node):
    """The list's idle time runs on the clock of the inactivity limit: Ctrl-A never reaches the
    game, but the caller is there."""
    def idle_seconds():
        minutes, seconds = listing(node.game).split("\n")[1].split()[5].split(":")
        return int(minutes) * 60 + int(seconds)

    wait_for(lambda: idle_seconds() >= 3, what="three idle seconds")
    node.caller.send("\x01")
    wait_for(lambda: idle_seconds() < 3, what="the idle time to start again")


def test_sysop_keys_chat_and_eject_from_the_monitor(node, tmux_door):
    monitor = watch(tmux_door, node.game)
    monitor.keys("F1")
    monitor.wait_text(HELP)
    monitor.keys("F7")
    wait_for(lambda: monitor.screen()[24][73:].startswith("64:"), what="five minutes more\n" + monitor.text())

    monitor.keys("F2")
    node.caller.wait_text(BANNER)
    monitor.wait_text(BANNER)
    monitor.type("hello ")
    node.caller.wait_text("»hello ")
    node.caller.send("hi there")
    monitor.wait_text("»hello hi there")
    escape(monitor)
    wait_for(lambda: not caller_sees(node.caller, BANNER), what="the chat closed for the caller")

    monitor.keys("F10")
    node.caller.wait_text(GOODBYE)
    assert node.wait() == 0
    assert monitor.exit_status() == 0
    monitor.wait_text("Node 1 has ended.")
    assert not os.path.exists(node.socket())


def test_killing_the_monitor_in_a_chat_changes_nothing_for_the_caller(node, tmux_door):
    monitor = watch(tmux_door, node.game)
    monitor.keys("F2")
    node.caller.wait_text(BANNER)
    os.kill(wait_for(monitor.pid_of_program, what="the monitor's process"), signal.SIGKILL)
    wait_for(lambda: monitor.pid_of_program() is None, what="the monitor to die")

    node.caller.send("still here")
    node.caller.wait_text("»still here")
    node.caller.send("\x1b")
    wait_for(lambda: not caller_sees(node.caller, BANNER), what="the chat closed by the caller")
    node.caller.send("4")
    node.caller.wait_text("Press <ENTER>")
    # Another monitor takes up where the first left off.
    again = tmux_door(node.game, ["1"], program="./vexalmon")
    again.wait_text("Press <ENTER>")
    node.caller.send("\r5")
    assert node.wait() == 0
    assert node.stderr() == ""


def test_several_monitors_a_stuck_one_and_junk_change_nothing_for_the_caller(node, tmux_door):
    first = watch(tmux_door, node.game)
    second = watch(tmux_door, node.game)
    stuck = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
    stuck.connect(node.socket())
    stuck.send(b"W\x02")  # watches (monitor version 2), and never reads
    junk = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
    junk.connect(node.socket())
    junk.send(b"\x00junk")

    for _ in range(10):  # each screen is 4 KB for the stuck monitor: far more than its socket holds
        node.caller.send("4")
        node.caller.wait_text("Press <ENTER>", timeout=5)
        node.caller.send("\r")
        node.caller.wait_text("1 - Play Vexal!", timeout=5)
    node.caller.send("4")
    node.caller.wait_text("Press <ENTER>")
    first.wait_text("Press <ENTER>")
    second.wait_text("Press <ENTER>")

    assert junk.recv(8192).startswith(b"HVXM")
    junk.settimeout(5)
    assert junk.recv(8192) == b""  # refused
    # The stuck monitor catches up and gets the screen as it is now.
    stuck.settimeout(0.5)
    frames = []
    try:
        while frame := stuck.recv(8192):  # b"": the node closed it
            frames.append(frame)
    except socket.timeout:
        pass
    assert b"Press <ENTER>" in bytes(frames[-1][9::2])

    node.caller.send("\r5")
    assert node.wait() == 0
    noted = node.stderr()
    assert "vexal: node monitor: refused the monitor of process" in noted
    assert "a message of 5 bytes, longer than any a monitor sends" in noted


@pytest.mark.skipif(os.geteuid() != 0, reason="needs root to act as a second user")
def test_a_second_user_is_refused(start_node):
    # A game directory that the second user may reach, so that only the door's own checks stand.
    base = tempfile.mkdtemp(prefix="vexal-monitor-")
    try:
        os.chmod(base, 0o755)
        game = pathlib.Path(base) / "game"
        shutil.copytree(GAME_DIR, game)
        prepare(game)
        node = start_node(game)

        def as_nobody():
            os.setgid(65534)
            os.setuid(65534)
        def monitor_as_nobody():
            return subprocess.run(command(game / "vexalmon", "1"), capture_output=True, text=True, timeout=10,
                                  preexec_fn=as_nobody)

        out = monitor_as_nobody()  # the folder and the socket are the node's user's alone
        assert out.returncode == 1
        assert "Permission denied" in out.stderr
        os.chmod(game / "run", 0o711)
        os.chmod(node.socket(), 0o666)
        out = monitor_as_nobody()  # let through by the modes, turned away by the node
        assert out.returncode == 1
        assert out.stderr == "vexalmon: node 1 refused this monitor\n"

        node.caller.send("4")
        node.caller.wait_text("Press <ENTER>")
        node.caller.send("\r5")
        assert node.wait() == 0
        assert "user 65534 is neither this node's user nor root" in node.stderr()
    finally:
        shutil.rmtree(base)


def planted_socket(path):
    """A socket that answers as a node would, put where the node's socket goes."""
    s = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
    s.bind(str(path))
    s.listen(8)
    s.setblocking(False)
    return s


def nobody_got_a_connection(s):
    try:
        s.accept()
    except BlockingIOError:
        return True
    return False


def test_a_run_folder_left_open_to_others_is_emptied_before_the_node_publishes(game, start_node):
    """Another user put a socket into a run folder anyone could write: it would be listed as the
    node and get every key the sysop types. The node empties the folder and says so."""
    prepare(game)
    (game / "run").mkdir()
    os.chmod(game / "run", 0o777)
    planted = planted_socket(game / "run" / "node1.sock")
    (game / "run" / "junk").write_text("left by another user")
    try:
        node = start_node(game)
        assert stat.S_IMODE(os.stat(game / "run").st_mode) == 0o700
        assert sorted(os.listdir(game / "run")) == ["node1.sock"]
        rows = listing(game).split("\n")
        assert rows[1].split()[:3] == ["1", "BRUNO", "VANDYKE"]  # the real node
        assert nobody_got_a_connection(planted)
        node.caller.send("5")
        assert node.wait() == 0
    finally:
        planted.close()
    told = "run could be written by other users (mode 0777): made private and emptied"
    assert f"vexal: node monitor: {told}\n" in node.stderr()
    assert f"Node monitor\r\n{told}\r\n" in (game / "ERROR.LOG").read_bytes().decode()


def as_nobody():
    os.setgid(65534)
    os.setuid(65534)


@pytest.mark.skipif(os.geteuid() != 0, reason="needs root to act as a second user")
def test_a_run_folder_or_socket_of_another_user_is_refused_by_the_node_and_the_monitor(game, start_node):
    prepare(game)
    run = game / "run"
    run.mkdir()
    os.chown(run, 65534, 65534)  # made by that user in a door directory it could write
    node = start_node(game, menu=False)
    node.caller.wait_text("1 - Play Vexal!", timeout=15)
    out = subprocess.run(command(game / "vexalmon"), capture_output=True, text=True, timeout=10)
    assert out.returncode == 1
    assert out.stderr == ("vexalmon: run belongs to user 65534, who is neither you, the owner of the door "
                          "directory nor root\n")
    node.caller.send("5")
    assert node.wait() == 0
    told = "run belongs to user 65534, not to this node's user: this node runs unmonitored (remove the folder)"
    assert f"vexal: node monitor: {told}\n" in node.stderr()
    assert f"Node monitor\r\n{told}\r\n" in (game / "ERROR.LOG").read_bytes().decode()

    # A socket of that user in the node's own folder: never taken for a running node.
    os.chown(run, 0, 0)
    os.chmod(run, 0o700)
    planted = planted_socket(run / "node1.sock")
    os.lchown(run / "node1.sock", 65534, 65534)
    try:
        again = start_node(game, menu=False)
        again.caller.wait_text("1 - Play Vexal!", timeout=15)
        again.caller.send("5")
        assert again.wait() == 0
    finally:
        planted.close()
    told = ("run/node1.sock belongs to user 65534, not to this node's user: this node runs unmonitored "
            "(remove the socket)")
    assert f"vexal: node monitor: {told}\n" in again.stderr()
    assert "is already running" not in again.stderr()


@pytest.mark.skipif(os.geteuid() != 0, reason="needs root to act as a second user")
def test_the_monitor_sends_nothing_to_a_socket_another_user_serves(game, tmp_path):
    """A node's socket that another user serves (put in place while the folder was open to it)
    is refused before the monitor sends its watch request or a single key."""
    prepare(game)
    (game / "run").mkdir(mode=0o700)
    spot = tempfile.mkdtemp(prefix="vexal-nobody-")
    os.chmod(spot, 0o777)
    try:
        fake = subprocess.Popen([sys.executable, "-c", FAKE_NODE, os.path.join(spot, "node.sock")],
                                stdout=subprocess.PIPE, text=True, preexec_fn=as_nobody)
        wait_for(lambda: os.path.exists(os.path.join(spot, "node.sock")), what="the other user's socket")
        os.rename(os.path.join(spot, "node.sock"), game / "run" / "node1.sock")
        out = subprocess.run(command(game / "vexalmon", "1"), capture_output=True, text=True, timeout=10)
        assert out.returncode == 1
        assert re.fullmatch(r"vexalmon: run/node1.sock is served by process \d+ of user 65534, who is neither "
                            r"you, the owner of the door directory nor root\n", out.stderr), out.stderr
        received, _ = fake.communicate(timeout=10)
        assert received == "received nothing\n"  # no watch request, no key
    finally:
        shutil.rmtree(spot)


# A node played by another user: greets whoever connects and reports what it was sent.
FAKE_NODE = """
import socket, struct, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
s.bind(sys.argv[1])
s.listen(1)
s.settimeout(8)
c, _ = s.accept()
name = b"BRUNO VANDYKE"
got = b""
try:
    c.send(b"HVXM" + bytes([1, 1, 80, 25]) + struct.pack("<iI", 1800, 0) + bytes([1, len(name)]) + name)
    c.settimeout(2)
    got = c.recv(64)
except OSError:  # the monitor has gone (a timeout among them)
    pass
print("received " + (got.hex() if got else "nothing"))
"""


def test_monitors_that_never_ask_to_watch_give_up_their_places(node, tmux_door):
    idle = []
    for _ in range(8):  # every place taken, and nothing asked
        s = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        s.connect(node.socket())
        idle.append(s)
    try:
        def listed():
            out = subprocess.run(command(node.game / "vexalmon"), capture_output=True, text=True, timeout=10)
            return out.returncode == 0 and "BRUNO" in out.stdout
        wait_for(listed, timeout=20, interval=0.5, what="a place for the monitor")
        watch(tmux_door, node.game)
    finally:
        for s in idle:
            s.close()
    node.caller.send("5")
    assert node.wait() == 0
    assert node.stderr().count("it did not ask to watch within 5 seconds") == 8


def quit_menu(node):
    node.caller.send("5")


def hang_up(node):
    node.caller.hang_up()


def interrupt(node):
    node.proc.send_signal(signal.SIGTERM)


def interrupt_with_a_log_that_cannot_be_written(node):
    """A run-time error: the interrupt's log entry fails, which ends the run with 103."""
    (node.game / "ERROR.LOG").mkdir()
    node.proc.send_signal(signal.SIGTERM)


@pytest.mark.parametrize("end, status", [(quit_menu, 0), (hang_up, 0), (interrupt, 255),
                                         (interrupt_with_a_log_that_cannot_be_written, 103)])
def test_the_socket_goes_away_on_every_way_out(node, end, status):
    assert os.path.exists(node.socket())
    end(node)
    assert node.wait() == status
    assert not os.path.exists(node.socket())


def test_a_socket_left_by_a_killed_node_is_passed_over_and_taken_over(game, start_node):
    prepare(game)
    node = start_node(game)
    node.proc.send_signal(signal.SIGKILL)
    node.proc.wait()
    assert os.path.exists(node.socket())
    assert listing(game) == "No node is running.\n"
    again = start_node(game)
    assert listing(game).split("\n")[1].split()[:3] == ["1", "BRUNO", "VANDYKE"]
    again.caller.send("5")
    assert again.wait() == 0
    assert again.stderr() == ""


def test_a_node_that_cannot_ask_whether_its_number_is_running_says_so(game, start_node):
    """A socket a killed node left, and no socket to be had to ask whether it still answers: the
    node runs unmonitored and says why."""
    lib = os.environ.get("VEXAL_NO_UNIX_SOCKETS", "")
    if not os.path.exists(lib):
        pytest.skip("VEXAL_NO_UNIX_SOCKETS is not set; run through ctest")
    prepare(game)
    (game / "run").mkdir(mode=0o700)
    left = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
    left.bind(str(game / SOCKET))
    left.close()
    node = start_node(game, menu=False, prefix=["env", f"LD_PRELOAD={lib}"])
    node.caller.wait_text("1 - Play Vexal!", timeout=15)
    node.caller.send("5")
    assert node.wait() == 0
    told = "cannot make a socket to ask whether node 1 is already running: Too many open files; this node runs unmonitored"
    assert f"vexal: node monitor: {told}\n" in node.stderr()
    assert f"Node monitor\r\n{told}\r\n" in (game / "ERROR.LOG").read_bytes().decode()


def test_a_node_that_cannot_show_itself_says_why_in_the_log_and_vexalmon_says_where_to_look(
        read_only_game, start_node):
    """A door directory the nodes may not write (ERROR.LOG left writable for them): no node can
    make run/, and a sysop whose BBS keeps no standard error learns why from ERROR.LOG."""
    game = read_only_game
    prepare(game)
    os.chmod(game, 0o555)
    prefix = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"] if os.geteuid() == 0 else []
    node = start_node(game, menu=False, prefix=prefix)
    node.caller.wait_text("1 - Play Vexal!", timeout=15)
    told = "Node monitor\r\ncannot make the folder run: Permission denied\r\n"
    # Said once the first menu has gone out to the caller.
    wait_for(lambda: told in (game / "ERROR.LOG").read_bytes().decode("cp437"), what="the note in ERROR.LOG")
    assert listing(game) == no_run_folder(game)
    node.caller.send("5")
    assert node.wait() == 0
