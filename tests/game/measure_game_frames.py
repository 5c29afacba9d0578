#!/usr/bin/env python3
"""The frame reader of scripts/measure-game waits for what it measures: before the game's first buffer
swap the swap file is not there yet, which is no frame yet, and a line the game is still writing is not
a frame yet either.

Usage: measure_game_frames.py <scripts folder>"""

import importlib.machinery
import importlib.util
import os
import sys
import tempfile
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


if __name__ == "__main__":
    unittest.main()
