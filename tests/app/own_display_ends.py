#!/usr/bin/env python3
"""scripts/own-display takes its X server and the command it runs with it when it is killed (SIGKILL,
so that no trap of its own runs, or a signal that ends it): all it started ends on its own, the
command's children and a command that ignores SIGTERM too. Ending normally, it passes the command's
exit status on and ends what the command left running.

Usage: own_display_ends.py <scripts folder>"""

import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

SCRIPTS = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "scripts")
OWN_DISPLAY = os.path.join(SCRIPTS, "own-display")
# How long a process may take to end once the script is gone, the script to end on a signal and the
# command to start: these only catch a process that stays or an end or a start that never comes.
PATIENCE_SECONDS = 60.0

# The command: ignores SIGTERM if told "ignores", starts the children it is told to (which keep its
# SIGTERM handling), writes its display, its process and theirs, then waits for ever.
COMMAND = r"""
import os, signal, subprocess, sys, time
report, term, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
if term == "ignores":
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
children = [subprocess.Popen(["sleep", "300"]).pid for _ in range(count)]
with open(report + ".part", "w") as out:
    out.write(" ".join([os.environ["DISPLAY"], str(os.getpid())] + [str(pid) for pid in children]) + "\n")
os.rename(report + ".part", report)
while True:
    time.sleep(60)
"""


def running(pid):
    """Whether the process is there and not only a zombie waiting to be reaped."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def processes():
    """Every process as its parent and command name."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                text = stat.read()
        except OSError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        found[int(entry)] = (int(text.rsplit(")", 1)[1].split()[1]), name)
    return found


def children(pid):
    """The processes whose parent is the one given, with their command names."""
    return {child: name for child, (parent, name) in processes().items() if parent == pid}


def descendants(pid):
    """The processes started by the one given, by the processes it started, and so on."""
    table = processes()
    found = set()
    parents = {pid}
    while parents:
        parents = {child for child, (parent, _) in table.items() if parent in parents} - found
        found |= parents
    return found


def wait_until(condition, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


class OwnDisplayTest(unittest.TestCase):
    def test_ended_by_a_signal_it_takes_all_it_started_with_it(self):
        # SIGKILL leaves it no trap; SIGTERM and SIGINT (a kill, Ctrl-C) end it through its own.
        for sent in (signal.SIGKILL, signal.SIGTERM, signal.SIGINT):
            for term, count in (("ends", 0), ("ends", 1), ("ignores", 2)):
                with self.subTest(signal=sent.name, term=term, children=count):
                    self.check_signal_ends_all(sent, term, count)

    def check_signal_ends_all(self, sent, term, count):
        with tempfile.TemporaryDirectory() as folder:
            report = os.path.join(folder, "command.txt")
            script = subprocess.Popen([OWN_DISPLAY, sys.executable, "-c", COMMAND, report, term, str(count)])
            left = set()
            try:
                self.assertTrue(wait_until(lambda: os.path.exists(report), PATIENCE_SECONDS),
                                "the command did not start on its display")
                with open(report) as text:
                    display, *started = text.read().split()
                started = [int(pid) for pid in started]
                self.assertTrue(display.startswith(":"), display)
                servers = [pid for pid, name in children(script.pid).items() if name == "Xvfb"]
                self.assertEqual(1, len(servers), children(script.pid))
                left = descendants(script.pid)
                self.assertLessEqual(set(servers + started), left)

                script.send_signal(sent)
                try:
                    script.wait(PATIENCE_SECONDS)
                except subprocess.TimeoutExpired:
                    self.fail(f"the script did not end on {sent.name}")
                for pid in sorted(left):
                    self.assertTrue(wait_until(lambda: not running(pid), PATIENCE_SECONDS),
                                    f"{pid} ({processes().get(pid)}) outlived the script; the server was "
                                    f"{servers[0]}, the command and its children {started}")
            finally:
                if script.poll() is None:
                    script.kill()
                    script.wait()
                for pid in left:
                    if running(pid):
                        os.kill(pid, signal.SIGKILL)

    def test_ending_on_its_own_it_passes_the_status_on_and_ends_what_the_command_left(self):
        for status in (0, 7):
            with self.subTest(status=status), tempfile.TemporaryDirectory() as folder:
                report = os.path.join(folder, "child.txt")
                result = subprocess.run([OWN_DISPLAY, "sh", "-c", f'sleep 300 & echo $! > "$0"; exit {status}', report])
                self.assertEqual(status, result.returncode)
                with open(report) as text:
                    child = int(text.read())
                try:
                    self.assertTrue(wait_until(lambda: not running(child), PATIENCE_SECONDS),
                                    "the command's child outlived the script")
                finally:
                    if running(child):
                        os.kill(child, signal.SIGKILL)


if __name__ == "__main__":
    unittest.main()
