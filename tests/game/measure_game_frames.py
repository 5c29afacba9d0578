#!/usr/bin/env python3
"""The frame reader of scripts/measure-game waits for what it measures: before the game's first buffer
swap the swap file is not there yet, which is no frame yet, and a line the game is still writing is not
a frame yet either. Its waits end as soon as the game does, telling how it ended and its last lines.

Usage: measure_game_frames.py <scripts folder>"""

import importlib.machinery
import importlib.util
import os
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


if __name__ == "__main__":
    unittest.main()
