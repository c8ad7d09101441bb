#!/usr/bin/python3
"""Whole-program figures of the door, in two set-ups: a stdio node (the caller on a
pseudo-terminal as standard input and output, no local screen) and the sysop's screen (the door
in a tmux pane, the caller on a pseudo-terminal named as COM1's device); and the time from the
start of a remote run to its whole menu, for a caller whose terminal answers the door's queries
and for one whose terminal answers nothing.

    /usr/bin/python3 tests/bench/door_bench.py [GAME_DIR] [RUNS] [BARE]

GAME_DIR defaults to build/game, RUNS to 5, BARE (a program that writes the door's own screens
and echoes what it reads, run beside the door for ratios) to bench_bare_line of the same build.
Each figure is printed as min / median / max over the runs (the two set-ups take turns, so a busy
machine slows both alike), with its goal. Then a table of the door beside the bare program, both
stdio nodes, figure by figure (memory idle, also shared among 128 nodes; start, processor time to
the menu, quit; board, echo, paste; idle wake-ups), each as door / bare program with the goal for
that ratio; the echo with both running at once, a key to each in turn. Needs tmux and strace
(scripts/install-deps installs both). It prints figures; it never fails on a slow machine.

VEXAL_RUN_PREFIX, as words, runs the door and the bare program under an emulator (qemu-user, for
the build of another machine: the bench_door target of that build sets it); there only the
ratios of the door to the bare program tell anything."""

import fcntl
import os
import pty
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time
import tty
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
DOOR_SYS = os.path.join(SOURCE, "tests", "fixtures", "dropfiles", "doorsys", "DOOR.SYS")
IDLE_SECONDS = 5.0
KEYS = 100
ABOUTS = 10
BULK_IN = 256 * 1024
MENU_END = b"5 - Quit back to The Lantern Gates BBS"
ABOUT_END = b"Press <ENTER>  \\  \\  \\\r\n"
PROMPT = b"Enter Puzzle Number between 1..50 : "
CLOSING = b"Thank-you for playing Vexal!"
RUN_PREFIX = os.environ.get("VEXAL_RUN_PREFIX", "").split()


class Caller:
    """The caller's end of a pseudo-terminal."""

    def __init__(self):
        self.master, self.slave = pty.openpty()
        tty.setraw(self.slave)
        os.set_blocking(self.master, False)
        self.device = os.ttyname(self.slave)
        self.received = bytearray()

    def read_available(self, timeout):
        r, _, _ = select.select([self.master], [], [], timeout)
        if not r:
            return b""
        try:
            data = os.read(self.master, 65536)
        except OSError:
            return b""
        self.received += data
        return data

    def wait_for(self, needle, since=None, timeout=15.0):
        start = max(0, (len(self.received) if since is None else since) - len(needle))
        deadline = time.monotonic() + timeout
        while self.received.find(needle, start) < 0:
            if time.monotonic() > deadline:
                raise SystemExit(f"timed out waiting for {needle!r} from the door")
            self.read_available(0.05)
        return time.perf_counter()

    def drain(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.read_available(min(0.05, max(0.0, end - time.monotonic())))

    def send(self, data):
        view = memoryview(data)
        while view:
            try:
                n = os.write(self.master, view)
                view = view[n:]
            except BlockingIOError:
                select.select([self.master], [self.master], [], 0.05)
                self.read_available(0)

    def close(self):
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass


def cpu_ns(pid):
    return int(open(f"/proc/{pid}/schedstat").read().split()[0])


def wakeups(pid):
    return int(re.search(r"voluntary_ctxt_switches:\s+(\d+)", open(f"/proc/{pid}/status").read()).group(1))


def rss_kb(pid):
    return int(re.search(r"VmRSS:\s+(\d+)", open(f"/proc/{pid}/status").read()).group(1))


def rss_by_mapping(pid):
    by, name = {}, None
    for line in open(f"/proc/{pid}/smaps"):
        if re.match(r"^[0-9a-f]+-", line):
            parts = line.split()
            name = os.path.basename(parts[5]) if len(parts) > 5 else "[anon]"
        elif line.startswith("Rss:"):
            by[name] = by.get(name, 0) + int(line.split()[1])
    return by


def gone(pid):
    try:
        return open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
    except OSError:
        return True


class Door:
    """One door run in a set-up: started, its process found, ended."""

    def __init__(self, setup, game, caller, workdir):
        self.setup, self.caller, self.session, self.proc = setup, caller, None, None
        com = "STDIO" if setup == "stdio" else caller.device
        with open(os.path.join(game, "Vexal.ctl"), "wb") as f:
            f.write(f"BBSTYPE DOORSYS\r\nCOM1 {com}\r\n".encode())
        if setup == "stdio":
            self.proc = subprocess.Popen([*RUN_PREFIX, "./vexal"], cwd=game, stdin=caller.slave,
                                         stdout=caller.slave, stderr=subprocess.DEVNULL, start_new_session=True)
            self.pid = self.proc.pid
        else:
            self.session = "vexal-bench-" + uuid.uuid4().hex[:8]
            subprocess.run(["tmux", "-f", "/dev/null", "new-session", "-d", "-s", self.session, "-x", "80", "-y",
                            "25", "env", "TERM=xterm-256color", "LANG=C.UTF-8", "sh", "-c",
                            f"cd '{game}' && exec {' '.join([*RUN_PREFIX, './vexal'])}"], check=True)
            self.pid = int(subprocess.run(["tmux", "display-message", "-p", "-t", self.session, "#{pane_pid}"],
                                          check=True, capture_output=True, text=True).stdout)

    def wait_gone(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while True:
            if self.proc is not None:
                if self.proc.poll() is not None:
                    return time.perf_counter()
            elif gone(self.pid):
                return time.perf_counter()
            if time.monotonic() > deadline:
                raise SystemExit("the door did not end")
            self.caller.read_available(0.0005)

    def stop(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.session:
            subprocess.run(["tmux", "kill-session", "-t", self.session], capture_output=True)


def idle(door):
    door.caller.drain(1.5)  # start-up output and the first refreshes settle
    c0, w0, t0 = cpu_ns(door.pid), wakeups(door.pid), time.monotonic()
    door.caller.drain(IDLE_SECONDS)
    c1, w1, t1 = cpu_ns(door.pid), wakeups(door.pid), time.monotonic()
    return (c1 - c0) / 1e9 / (t1 - t0) * 100.0, (w1 - w0) / (t1 - t0)


def echo_delays(caller):
    """Digits and backspaces at the puzzle-number prompt: each is echoed at once."""
    caller.send(b"3")
    caller.wait_for(PROMPT)
    caller.drain(0.2)
    delays = key_echo_delays(caller)
    caller.send(b"1\r")
    caller.wait_for(b"Current selectected puzzle : 1")
    caller.drain(0.2)
    return delays


def key_echo_delay(caller, i):
    """The time from the i-th key (a digit, then a backspace) to the first byte of its echo; then a
    pause, as a typist's between keys."""
    key = b"1" if i % 2 == 0 else b"\b"
    answer = b"1" if key == b"1" else b"\b \b"
    mark = len(caller.received)
    t0 = time.perf_counter()
    caller.send(key)
    first = None
    while len(caller.received) - mark < len(answer):
        if caller.read_available(2.0) and first is None:
            first = time.perf_counter()
        if first is None and time.perf_counter() - t0 > 5.0:
            raise SystemExit("no echo")
    time.sleep(0.005)
    return first - t0


def key_echo_delays(caller, keys=KEYS):
    return [key_echo_delay(caller, i) for i in range(keys)]


def about_screens(door):
    """The about screen and the menu after it, again and again: how soon the whole about screen
    is there after its key, and the processor time per byte sent."""
    caller = door.caller
    times, sent, c0 = [], 0, cpu_ns(door.pid)
    for _ in range(ABOUTS):
        mark = len(caller.received)
        t0 = time.perf_counter()
        caller.send(b"4")
        times.append(caller.wait_for(ABOUT_END, mark) - t0)
        caller.send(b"\r")
        caller.wait_for(MENU_END, mark)
        caller.drain(0.02)
        sent += len(caller.received) - mark
    return times, (cpu_ns(door.pid) - c0) / sent


def bulk_in(door):
    """A long paste at the about screen, which reads keys without echoing them."""
    caller = door.caller
    caller.send(b"4")
    caller.wait_for(ABOUT_END)
    caller.drain(0.3)
    per_byte = paste_cost(door.pid, caller)
    caller.send(b"\r")
    caller.wait_for(MENU_END)
    caller.drain(0.2)
    return per_byte


def paste_cost(pid, caller, size=BULK_IN):
    """Processor time of the process per byte (ns) of a paste of size x's."""
    c0 = cpu_ns(pid)
    for _ in range(size // 4096):
        caller.send(b"x" * 4096)
    # Done when the process has been quiet for a while.
    last = cpu_ns(pid)
    while True:
        caller.drain(0.3)
        now = cpu_ns(pid)
        if now - last < 1_000_000:
            break
        last = now
    return (last - c0) / size


def quiet_after(caller, mark, seconds=0.3):
    """Waits for output after mark, then until the line has been quiet for a while."""
    deadline = time.monotonic() + 10
    while len(caller.received) == mark and time.monotonic() < deadline:
        caller.read_available(0.05)
    while caller.read_available(seconds):
        pass


def line_fds(pid, device):
    fds = set()
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            if os.readlink(f"/proc/{pid}/fd/{fd}") == device:
                fds.add(int(fd))
        except OSError:
            pass
    return fds


def screen_writes(door, workdir, key, end):
    """Write calls on the caller's line (and on the sysop's terminal) for the screen a key draws."""
    caller = door.caller
    log = os.path.join(workdir, "strace.log")
    tracer = subprocess.Popen(["strace", "-qq", "-e", "trace=write,writev", "-o", log, "-p", str(door.pid)],
                              stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 5
    while "TracerPid:\t0" in open(f"/proc/{door.pid}/status").read():
        if time.monotonic() > deadline:
            raise SystemExit("strace did not attach")
        time.sleep(0.01)
    mark = len(caller.received)
    caller.send(key)
    if end is not None:
        caller.wait_for(end, mark)
    quiet_after(caller, mark)
    tracer.send_signal(signal.SIGINT)
    tracer.wait(10)
    fds = line_fds(door.pid, caller.device)
    calls = re.findall(r"^(writev?)\((\d+),.*= (-?\d+)", open(log).read(), re.M)
    line_calls = sum(1 for _, f, _ in calls if int(f) in fds)
    return line_calls, len(calls) - line_calls


def run_once(setup, game, workdir, figures):
    caller = Caller()
    door = Door(setup, game, caller, workdir)
    add = lambda name, value: figures.setdefault((setup, name), []).append(value)
    try:
        caller.wait_for(MENU_END)
        cpu, wakes = idle(door)
        add("idle", cpu)
        add("wakeups", wakes)
        add("rss", rss_kb(door.pid))
        if setup == "stdio":
            figures["mappings"] = rss_by_mapping(door.pid)
        add("echo", statistics.median(echo_delays(caller)) * 1000)
        times, out_ns = about_screens(door)
        add("about", statistics.median(times) * 1000)
        add("out", out_ns / 1000)
        add("in", bulk_in(door) / 1000)
        menu, menu_local = screen_writes(door, workdir, b"4\r", MENU_END)
        board, board_local = screen_writes(door, workdir, b"1", None)
        add("menu writes", menu)
        add("board writes", board)
        add("local writes", menu_local + board_local)
        caller.send(b"4")
        caller.wait_for(MENU_END)
        caller.drain(0.2)
        t0 = time.perf_counter()
        caller.send(b"5")
        add("quit", (door.wait_gone() - t0) * 1000)
    finally:
        door.stop()
        caller.close()


def run_typed_ahead(setup, game, workdir, figures):
    """The caller presses the quit key while the menu is still being drawn."""
    caller = Caller()
    door = Door(setup, game, caller, workdir)
    try:
        caller.wait_for(b"\x1b[2J")
        caller.send(b"5")
        shown = caller.wait_for(MENU_END)
        figures.setdefault((setup, "typed ahead"), []).append((door.wait_gone() - shown) * 1000)
    finally:
        door.stop()
        caller.close()


def run_local_start(game, figures):
    """A local logon on the sysop's terminal (a pseudo-terminal of 80x25): from the start of the
    program to the menu on the screen, which is drawn when the program waits for the first key."""
    with open(os.path.join(game, "Vexal.ctl"), "wb") as f:
        f.write(b"BBSTYPE DOORSYS\r\n")
    screen = Caller()
    fcntl.ioctl(screen.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8")
    t0 = time.perf_counter()
    proc = subprocess.Popen([*RUN_PREFIX, "./vexal"], cwd=game, stdin=screen.slave, stdout=screen.slave,
                            stderr=subprocess.DEVNULL, env=env, start_new_session=True)
    try:
        shown = screen.wait_for(b"Quit back to")
        figures.setdefault(("screen", "local start"), []).append((shown - t0) * 1000)
    finally:
        proc.kill()
        proc.wait()
        screen.close()


FIGURES = [
    # key, what, unit, goal
    ("idle", "processor time idle in the menu's key wait", "% of a core", "at most 0.05"),
    ("wakeups", "wake-ups per second idle in the menu", "/s", "at most 1"),
    ("echo", "caller's key to the first byte of its echo, median", "ms", "at most 0.17"),
    ("in", "processor time per byte of a 256 KB paste", "us", "at most 0.5"),
    ("out", "processor time per byte sent (about screen and menu)", "us", "at most 0.5"),
    ("about", "key to the whole about screen, median", "ms", "at most 0.5"),
    ("menu writes", "write calls on the caller's line for the menu", "", "1"),
    ("board writes", "write calls on the caller's line for the board", "", "1"),
    ("local writes", "write calls to the sysop's terminal for menu and board", "", ""),
    ("local start", "local logon to the menu's key wait", "ms", "at most 10"),
    ("typed ahead", "menu drawn to exit, quit key typed ahead", "ms", "at most 50"),
    ("start answered", "remote start to the whole menu, a terminal that answers the queries", "ms", "at most 50"),
    ("start silent", "remote start to the whole menu, a terminal that answers nothing", "ms", ""),
    ("quit", "quit key to exit", "ms", ""),
    ("rss", "memory when idle (VmRSS)", "kB", "at most 2560 (stdio node)"),
]


# The door beside the bare program, both as stdio nodes on a pseudo-terminal, figure by figure;
# the door's figure as a multiple of the bare program's, and the goal for that multiple.
TABLE = [
    # key, what, unit, goal (door / bare at most), absolute goal or None
    ("rss", "VmRSS idle", "KiB", 1.5, None),
    ("pss", "PSS idle, one node", "KiB", 2.0, None),
    ("pss128", "PSS per node, 128 nodes", "KiB", 1.35, None),
    ("start", "start to the whole menu, terminal answers the cursor query", "ms", 1.2, None),
    ("start cpu", "processor time to the menu, answering terminal", "ms", 1.1, None),
    ("quit", "quit key to process end", "ms", 1.5, None),
    ("board", "key to the whole board", "ms", 2.0, None),
    ("echo p50", "key to first echo, p50", "ms", 1.05, None),
    ("echo p99", "key to first echo, p99", "ms", 1.0, None),
    ("paste", "processor time per byte of a 1 MB paste", "ns", 10.0, None),
    ("wakes", "wake-ups a minute, idle headless node, nobody watching", "/min", None, 1.0),
    ("idle", "processor time idle, headless node", "% of a core", None, 0.05),
]
TABLE_KEYS = 400  # the echo's median and p99 of each run: with a few hundred keys they settle
BOARDS = 10
PASTE = 1024 * 1024
NODES = 128
ANSWER = b"\x1b[?1;2c\x1b[1;1R"
QUERY = b"\x1b[6n"


def pss_kb(pid):
    return int(re.search(r"^Pss:\s+(\d+)", open(f"/proc/{pid}/smaps_rollup").read(), re.M).group(1))


def wait_end(proc, caller, timeout=10.0):
    """Blocks until the process has ended (its pidfd becomes readable), reading the line meanwhile;
    returns the moment it ended."""
    pidfd = os.pidfd_open(proc.pid)
    try:
        deadline = time.monotonic() + timeout
        while True:
            r, _, _ = select.select([pidfd, caller.master], [], [], max(0.0, deadline - time.monotonic()))
            if pidfd in r:
                ended = time.perf_counter()
                proc.wait()
                return ended
            if caller.master in r:
                caller.read_available(0)
            elif not r:
                raise SystemExit("the program did not end")
    finally:
        os.close(pidfd)


class TableNode:
    """The door (stdio node) or the bare program, started on a line of its own with a terminal
    that answers the cursor query at once; the keys that draw the board and quit differ."""

    def __init__(self, kind, command, cwd):
        self.kind, self.caller = kind, Caller()
        self.board_key, self.back_key, self.quit_key = (b"1", b"4", b"5") if kind == "door" else (b"b", b"", b"q")
        t0 = time.perf_counter()
        self.proc = subprocess.Popen(command, cwd=cwd, stdin=self.caller.slave, stdout=self.caller.slave,
                                     stderr=subprocess.DEVNULL, start_new_session=True)
        self.caller.wait_for(QUERY)
        self.caller.send(ANSWER)
        self.started = self.caller.wait_for(MENU_END) - t0
        self.start_cpu = cpu_ns(self.proc.pid) / 1e6

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.caller.close()


def record_screens(game, workdir):
    """The bytes the door writes in a run: up to its cursor query, from the answer to the whole
    menu, the board, the closing; the bare program writes the same."""
    caller = Caller()
    door = subprocess.Popen([*RUN_PREFIX, "./vexal"], cwd=game, stdin=caller.slave, stdout=caller.slave,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        caller.wait_for(QUERY)
        start = bytes(caller.received)
        caller.send(ANSWER)
        caller.wait_for(MENU_END)
        menu = bytes(caller.received[len(start):])
        caller.drain(0.3)
        mark = len(caller.received)
        caller.send(b"1")
        quiet_after(caller, mark)
        board = bytes(caller.received[mark:])
        caller.send(b"4")
        caller.wait_for(MENU_END, mark)
        caller.drain(0.2)
        mark = len(caller.received)
        caller.send(b"5")
        wait_end(door, caller)
        caller.drain(0.05)
        closing = bytes(caller.received[mark:])
    finally:
        if door.poll() is None:
            door.kill()
            door.wait()
        caller.close()
    paths = []
    for name, data in (("start", start), ("menu", menu), ("board", board), ("closing", closing)):
        paths.append(os.path.join(workdir, "screen-" + name))
        with open(paths[-1], "wb") as f:
            f.write(data)
    return paths, len(board)


def table_round(kind, command, cwd, board_bytes, figures):
    add = lambda key, value: figures.setdefault((kind, key), []).append(value)
    node = TableNode(kind, command, cwd)
    caller, pid = node.caller, node.proc.pid
    try:
        add("start", node.started * 1000)
        add("start cpu", node.start_cpu)
        caller.drain(1.5)
        c0, w0, t0 = cpu_ns(pid), wakeups(pid), time.monotonic()
        caller.drain(IDLE_SECONDS)
        idled = time.monotonic() - t0
        add("wakes", (wakeups(pid) - w0) / idled * 60)
        add("idle", (cpu_ns(pid) - c0) / 1e9 / idled * 100)
        add("rss", rss_kb(pid))
        add("pss", pss_kb(pid))
        if kind == "door":  # the board of puzzle 1, chosen at the prompt (the echo is measured apart)
            caller.send(b"3")
            caller.wait_for(PROMPT)
            caller.drain(0.2)
            caller.send(b"1\r")
            caller.wait_for(b"Current selectected puzzle : 1")
            caller.drain(0.2)
        boards = []
        for _ in range(BOARDS):
            mark = len(caller.received)
            t = time.perf_counter()
            caller.send(node.board_key)
            while len(caller.received) - mark < board_bytes:
                caller.read_available(1.0)
            boards.append(time.perf_counter() - t)
            if node.back_key:
                caller.send(node.back_key)
                caller.wait_for(MENU_END, mark)
            caller.drain(0.02)
        add("board", statistics.median(boards) * 1000)
        if kind == "door":
            caller.send(b"4")
            caller.wait_for(ABOUT_END)
            caller.drain(0.3)
        add("paste", paste_cost(pid, caller, PASTE))
        if kind == "door":
            caller.send(b"\r")
            caller.wait_for(MENU_END)
        caller.drain(0.2)
        t = time.perf_counter()
        caller.send(node.quit_key)
        add("quit", (wait_end(node.proc, caller) - t) * 1000)
    finally:
        node.stop()


def pss_of_many(kind, command, cwd_of, figures):
    """NODES of them at once, each at its menu: the sum of their PSS shared out among them."""
    nodes = []
    try:
        for i in range(NODES):
            caller = Caller()
            cwd, args = cwd_of(i)
            nodes.append((caller, subprocess.Popen(command + args, cwd=cwd, stdin=caller.slave, stdout=caller.slave,
                                                   stderr=subprocess.DEVNULL, start_new_session=True)))
        for caller, _ in nodes:
            caller.wait_for(QUERY, timeout=60)
            caller.send(ANSWER)
        for caller, _ in nodes:
            caller.wait_for(MENU_END, timeout=60)
        for caller, _ in nodes:
            caller.drain(0.01)
        figures.setdefault((kind, "pss128"), []).append(sum(pss_kb(p.pid) for _, p in nodes) / NODES)
    finally:
        for caller, proc in nodes:
            if proc.poll() is None:
                proc.kill()
            proc.wait()
            caller.close()


def paired_echo(door_command, door_cwd, bare_command, bare_cwd, figures):
    """Key to first echo for the door (at the puzzle-number prompt) and the bare program, both
    running at once, a key to each in turn: an echo takes a few hundred microseconds, most of them
    the pseudo-terminals' kernel work and its scheduling, which drift with the machine's load by
    more than the two programs differ; measured key by key side by side, both see the same load."""
    door = TableNode("door", door_command, door_cwd)
    bare = None
    try:
        bare = TableNode("bare", bare_command, bare_cwd)
        for node in (door, bare):
            node.caller.drain(0.3)
        door.caller.send(b"3")
        door.caller.wait_for(PROMPT)
        door.caller.drain(0.2)
        delays = {"door": [], "bare": []}
        for i in range(TABLE_KEYS):
            for node in (door, bare):
                delays[node.kind].append(key_echo_delay(node.caller, i))
        for kind, values in delays.items():
            values.sort()
            figures.setdefault((kind, "echo p50"), []).append(statistics.median(values) * 1000)
            figures.setdefault((kind, "echo p99"), []).append(values[min(len(values) - 1, int(len(values) * 0.99))] * 1000)
    finally:
        door.stop()
        if bare is not None:
            bare.stop()


def run_table(game, bare, workdir, figures, runs):
    target = os.path.join(workdir, "table")
    shutil.copytree(game, target)
    shutil.copy(DOOR_SYS, target)
    with open(os.path.join(target, "Vexal.ctl"), "wb") as f:
        f.write(b"BBSTYPE DOORSYS\r\nCOM1 STDIO\r\n")
    screens, board_bytes = record_screens(target, workdir)
    figures["board bytes"] = board_bytes
    # Each of the many nodes has a drop-file directory of its own, with its own node number.
    with open(DOOR_SYS, "rb") as f:
        lines = f.read().split(b"\r\n")
    drops = []
    for i in range(NODES):
        drop = os.path.join(workdir, "drop", str(i + 1))
        os.makedirs(drop, exist_ok=True)
        lines[3] = str(i + 1).encode()
        with open(os.path.join(drop, "DOOR.SYS"), "wb") as f:
            f.write(b"\r\n".join(lines))
        drops.append(drop)
    for _ in range(runs):
        shutil.copy(DOOR_SYS, target)
        door, bare_line = [*RUN_PREFIX, "./vexal"], [*RUN_PREFIX, bare, *screens]
        table_round("door", door, target, board_bytes, figures)
        table_round("bare", bare_line, workdir, board_bytes, figures)
        shutil.copy(DOOR_SYS, target)
        paired_echo(door, target, bare_line, workdir, figures)
        pss_of_many("door", door, lambda i: (target, [f"/N{i + 1}", f"/P{drops[i]}/"]), figures)
        pss_of_many("bare", bare_line, lambda i: (workdir, []), figures)


def report_table(figures, runs):
    print(f"door beside the bare program, stdio nodes on a pseudo-terminal; {runs} runs; min / median / max"
          f" (the board: {figures.get('board bytes', 0)} bytes)")
    print(f"  {'figure':58s} {'door':>26s} {'bare':>26s} {'door / bare':>20s}  goal")
    for key, what, unit, goal, absolute in TABLE:
        door, bare = figures.get(("door", key)), figures.get(("bare", key))
        if not door or not bare:
            continue
        fmt = "{:.0f}" if unit in ("KiB", "/min") else "{:.3f}" if unit == "ms" else "{:.4f}" if unit == "% of a core" \
            else "{:.1f}"
        spread = lambda v: " / ".join(fmt.format(x) for x in (min(v), statistics.median(v), max(v)))
        ratios = [d / b for d, b in zip(door, bare) if b > 0]
        ratio = " / ".join(f"{r:.2f}" for r in (min(ratios), statistics.median(ratios), max(ratios))) if ratios else "-"
        target = f"at most {goal}x" if goal is not None else f"at most {absolute:g} {unit}"
        if key == "echo p99":
            target = "at most the bare program's"
        print(f"  {what + ' (' + unit + ')':58s} {spread(door):>26s} {spread(bare):>26s} {ratio:>20s}  {target}")
    print("  a save's p99 with 32 nodes saving at once: build/tests/bench/bench_save_file (goal: at most 10 ms)")


def report(figures, runs):
    print(f"door benchmark: {runs} runs per set-up; min / median / max")
    for key, what, unit, goal in FIGURES:
        for setup, label in (("stdio", "stdio node"), ("screen", "sysop's screen"), ("com1", "caller on COM1")):
            values = figures.get((setup, key))
            if not values:
                continue
            fmt = "{:.0f}" if key in ("rss",) or "writes" in key else "{:.3f}"
            spread = " / ".join(fmt.format(v) for v in (min(values), statistics.median(values), max(values)))
            print(f"  {what} [{label}]: {spread} {unit} ({len(values)} runs; goal: {goal or '-'})")
    mappings = figures.get("mappings")
    if mappings:
        top = sorted(mappings.items(), key=lambda kv: -kv[1])[:8]
        print("  memory of a stdio node by mapping (kB): " + ", ".join(f"{n} {kb}" for n, kb in top))


def start_to_menu_ms(game, workdir, answers):
    """From starting the door to the whole menu on the caller's line, for a caller whose terminal
    answers the door's queries (as xterm-style terminals and SyncTERM do) or answers nothing."""
    caller = Caller()
    target = os.path.join(workdir, "start")
    shutil.rmtree(target, ignore_errors=True)
    shutil.copytree(game, target)
    shutil.copy(os.path.join(SOURCE, "tests", "fixtures", "dropfiles", "doorsys", "DOOR.SYS"), target)
    with open(os.path.join(target, "Vexal.ctl"), "wb") as f:
        f.write(f"BBSTYPE DOORSYS\r\nCOM1 {caller.device}\r\n".encode())
    menu = MENU_END
    try:
        t0 = time.perf_counter()
        door = subprocess.Popen([*RUN_PREFIX, "./vexal"], cwd=target, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        answered = False
        deadline = time.monotonic() + 10
        while menu not in caller.received:
            if time.monotonic() > deadline:
                raise SystemExit("the door did not reach its menu")
            caller.read_available(0.05)
            if answers and not answered and b"\x1b[6n" in caller.received:
                caller.send(b"\x1b[?1;2c\x1b[1;1R")
                answered = True
        took = (time.perf_counter() - t0) * 1000
        caller.send(b"5")
        caller.wait_for(b"Thank-you for playing Vexal!")
        door.wait(10)
        return took
    finally:
        for fd in (caller.master, caller.slave):
            os.close(fd)


def run_remote_starts(game, workdir, figures):
    for answers, key in ((True, "start answered"), (False, "start silent")):
        figures.setdefault(("com1", key), []).append(start_to_menu_ms(game, workdir, answers))


def main():
    game = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(SOURCE, "build", "game"))
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    bare = os.path.abspath(sys.argv[3] if len(sys.argv) > 3 else
                           os.path.join(os.path.dirname(game), "tests", "bench", "bench_bare_line"))
    if not os.path.exists(bare):
        raise SystemExit(f"no bare program at {bare}; build the target bench_bare_line first")
    if not os.path.exists(os.path.join(game, "vexal")):
        raise SystemExit(f"no game directory at {game}; build first")
    for tool in ("tmux", "strace"):
        if shutil.which(tool) is None:
            raise SystemExit(f"{tool} is missing; run scripts/install-deps")
    workdir = tempfile.mkdtemp(prefix="vexal-bench-")
    figures = {}
    try:
        target = os.path.join(workdir, "game")
        shutil.copytree(game, target)
        for _ in range(runs):
            for setup in ("stdio", "screen"):
                shutil.copy(DOOR_SYS, target)
                run_once(setup, target, workdir, figures)
                run_typed_ahead(setup, target, workdir, figures)
            with open(DOOR_SYS, "rb") as f:
                local = b"COM0:" + f.read().split(b"\r\n", 1)[1]
            with open(os.path.join(target, "DOOR.SYS"), "wb") as f:
                f.write(local)
            run_local_start(target, figures)
            run_remote_starts(game, workdir, figures)
        run_table(game, bare, workdir, figures, runs)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    report(figures, runs)
    report_table(figures, runs)


if __name__ == "__main__":
    main()
