#!/usr/bin/env python3
"""The fault campaign: the real door, many nodes in one game directory sharing one VEXAL.SAV,
and the faults that real lines and real sysops bring: hang-ups at every point of a call, kill -9
in the middle of a save, SIGTERM to 32 nodes at once, a caller who stops reading, a flood of
random bytes, and 32 nodes saving at once.

Every node is a door as a BBS starts it: the caller on an inherited socket (HANDLE), the sysop's
console on a pseudo-terminal, a DOOR.SYS of its own. After each run the campaign checks the exit
status and ERROR.LOG, and that every record of VEXAL.SAV keeps the record layout, that no other
caller's record changed and that the caller's own record is one the caller saved.

    fault_campaign.py --game build/game            the short form (the test command runs it)
    fault_campaign.py --game build/game --long     the long form: 1,000 hang-ups, 32 x 1,000 saves

It prints what it ran and every fault it found, and ends with status 1 when it found any.
"""

import argparse
import fcntl
import os
import pty
import random
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
from pathlib import Path

RECORD = 81
CLUE = 64
FIRST_NAMES = ["ANN", "BOB", "CAT", "DAN", "EVE", "FAY", "GUS", "HAL"]
MENU = b"1 - Play Vexal!"
PLAY = b"Across  "  # the header bar's legend; its pieces come in colours of their own
ANSWER = b"Enter your answer "
CHAT = b"The SYSOP wants to chat with you."
NUMBER = b"Enter Puzzle Number between 1..50 : "
F2 = b"\x1bOQ"
DOOR_SYS = (Path(__file__).resolve().parents[1] / "fixtures" / "dropfiles" / "doorsys" / "DOOR.SYS").read_bytes()


class Fault(Exception):
    pass


def letters(n):
    """1 -> A, 26 -> Z, 27 -> AA: node names without digits, as callers' names are."""
    s = ""
    while n > 0:
        n, r = divmod(n - 1, 26)
        s = chr(65 + r) + s
    return s


# The game directory and what the campaign knows of its puzzles.

class Puzzle:
    def __init__(self, number, dat):
        self.number = number
        self.clues = []  # (label, answer) in file order
        for i in range(0, len(dat) - len(dat) % CLUE, CLUE):
            c = dat[i:i + CLUE]
            label = c[6:6 + min(c[5], 1)].decode("cp437")
            answer = c[54:54 + min(c[53], 9)].decode("cp437")
            self.clues.append((label, answer))

    def first_index(self, label, answer):
        """The clue that an answer to this label solves: the first that matches both."""
        for i, (l, a) in enumerate(self.clues):
            if l == label and a == answer.upper():
                return i
        return None


class Game:
    def __init__(self, source, root):
        self.dir = Path(root) / "game"
        shutil.copytree(source, self.dir)
        self.save = self.dir / "VEXAL.SAV"
        self.log = self.dir / "ERROR.LOG"
        self.puzzles = {}
        for ix in self.dir.glob("vexal*.ix"):
            n = int(ix.stem[5:])
            self.puzzles[n] = Puzzle(n, (self.dir / f"vexal{n}.dat").read_bytes())
        self.lock = threading.Lock()
        self.faults = []
        self.doors = []  # every door started, so that none outlives the campaign

    def fault(self, what):
        with self.lock:
            self.faults.append(what)
        print("FAULT:", what, flush=True)

    def records(self):
        data = self.save.read_bytes() if self.save.exists() else b""
        return data

    def log_text(self):
        return self.log.read_bytes() if self.log.exists() else b""


def record_of(name, puzzle, solved):
    flags = bytearray(45)
    for i in solved:
        flags[i] = 1
    n = name[:34].encode("cp437")
    return bytes([len(n)]) + n.ljust(34, b" ") + bytes([puzzle & 0xFF]) + bytes(flags)


def layout_faults(game, data):
    """Every record as the layout has it: a name of at most 34 characters padded with spaces,
    a puzzle that exists, flags of 0 or 1 for the puzzle's clues only, each name once."""
    faults = []
    if len(data) % RECORD:
        faults.append(f"VEXAL.SAV is {len(data)} bytes, not whole records")
    seen = set()
    for i in range(0, len(data) - len(data) % RECORD, RECORD):
        r = data[i:i + RECORD]
        where = f"record {i // RECORD}"
        n = r[0]
        name = r[1:1 + n]
        if n > 34 or r[1 + n:35] != b" " * (34 - n) or not name or not all(32 <= b < 127 for b in name):
            faults.append(f"{where}: a damaged name {r[:35]!r}")
            continue
        if name in seen:
            faults.append(f"{where}: {name!r} saved twice")
        seen.add(name)
        puzzle = game.puzzles.get(r[35])
        if puzzle is None:
            faults.append(f"{where}: puzzle {r[35]} does not exist")
            continue
        flags = r[36:]
        if any(f not in (0, 1) for f in flags) or any(flags[len(puzzle.clues):]):
            faults.append(f"{where}: flags {flags.hex()} do not fit puzzle {r[35]}")
    return faults


def split_records(data):
    out = {}
    for i in range(0, len(data) - len(data) % RECORD, RECORD):
        r = data[i:i + RECORD]
        out.setdefault(r[1:1 + min(r[0], 34)].decode("cp437", "replace"), r)
    return out


def fill_save_file(game, callers, rng):
    """Other callers' games, which no run may change."""
    data = bytearray()
    numbers = sorted(game.puzzles)
    for i in range(callers):
        p = game.puzzles[rng.choice(numbers)]
        solved = [k for k in range(len(p.clues)) if rng.random() < 0.3]
        data += record_of(f"OTHER CALLER{letters(i + 1)}", p.number, solved)
    game.save.write_bytes(bytes(data))
    return bytes(data)


# One door run.

class Door:
    """A door run for one caller on node n: its own DOOR.SYS and control file (/M shifts the
    control file's name, so each node names its own inherited socket)."""

    def __init__(self, game, node, name, small_buffers=False):
        self.game = game
        self.node = node
        self.name = name
        drop = game.dir / f".node{node}"
        drop.mkdir(exist_ok=True)
        first, last = name.split(" ", 1)
        fields = DOOR_SYS.split(b"\r\n")
        fields[9] = f"{first} {last}".encode()
        fields[17], fields[18] = b"3600", b"60"
        (drop / "DOOR.SYS").write_bytes(b"\r\n".join(fields))
        self.caller, door_end = socket.socketpair()
        if small_buffers:  # a slow line: the door's output fills it at once
            for s, opt in ((door_end, socket.SO_SNDBUF), (self.caller, socket.SO_RCVBUF)):
                s.setsockopt(socket.SOL_SOCKET, opt, 4096)
        (game.dir / f"Vexal{node}.ctl").write_bytes(
            f"BBSTYPE DOORSYS\r\nCOM1 HANDLE {door_end.fileno()}\r\n".encode())
        self.console, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.err_path = drop / "stderr"
        with open(self.err_path, "wb") as err:
            self.proc = subprocess.Popen(
                [str(game.dir / "vexal"), f"/N{node}", f"/M{node}", f"/P{drop}/"], cwd=game.dir, stdin=slave, stdout=slave, stderr=err,
                pass_fds=(door_end.fileno(),), start_new_session=True,
                env={"TERM": "xterm-256color", "LANG": "C.UTF-8", "PATH": "/usr/bin:/bin"})
        os.close(slave)
        door_end.close()
        with game.lock:
            game.doors.append(self.proc)
        self.caller.setblocking(False)
        os.set_blocking(self.console, False)
        self.out = bytearray()      # what the caller received
        self.screen = bytearray()   # what the sysop's terminal received
        self.mark = 0
        self.reading = True          # false: a caller who stopped reading
        self.hung_up = False

    def pump(self, seconds=0.0):
        end = time.monotonic() + seconds
        while True:
            fds = [self.console] + ([self.caller] if self.reading and not self.hung_up else [])
            r, _, _ = select.select(fds, [], [], max(0.0, end - time.monotonic()))
            for fd in r:
                try:
                    if fd is self.console:
                        data = os.read(self.console, 65536)
                        self.screen += data
                    else:
                        data = self.caller.recv(65536)
                        if not data:
                            self.reading = False
                        self.out += data
                except (BlockingIOError, InterruptedError):
                    pass
                except OSError:
                    if fd is self.console:
                        return  # the door has closed its console
                    self.reading = False
            if not r and time.monotonic() >= end:
                return

    def wait_for(self, needle, timeout=20.0):
        deadline = time.monotonic() + timeout
        while True:
            at = self.out.find(needle, self.mark)
            if at >= 0:
                self.mark = at + len(needle)
                return
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise Fault(f"node {self.node} {self.name}: no {needle!r} (status {self.proc.poll()})")
            self.pump(0.02)

    def send(self, data):
        if isinstance(data, str):
            data = data.encode("cp437")
        while data:
            try:
                n = self.caller.send(data)
                data = data[n:]
            except BlockingIOError:
                self.pump(0.01)
            except OSError as e:
                raise Fault(f"node {self.node} {self.name}: the line broke ({e}); status {self.proc.poll()}")

    def sysop_keys(self, data):
        os.write(self.console, data)

    def hang_up(self):
        self.hung_up = True
        self.caller.close()

    def wait_exit(self, timeout=20.0):
        deadline = time.monotonic() + timeout
        while self.proc.poll() is None:
            if time.monotonic() > deadline:
                self.proc.kill()
                self.proc.wait()
                self.close()
                raise Fault(f"node {self.node} {self.name}: still running {timeout:.0f} s after the end of its call")
            self.pump(0.02)
        self.pump(0.05)
        self.close()
        return self.proc.returncode

    def close(self):
        for f in (lambda: self.caller.close(), lambda: os.close(self.console)):
            try:
                f()
            except OSError:
                pass

    def stderr(self):
        return self.err_path.read_bytes() if self.err_path.exists() else b""


# A caller's moves, with what the campaign expects their saves to leave.

class Call:
    def __init__(self, door, game, rng, saved):
        self.door, self.game, self.rng = door, game, rng
        self.saved = saved          # the caller's record before this run, or None
        self.acceptable = {saved}   # what the caller's record may be after the run
        self.puzzle = None
        self.solved = set()
        self.choice = 1

    def menu(self):
        self.door.wait_for(MENU)

    def choose(self, number):
        self.door.send("3")
        self.door.wait_for(NUMBER)
        self.door.send(f"{number}\r")
        self.choice = number
        self.door.wait_for(b"Current selectected puzzle : " + str(number).encode())

    def play(self):
        self.door.send("1")
        self.door.wait_for(PLAY)
        self.puzzle = self.game.puzzles[self.choice]
        self.solved = set()

    def restore(self):
        self.door.send("2")
        if self.saved is None:
            return False
        self.door.wait_for(PLAY)
        self.puzzle = self.game.puzzles[self.saved[35]]
        self.solved = {i for i in range(len(self.puzzle.clues)) if self.saved[36 + i]}
        return True

    def answer(self, whole=True):
        label, answer = self.rng.choice(self.puzzle.clues)
        self.door.send(label)
        self.door.wait_for(ANSWER)
        if not whole:
            self.door.send(answer[:max(1, len(answer) // 2)])
            return
        self.door.send(answer + "\r")
        i = self.puzzle.first_index(label, answer)
        if i is not None:
            self.solved.add(i)

    def save(self):
        self.door.send("3")
        self.acceptable.add(record_of(self.door.name, self.puzzle.number, self.solved))

    def quit(self):
        self.door.send("4")
        self.door.wait_for(MENU)
        self.door.send("5")


# Checks after a run.

def check_run(game, door, status, expected_status, call=None):
    """The exit status, and the caller's record: one it saved, or the one it had."""
    who = f"node {door.node} {door.name}"
    if status != expected_status:
        game.fault(f"{who}: exit status {status}, expected {expected_status}; stderr {door.stderr()[-300:]!r}")
    if call is None:
        return None
    after = split_records(game.records()).get(door.name)
    if after not in call.acceptable:
        game.fault(f"{who}: its record is {after!r}, not one it saved")
    return after


def others_unchanged(game, others):
    now = split_records(game.records())
    for name, r in others.items():
        if now.get(name) != r:
            game.fault(f"the record of {name}, a caller not on any node, changed")
            return


# Scenarios.

POINTS = ["start-up", "menu", "prompt", "play", "mid-answer", "output", "save", "restore", "chat"]


def hang_up_run(game, node, name, point, rng, saved):
    door = Door(game, node, name)
    call = Call(door, game, rng, saved)
    try:
        if point == "start-up":
            door.pump(rng.uniform(0.0, 1.6))
        else:
            call.menu()
            if point == "prompt":
                door.send("3")
                door.wait_for(NUMBER)
                door.send(str(rng.randint(1, 50)))
            elif point == "restore":
                door.send("2")
            elif point == "chat":
                door.sysop_keys(F2)
                door.wait_for(CHAT)
                door.send("hello sysop")
            elif point == "output":
                door.send(rng.choice(["1", "4"]))
            elif point != "menu":
                if rng.random() < 0.5:
                    call.choose(rng.choice(sorted(game.puzzles)))
                if saved is not None and rng.random() < 0.3:
                    call.restore()
                else:
                    call.play()
                if point == "play" or point == "save":
                    for _ in range(rng.randint(0, 3)):
                        call.answer()
                if point == "save":
                    call.save()
                    if rng.random() < 0.5:
                        call.answer()
                        call.save()
                elif point == "mid-answer":
                    call.answer(whole=False)
            door.pump(rng.uniform(0.0, 0.05))
    except Fault as f:
        game.fault(str(f))
    door.hang_up()
    try:
        status = door.wait_exit()
    except Fault as f:
        game.fault(str(f))
        return saved
    if b"Carrier Dropped, returning to BBS." not in door.screen:
        game.fault(f"node {node} {name}: hang-up at {point}: the sysop was not told the carrier dropped")
    if door.stderr():
        game.fault(f"node {node} {name}: hang-up at {point}: standard error {door.stderr()[-300:]!r}")
    return check_run(game, door, status, 0, call)


def scenario_hang_ups(game, nodes, runs, rng):
    """Hang-ups at random points, several nodes sharing VEXAL.SAV; each node has callers of its
    own, whose records only its runs may change."""
    others = split_records(game.records())
    log_before = game.log_text()
    counts = {p: 0 for p in POINTS}

    def node_loop(node, seed):
        r = random.Random(seed)
        pool = [f"{first} NODE{letters(node)}" for first in FIRST_NAMES[:4]]
        records = {name: None for name in pool}
        for i in range(runs):
            point = POINTS[(i + node) % len(POINTS)] if i < len(POINTS) else r.choice(POINTS)
            name = r.choice(pool)
            records[name] = hang_up_run(game, node, name, point, r, records[name])
            with game.lock:
                counts[point] += 1
            now = split_records(game.records())
            for other in pool:
                if other != name and now.get(other) != records[other]:
                    game.fault(f"node {node}: the record of {other} changed during another caller's run")

    threads = [threading.Thread(target=node_loop, args=(n, rng.random())) for n in range(1, nodes + 1)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if game.log_text() != log_before:
        game.fault("hang-ups wrote ERROR.LOG entries: " + game.log_text()[len(log_before):][:300].decode("cp437"))
    others_unchanged(game, others)
    for f in layout_faults(game, game.records()):
        game.fault(f)
    return sum(counts.values()), counts


def scenario_kill_in_save(game, nodes, rounds, rng):
    """kill -9 while a node saves: a burst of saves, and the kill at a random moment inside it."""
    others = split_records(game.records())
    kills = 0
    for _ in range(rounds):
        doors, calls = [], []
        for n in range(1, nodes + 1):
            name = f"KILLED NODE{letters(n)}"
            saved = split_records(game.records()).get(name)
            door = Door(game, n, name)
            doors.append(door)
            calls.append(Call(door, game, random.Random(rng.random()), saved))
        for call in calls:
            try:
                call.menu()
                call.choose(rng.choice(sorted(game.puzzles)))
                call.play()
                call.answer()
            except Fault as f:
                game.fault(str(f))
        for door, call in zip(doors, calls):
            if call.puzzle is None:
                continue
            call.acceptable.add(record_of(door.name, call.puzzle.number, call.solved))
            door.send("3" * 500)
        for door in doors:
            door.pump(rng.uniform(0.0, 0.03))
            door.proc.send_signal(signal.SIGKILL)
        for door, call in zip(doors, calls):
            status = door.wait_exit()
            check_run(game, door, status, -signal.SIGKILL, call)
            kills += 1
        for f in layout_faults(game, game.records()):
            game.fault("after kill -9: " + f)
    others_unchanged(game, others)
    return kills


def scenario_sigterm(game, nodes, rng, existing_log):
    """SIGTERM to every node at once: each ends with 255 and leaves its own ERROR.LOG entry."""
    before = b" \r\nError Log Generated by Vexal Version 1.2\r\nDate : 1/1/1996\r\nEarlier entry\r\n"
    if existing_log:
        game.log.write_bytes(before)
    elif game.log.exists():
        game.log.unlink()
    saved = game.records()
    doors = [Door(game, n, f"TERM NODE{letters(n)}") for n in range(1, nodes + 1)]
    for i, door in enumerate(doors):
        try:
            door.wait_for(MENU)
            if i % 2:
                door.send("1")
                door.wait_for(PLAY)
        except Fault as f:
            game.fault(str(f))
    for door in doors:
        door.proc.send_signal(signal.SIGTERM)
    for door in doors:
        try:
            check_run(game, door, door.wait_exit(), 255)
        except Fault as f:
            game.fault(str(f))
    log = game.log_text()
    if existing_log and not log.startswith(before):
        game.fault("SIGTERM: ERROR.LOG lost the entry it held")
    entries = log.count(b"Program Termination\r\n255\r\n")
    if entries != nodes:
        game.fault(f"SIGTERM to {nodes} nodes {'with' if existing_log else 'without'} an ERROR.LOG: "
                   f"{entries} entries of status 255")
    if game.records() != saved:
        game.fault("SIGTERM: VEXAL.SAV changed")
    return nodes


def scenario_stalled(game, runs, rng):
    """A caller who stops reading while the door writes: SIGTERM still ends the node, at once."""
    for i in range(runs):
        door = Door(game, 1, f"STALLED NODE{letters(i + 1)}", small_buffers=True)
        log_before = game.log_text()
        try:
            door.wait_for(MENU)
            door.send("1")
            door.wait_for(PLAY)
            door.reading = False
            door.send("12" * 200)
            door.pump(1.0)
            door.proc.send_signal(signal.SIGTERM)
            status = door.wait_exit(timeout=5.0)
        except Fault as f:
            game.fault(f"stalled caller: {f}")
            continue
        check_run(game, door, status, 255)
        if game.log_text()[len(log_before):].count(b"Program Termination\r\n255\r\n") != 1:
            game.fault("stalled caller: no ERROR.LOG entry for the SIGTERM")
    return runs


def scenario_flood(game, runs, size, seconds, rng):
    """A megabyte of random bytes as fast as the line takes it, then a hang-up: the node ends
    normally, ERROR.LOG gets nothing and VEXAL.SAV stays whole."""
    sent_total = 0
    others = split_records(game.records())
    for i in range(runs):
        door = Door(game, 1, f"FLOOD NODE{letters(i + 1)}", small_buffers=True)
        log_before = game.log_text()
        # Without "5", which would end the call at the first menu it reaches.
        flood = rng.randbytes(size).replace(b"5", b"6")
        sent = 0
        try:
            door.wait_for(MENU)
            deadline = time.monotonic() + seconds
            while sent < size and time.monotonic() < deadline and door.proc.poll() is None:
                try:
                    sent += door.caller.send(flood[sent:sent + 65536])
                except BlockingIOError:
                    door.pump(0.005)
                except OSError:
                    break  # the door has ended its call (a "5" in the menu)
        except Fault as f:
            game.fault(f"flood: {f}")
        sent_total += sent
        door.hang_up()
        try:
            status = door.wait_exit(timeout=120.0)
        except Fault as f:
            game.fault(f"flood: {f}")
            continue
        check_run(game, door, status, 0)
        if game.log_text() != log_before:
            game.fault("flood: an ERROR.LOG entry")
    for f in layout_faults(game, game.records()):
        game.fault("after the flood: " + f)
    # The flood may have saved its own callers' games, never anyone else's.
    now = split_records(game.records())
    for name, r in others.items():
        if now.get(name) != r:
            game.fault(f"flood: the record of {name} changed")
    return runs, sent_total


def scenario_saves(game, nodes, saves, rng):
    """Every node saves again and again at once; each caller's last save is what stays."""
    others = split_records(game.records())
    doors, calls, expected = [], [], {}
    for n in range(1, nodes + 1):
        door = Door(game, n, f"SAVER NODE{letters(n)}")
        doors.append(door)
        calls.append(Call(door, game, random.Random(rng.random()), None))
    for door, call in zip(doors, calls):
        try:
            call.menu()
            call.choose(sorted(game.puzzles)[door.node % len(game.puzzles)])
            call.play()
        except Fault as f:
            game.fault(str(f))
    for i in range(2):  # half the saves, then one more answer and the other half
        for door, call in zip(doors, calls):
            if call.puzzle is None:
                continue
            call.answer()
            door.send("3" * (saves // 2 if i == 0 else saves - saves // 2))
            expected[door.name] = record_of(door.name, call.puzzle.number, call.solved)
    for call in calls:
        try:
            call.quit()
        except Fault as f:
            game.fault(str(f))
    for door in doors:
        try:
            check_run(game, door, door.wait_exit(timeout=120.0), 0)
        except Fault as f:
            game.fault(str(f))
    now = split_records(game.records())
    for name, r in expected.items():
        if now.get(name) != r:
            game.fault(f"32 nodes saving: {name}'s record is {now.get(name)!r}, not its last save")
    others_unchanged(game, others)
    for f in layout_faults(game, game.records()):
        game.fault(f)
    return nodes * saves


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--game", required=True, help="the built game directory (build/game)")
    ap.add_argument("--long", action="store_true", help="the long form")
    ap.add_argument("--seed", type=int, default=None)
    args = ap.parse_args()
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    form = "long" if args.long else "short"
    print(f"fault campaign, {form} form, seed {seed}", flush=True)
    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="vexal-campaign-") as root:
        game = Game(args.game, root)

        def step(title, fn):
            t = time.monotonic()
            value = fn()
            print(f"  {title}: {value} ({time.monotonic() - t:.0f} s)", flush=True)

        try:
            fill_save_file(game, 20000 if args.long else 2000, rng)
            step("hang-ups", lambda: scenario_hang_ups(game, 8 if args.long else 4, 125 if args.long else 18, rng))
            step("kill -9 in a save", lambda: scenario_kill_in_save(game, 8, 60 if args.long else 2, rng))
            step("SIGTERM, ERROR.LOG there", lambda: scenario_sigterm(game, 32, rng, True))
            step("SIGTERM, no ERROR.LOG", lambda: scenario_sigterm(game, 32, rng, False))
            step("stalled callers", lambda: scenario_stalled(game, 4 if args.long else 1, rng))
            step("floods (runs, bytes taken)",
                 lambda: scenario_flood(game, 4 if args.long else 1, 1 << 20, 60 if args.long else 15, rng))
            step("saves of 32 nodes at once", lambda: scenario_saves(game, 32, 1000 if args.long else 20, rng))
        finally:
            for proc in game.doors:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
        faults = list(game.faults)
    print(f"{len(faults)} faults in {time.monotonic() - started:.0f} s (seed {seed})")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
