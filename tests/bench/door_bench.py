#!/usr/bin/python3
"""Whole-program figures of the door with a caller on a pseudo-terminal and the sysop's screen in
a tmux pane: processor time while idle in the menu's key wait, the delay from a caller's key to
the first byte of its echo, the write system calls that draw the menu screen, and the time from
the start of a remote run to its menu.

    /usr/bin/python3 tests/bench/door_bench.py [GAME_DIR]

GAME_DIR defaults to build/game. Needs tmux and strace (scripts/install-deps installs both).
It prints figures; it never fails on a slow machine."""

import os
import pty
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import tty
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
IDLE_SECONDS = 10.0
KEYS = 200
MENU_END = b"5 - Quit back to "
PROMPT = b"Enter Puzzle Number between 1..50 : "


class Caller:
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

    def wait_for(self, needle, timeout=10.0):
        start = len(self.received) - len(needle)
        deadline = time.monotonic() + timeout
        while self.received.find(needle, max(0, start)) < 0:
            if time.monotonic() > deadline:
                raise SystemExit(f"timed out waiting for {needle!r} from the door")
            self.read_available(0.05)

    def drain(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.read_available(min(0.05, max(0.0, end - time.monotonic())))

    def send(self, data):
        os.write(self.master, data)


def cpu_ticks(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def idle_cpu_percent(pid, caller):
    caller.drain(1.0)  # let start-up output and the first status refreshes settle
    t0, w0 = cpu_ticks(pid), time.monotonic()
    caller.drain(IDLE_SECONDS)
    t1, w1 = cpu_ticks(pid), time.monotonic()
    return (t1 - t0) / os.sysconf("SC_CLK_TCK") / (w1 - w0) * 100.0


def key_delays(caller):
    """Digits and backspaces at the puzzle-number prompt: each is echoed at once."""
    caller.send(b"3")
    caller.wait_for(PROMPT)
    caller.drain(0.2)
    delays = []
    for i in range(KEYS):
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
                raise SystemExit("no echo from the door")
        delays.append(first - t0)
        time.sleep(0.005)
    # The line ends empty: the prompt repeats; then choose puzzle 1 to leave it.
    caller.send(b"\r")
    caller.wait_for(PROMPT)
    caller.send(b"1\r")
    caller.wait_for(b"Current selectected puzzle : 1")
    return delays


def line_fd(pid, device):
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            if os.readlink(f"/proc/{pid}/fd/{fd}") == device:
                return int(fd)
        except OSError:
            pass
    return None


def menu_writes(pid, caller, workdir):
    """Write calls while the menu screen is drawn again after the about screen."""
    caller.send(b"4")
    caller.wait_for(b"Press <ENTER>")
    caller.drain(0.3)
    log = os.path.join(workdir, "strace.log")
    tracer = subprocess.Popen(["strace", "-qq", "-e", "trace=write,writev", "-o", log, "-p", str(pid)],
                              stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 5
    while "TracerPid:\t0" in open(f"/proc/{pid}/status").read():
        if time.monotonic() > deadline:
            raise SystemExit("strace did not attach")
        time.sleep(0.01)
    mark = len(caller.received)
    caller.send(b"\r")
    caller.wait_for(MENU_END)
    caller.drain(0.5)
    tracer.send_signal(signal.SIGINT)
    tracer.wait(10)
    fd = line_fd(pid, caller.device)
    calls = re.findall(r"^(writev?)\((\d+),.*= (-?\d+)", open(log).read(), re.M)
    line_calls = [int(n) for _, f, n in calls if int(f) == fd]
    other = len(calls) - len(line_calls)
    return len(line_calls), sum(n for n in line_calls if n > 0), len(caller.received) - mark, other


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
    menu = MENU_END + b"The Lantern Gates BBS"
    try:
        t0 = time.perf_counter()
        door = subprocess.Popen(["./vexal"], cwd=target, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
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


def start_figures(game):
    workdir = tempfile.mkdtemp(prefix="vexal-bench-start-")
    try:
        for answers, label in ((True, "a terminal that answers its queries"), (False, "a terminal that answers nothing")):
            runs = sorted(start_to_menu_ms(game, workdir, answers) for _ in range(5))
            goal = " (goal: within 50 ms)" if answers else ""
            print(f"remote start to the whole menu, {label}, 5 runs: median {statistics.median(runs):.1f} ms, "
                  f"worst {runs[-1]:.1f} ms{goal}")
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


def main():
    game = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(SOURCE, "build", "game"))
    if not os.path.exists(os.path.join(game, "vexal")):
        raise SystemExit(f"no game directory at {game}; build first")
    for tool in ("tmux", "strace"):
        if shutil.which(tool) is None:
            raise SystemExit(f"{tool} is missing; run scripts/install-deps")
    workdir = tempfile.mkdtemp(prefix="vexal-bench-")
    session = "vexal-bench-" + uuid.uuid4().hex[:8]
    caller = Caller()
    try:
        target = os.path.join(workdir, "game")
        shutil.copytree(game, target)
        shutil.copy(os.path.join(SOURCE, "tests", "fixtures", "dropfiles", "doorsys", "DOOR.SYS"), target)
        with open(os.path.join(target, "Vexal.ctl"), "wb") as f:
            f.write(f"BBSTYPE DOORSYS\r\nCOM1 {caller.device}\r\n".encode())
        subprocess.run(["tmux", "-f", "/dev/null", "new-session", "-d", "-s", session, "-x", "80", "-y", "25",
                        "env", "TERM=xterm-256color", "LANG=C.UTF-8", "sh", "-c", f"cd '{target}' && exec ./vexal"],
                       check=True)
        pid = int(subprocess.run(["tmux", "display-message", "-p", "-t", session, "#{pane_pid}"],
                                 check=True, capture_output=True, text=True).stdout)
        caller.wait_for(MENU_END)

        idle = idle_cpu_percent(pid, caller)
        delays = sorted(key_delays(caller))
        median = statistics.median(delays) * 1000
        p90 = delays[int(len(delays) * 0.9) - 1] * 1000
        writes, line_bytes, received, other = menu_writes(pid, caller, workdir)
        caller.send(b"5")
        caller.wait_for(b"Thank-you for playing Vexal!")

        print(f"door idle in the menu's key wait for {IDLE_SECONDS:.0f} s: {idle:.2f} % of one core (goal: under 1 %)")
        print(f"caller's key to the first byte of its echo, {len(delays)} keys: median {median:.3f} ms, "
              f"90th percentile {p90:.3f} ms, worst {delays[-1] * 1000:.3f} ms (goal: median under 1 ms)")
        print(f"menu screen drawn again: {writes} write calls on the caller's line for {line_bytes} bytes "
              f"({received} bytes received; {other} writes to the sysop's terminal) (goal: a handful)")
    finally:
        subprocess.run(["tmux", "kill-session", "-t", session], capture_output=True)
        for fd in (caller.master, caller.slave):
            try:
                os.close(fd)
            except OSError:
                pass
        shutil.rmtree(workdir, ignore_errors=True)
    start_figures(game)


if __name__ == "__main__":
    main()
