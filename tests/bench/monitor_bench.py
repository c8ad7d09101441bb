#!/usr/bin/python3
"""Figures of the node monitor: a node with its caller on standard input and output (a
pseudo-terminal) and vexalmon on a terminal of its own (another pseudo-terminal, read back
through pyte).

- The idle node's processor time and wake-ups in the menu's key wait: unpublished (its run
  folder blocked), published with no monitor, and with a monitor watching.
- The delay from a key to the monitor's screen: a key the caller types, and a key the sysop
  types at the monitor, until the monitor's terminal shows its echo.

    /usr/bin/python3 tests/bench/monitor_bench.py [GAME_DIR]

GAME_DIR defaults to build/game. It prints figures; it never fails on a slow machine."""

import fcntl
import os
import pty
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time
import tty

import pyte

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
IDLE_SECONDS = 10.0
KEYS = 200
PROMPT = "Enter Puzzle Number between 1..50 : "


class Terminal:
    """A pseudo-terminal: the caller's line, or the monitor's screen (then read through pyte)."""

    def __init__(self, rows=25, columns=80):
        self.master, self.slave = pty.openpty()
        tty.setraw(self.slave)
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        os.set_blocking(self.master, False)
        self.screen = pyte.Screen(columns, rows)
        self.stream = pyte.ByteStream(self.screen)

    def read(self, timeout):
        """Feeds what arrives within timeout to the screen; the time it arrived, or None."""
        r, _, _ = select.select([self.master], [], [], timeout)
        if not r:
            return None
        at = time.perf_counter()
        try:
            data = os.read(self.master, 65536)
        except OSError:
            return None
        self.stream.feed(data)
        return at

    def until(self, predicate, timeout=10.0):
        """The arrival time of the output after which the predicate holds."""
        deadline = time.monotonic() + timeout
        while not predicate(self):
            if time.monotonic() > deadline:
                raise SystemExit("timed out; the screen shows:\n" + "\n".join(self.screen.display))
            at = self.read(0.05)
            if at is not None and predicate(self):
                return at
        return time.perf_counter()

    def drain(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.read(max(0.0, min(0.05, end - time.monotonic())))

    def row(self, n):
        return self.screen.display[n - 1]

    def send(self, data):
        os.write(self.master, data)

    def close(self):
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass


def usage(pid):
    """Processor ticks and voluntary context switches (wake-ups) of the process so far."""
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])
    wakes = next(int(line.split()[1]) for line in open(f"/proc/{pid}/status")
                 if line.startswith("voluntary_ctxt_switches"))
    return ticks, wakes


def idle_figures(pid, caller):
    caller.drain(1.0)
    (t0, k0), w0 = usage(pid), time.monotonic()
    caller.drain(IDLE_SECONDS)
    (t1, k1), w1 = usage(pid), time.monotonic()
    seconds = w1 - w0
    return (t1 - t0) / os.sysconf("SC_CLK_TCK") / seconds * 100.0, (k1 - k0) / seconds


def start_node(game, caller):
    return subprocess.Popen(["./vexal"], cwd=game, stdin=caller.slave, stdout=caller.slave,
                            stderr=subprocess.DEVNULL, start_new_session=True)


def start_monitor(game, screen):
    env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8")
    return subprocess.Popen(["./vexalmon", "1"], cwd=game, stdin=screen.slave, stdout=screen.slave,
                            stderr=subprocess.DEVNULL, env=env, start_new_session=True)


def echo_delays(typist, monitor, prompt_row):
    """Digits and backspaces at the puzzle-number prompt, typed by `typist`, until the monitor's
    screen shows the digit, or the digit gone."""
    delays = []
    for i in range(KEYS):
        digit = i % 2 == 0
        t0 = time.perf_counter()
        typist.send(b"1" if digit else b"\b")
        want = (PROMPT + "1" if digit else PROMPT).strip()
        at = monitor.until(lambda t: t.row(prompt_row).strip() == want)
        delays.append(at - t0)
        time.sleep(0.005)
    return sorted(delays)


def report(what, delays):
    ms = [d * 1000 for d in delays]
    p90 = ms[int(len(ms) * 0.9) - 1]
    print(f"{what}, {len(ms)} keys: median {statistics.median(ms):.3f} ms, 90th percentile {p90:.3f} ms, "
          f"worst {ms[-1]:.3f} ms (goal: median under 5 ms)")


def main():
    game = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(SOURCE, "build", "game"))
    if not os.path.exists(os.path.join(game, "vexalmon")):
        raise SystemExit(f"no game directory with vexalmon at {game}; build first")
    workdir = tempfile.mkdtemp(prefix="vexal-bench-")
    terminals, processes = [], []
    try:
        target = os.path.join(workdir, "game")
        shutil.copytree(game, target)
        shutil.copy(os.path.join(SOURCE, "tests", "fixtures", "dropfiles", "doorsys", "DOOR.SYS"), target)
        with open(os.path.join(target, "Vexal.ctl"), "wb") as f:
            f.write(b"BBSTYPE DOORSYS\r\nCOM1 STDIO\r\n")

        def idle_node(blocked):
            caller = Terminal()
            terminals.append(caller)
            if blocked:
                open(os.path.join(target, "run"), "w").close()  # no folder can be made: unpublished
            node = start_node(target, caller)
            processes.append(node)
            caller.until(lambda t: "1 - Play Vexal!" in "\n".join(t.screen.display), 15)
            return caller, node

        caller, node = idle_node(blocked=True)
        unpublished = idle_figures(node.pid, caller)
        node.kill()
        node.wait()
        os.unlink(os.path.join(target, "run"))

        caller, node = idle_node(blocked=False)
        published = idle_figures(node.pid, caller)
        monitor_screen = Terminal()
        terminals.append(monitor_screen)
        monitor = start_monitor(target, monitor_screen)
        processes.append(monitor)
        monitor_screen.until(lambda t: "1 - Play Vexal!" in "\n".join(t.screen.display))
        watched = idle_figures(node.pid, caller)

        caller.send(b"3")
        prompt_row = None

        def prompt_shown(t):
            nonlocal prompt_row
            prompt_row = next((r + 1 for r, line in enumerate(t.screen.display) if PROMPT in line), None)
            return prompt_row is not None
        monitor_screen.until(prompt_shown)
        monitor_screen.drain(0.2)
        from_caller = echo_delays(caller, monitor_screen, prompt_row)
        from_monitor = echo_delays(monitor_screen, monitor_screen, prompt_row)

        for what, (cpu, wakes) in (("unpublished", unpublished), ("published, no monitor", published),
                                   ("one monitor watching", watched)):
            print(f"idle node, {what}: {cpu:.2f} % of one core, {wakes:.0f} wake-ups a second")
        report("caller's key to the monitor's screen", from_caller)
        report("monitor's key to the monitor's screen (through the node)", from_monitor)
    finally:
        for p in processes:
            if p.poll() is None:
                p.kill()
                p.wait()
        for t in terminals:
            t.close()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
