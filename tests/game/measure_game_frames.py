#!/usr/bin/env python3
"""The frame reader of scripts/measure-game waits for what it measures: before the game's first buffer
swap the swap file is not there yet, which is no frame yet, and a line the game is still writing is not
a frame yet either. Its waits end as soon as the game does, telling how it ended and its last lines,
and as soon as the game stops answering, naming what it was doing when it drew its last frame (loading,
the title, the start of the fight, the fight, after Escape), however late the stall is noticed; no key
goes to any display.

Usage: measure_game_frames.py <scripts folder>"""

import importlib.machinery
import importlib.util
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

SCRIPTS = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "scripts")


def load_measure_game():
    loader = importlib.machinery.SourceFileLoader("measure_game", os.path.join(SCRIPTS, "measure-game"))
    spec = importlib.util.spec_from_loader("measure_game", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


class FramesTest(unittest.TestCase):
    def setUp(self):
        self.measure = load_measure_game()
        self.folder = tempfile.TemporaryDirectory()
        self.swaps = os.path.join(self.folder.name, "swaps.txt")

    def tearDown(self):
        self.folder.cleanup()

    def test_no_swap_file_is_no_frame_yet(self):
        self.assertEqual(self.measure.frames(self.swaps), [])

    def test_whole_lines_are_frames_and_a_line_being_written_is_not(self):
        for text, expected in [
            ("", []),
            ("100 -1\n", [(100, -1)]),
            ("100 -1\n250 4096\n", [(100, -1), (250, 4096)]),
            ("100 -1\n250 40", [(100, -1)]),
            ("100 -1\n25", [(100, -1)]),
        ]:
            with self.subTest(text=text):
                with open(self.swaps, "w") as out:
                    out.write(text)
                self.assertEqual(self.measure.frames(self.swaps), expected)


class EndTest(unittest.TestCase):
    """A process ends at once in place of the game: the measurement waits for nothing that will not
    come (its log and its swaps never appear)."""

    def setUp(self):
        self.measure = load_measure_game()
        self.folder = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.folder.cleanup()

    def test_a_game_that_ended_ends_the_measurement_with_its_status_and_last_lines(self):
        lines = "for n in range(30):\n    print(f'line {n}')\nsys.stdout.flush()\n"
        for ending, told in [
            ("sys.exit(3)", "the game ended with status 3 "),
            ("os.kill(os.getpid(), 9)", "the game ended by signal 9 "),
        ]:
            with self.subTest(ending=ending):
                output = os.path.join(self.folder.name, "output.txt")
                with open(output, "wb") as out:
                    game = subprocess.Popen([sys.executable, "-c", "import os, sys\n" + lines + ending],
                                            stdout=out, stderr=subprocess.STDOUT)
                log = os.path.join(self.folder.name, "Fistgale.log")
                swaps = os.path.join(self.folder.name, "swaps.txt")
                with self.assertRaises(SystemExit) as stop:
                    self.measure.play(game, time.monotonic_ns(), log, swaps, output)
                game.wait()
                text = str(stop.exception.code)
                self.assertIn(told, text)
                # The last 20 lines, the last one last.
                shown = text.splitlines()[1:]
                self.assertEqual([f"line {n}" for n in range(10, 30)], shown)


# A stand-in for the game: it writes frames and log lines as the game and the measuring library do, as
# far as the point given ("loading": before its load ends; "title": its load has ended; "fight": the
# fight has begun), then says "stopping" and either stops answering (stopped by a signal) or, told
# "draws on", draws on without ending until the test stops it.
FAKE_GAME = r"""
import os, signal, sys, time
log, swaps, point, draws = sys.argv[1:5]
def line(text):
    with open(log, "a") as out:
        out.write(f"[Log] 01/01/2025 10:00:00 INFO    General    {text}\n")
def draw(count):
    with open(swaps, "a") as out:
        for _ in range(count):
            size = os.stat(log).st_size if os.path.exists(log) else -1
            out.write(f"{time.monotonic_ns()} {size}\n")
line("Loading")
draw(3)
if point != "loading":
    line("Loaded:bg.fbx")
    draw(3)
if point == "fight":
    line("Fight")
    draw(3)
print("stopping", flush=True)
while draws == "draws on":
    draw(1)
    time.sleep(0.01)
os.kill(os.getpid(), signal.SIGSTOP)
"""

# How long the stand-in may take to come as far as it is to come: this only catches one that never does.
PATIENCE_SECONDS = 120.0


class StopTest(unittest.TestCase):
    """A game that stops answering, or never ends, ends the measurement with a message that names what
    it was doing when it drew its last frame, however long after that the stall is noticed, well within
    the bounds a real game would be given, whatever the machine's load: the stand-in has written all it
    will before the measurement starts and stands still from then on, or is stopped by the key that
    ends its phase once it has drawn after that key."""

    def setUp(self):
        self.measure = load_measure_game()
        self.keys = []
        self.game = None
        self.swaps = None
        self.stop_key = None
        self.measure.xdotool = self.press
        self.measure.FIGHT_SECONDS = 4.0
        self.folder = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.folder.cleanup()

    def press(self, *arguments):
        """The keys go nowhere but to this list; the key that is to stop the stand-in stops it once it
        has drawn two frames since the key went down (the first may have been timed before)."""
        self.keys.append(arguments)
        if arguments == ("keydown", self.stop_key):
            drawn = len(self.measure.frames(self.swaps))
            deadline = time.monotonic() + PATIENCE_SECONDS
            while len(self.measure.frames(self.swaps)) < drawn + 2 and time.monotonic() < deadline:
                time.sleep(0.01)
            self.assertGreaterEqual(len(self.measure.frames(self.swaps)), drawn + 2,
                                    "the stand-in drew nothing after the key")
            os.kill(self.game.pid, signal.SIGSTOP)

    @staticmethod
    def said_stopping(output):
        with open(output, "rb") as text:
            return b"stopping" in text.read()

    def test_a_game_that_stops_answering_or_never_ends_ends_the_measurement(self):
        # A stand-in that draws on is given far longer than it needs between two frames. A stall longer
        # than the fight (4 s here) is noticed only after Escape; the message names the phase all the
        # same.
        for point, draws, stop_key, stall, escape, told in [
            ("loading", "stops", None, 1.0, 600.0,
             "measure-game: the game stopped answering while loading: it drew no frame for 1 s"),
            ("title", "stops", None, 1.0, 600.0,
             "measure-game: the game stopped answering after loading: it drew no frame for 1 s"),
            ("title", "draws on", "space", 10.0, 600.0,
             "measure-game: the game stopped answering before the fight: it drew no frame for 10 s"),
            ("fight", "stops", None, 1.0, 600.0,
             "measure-game: the game stopped answering during the fight: it drew no frame for 1 s"),
            ("fight", "stops", None, 10.0, 600.0,
             "measure-game: the game stopped answering during the fight: it drew no frame for 10 s"),
            ("fight", "draws on", "Escape", 10.0, 600.0,
             "measure-game: the game stopped answering after Escape: it drew no frame for 10 s"),
            ("fight", "draws on", None, 600.0, 1.0, "measure-game: the game did not end within 1 s of Escape"),
        ]:
            with self.subTest(point=point, draws=draws, stop_key=stop_key, stall=stall):
                self.stop_key = stop_key
                self.measure.STALL_SECONDS = stall
                self.measure.ESCAPE_SECONDS = escape
                name = f"{point}-{draws}-{stop_key}-{stall:g}".replace(" ", "-")
                log = os.path.join(self.folder.name, name + ".log")
                self.swaps = os.path.join(self.folder.name, name + "-swaps.txt")
                output = os.path.join(self.folder.name, name + "-output.txt")
                with open(output, "wb") as out:
                    game = subprocess.Popen([sys.executable, "-c", FAKE_GAME, log, self.swaps, point, draws],
                                            stdout=out, stderr=subprocess.STDOUT)
                self.game = game
                try:
                    deadline = time.monotonic() + PATIENCE_SECONDS
                    while not self.said_stopping(output) and time.monotonic() < deadline:
                        time.sleep(0.01)
                    self.assertTrue(self.said_stopping(output), "the stand-in did not come so far")
                    began = time.monotonic()
                    with self.assertRaises(SystemExit) as stop:
                        self.measure.play(game, time.monotonic_ns(), log, self.swaps, output)
                    # A real game is given 300 s to load and 60 s to end; this one far less.
                    self.assertLess(time.monotonic() - began, 60)
                    self.assertEqual(told, stop.exception.code)
                    self.assertIsNone(game.poll())
                finally:
                    game.kill()
                    game.wait()
        # The keys the measurement pressed, which reached no display.
        self.assertIn(("keyup", "Escape"), self.keys)


if __name__ == "__main__":
    unittest.main()
