#!/usr/bin/env python3
"""scripts/own-display takes its X server and the command it runs with it when it is killed (SIGKILL,
so that no trap of its own runs): both end on their own. Ending normally, it passes the command's exit
status on.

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
# How long a process may take to end once the script is gone, and the command to start: these only
# catch a process that stays or a start that never comes.
PATIENCE_SECONDS = 60.0

# The command: writes its process and its display, then waits for ever.
COMMAND = r"""
import os, sys, time
with open(sys.argv[1] + ".part", "w") as out:
    out.write(f"{os.getpid()} {os.environ['DISPLAY']}\n")
os.rename(sys.argv[1] + ".part", sys.argv[1])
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


def children(pid):
    """The processes whose parent is the one given, with their command names."""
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
        if int(text.rsplit(")", 1)[1].split()[1]) == pid:
            found[int(entry)] = name
    return found


def wait_until(condition, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


class OwnDisplayTest(unittest.TestCase):
    def test_killed_it_takes_its_server_and_its_command_with_it(self):
        with tempfile.TemporaryDirectory() as folder:
            report = os.path.join(folder, "command.txt")
            script = subprocess.Popen([OWN_DISPLAY, sys.executable, "-c", COMMAND, report])
            left = []
            try:
                self.assertTrue(wait_until(lambda: os.path.exists(report), PATIENCE_SECONDS),
                                "the command did not start on its display")
                with open(report) as text:
                    command, display = text.read().split()
                command = int(command)
                servers = [pid for pid, name in children(script.pid).items() if name == "Xvfb"]
                self.assertEqual(1, len(servers), children(script.pid))
                server = servers[0]
                self.assertTrue(display.startswith(":"), display)
                left = [server, command]

                script.send_signal(signal.SIGKILL)
                script.wait()
                for pid, what in ((server, "server"), (command, "command")):
                    self.assertTrue(wait_until(lambda: not running(pid), PATIENCE_SECONDS),
                                    f"the {what} outlived the script")
            finally:
                if script.poll() is None:
                    script.kill()
                    script.wait()
                for pid in left:
                    if running(pid):
                        os.kill(pid, signal.SIGKILL)

    def test_ending_on_its_own_it_passes_the_status_on(self):
        for status in (0, 7):
            with self.subTest(status=status):
                self.assertEqual(status, subprocess.run([OWN_DISPLAY, "sh", "-c", f"exit {status}"]).returncode)


if __name__ == "__main__":
    unittest.main()
