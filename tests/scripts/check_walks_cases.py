#!/usr/bin/env python3
"""scripts/check-walks over a fixture of its own (check_walks/): a few tiny sources of an engine, a table
and a test it names. Each loop of the sources says on its line what the check must make of it
("// fails: words of the line it prints" or "// passes"), and so does the one override of a marked
virtual that calls out: the check prints exactly the failing ones, with those words, and the table's
test that does not exist, and lists the passing ones that call out only when asked for every loop.

Usage: check_walks_cases.py <scripts folder>"""

import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../scripts")
FIXTURE = os.path.realpath(os.path.join(os.path.dirname(__file__), "check_walks"))
SOURCES = ["engine/Shapes.cpp", "engine/Announce.cpp"]


def expectations():
    """(file, line) -> ("fails", words) or ("passes", "") from the fixture's markers."""
    found = {}
    for source in SOURCES:
        with open(os.path.join(FIXTURE, source)) as file:
            for number, line in enumerate(file, 1):
                match = re.search(r"// (fails|passes)(?:: (.*))?$", line.rstrip())
                if match:
                    found[(source, number)] = (match.group(1), match.group(2) or "")
    return found


class CheckWalksTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        commands = [{"directory": FIXTURE, "file": os.path.join(FIXTURE, source),
                     "command": "c++ -std=c++20 -I%s/engine -Wall -g -o %s.o -c %s"
                                % (FIXTURE, source, os.path.join(FIXTURE, source))}
                    for source in SOURCES]
        cls.commands = os.path.join(cls.folder.name, "compile_commands.json")
        with open(cls.commands, "w") as file:
            json.dump(commands, file)
        cls.expected = expectations()

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def run_check(self, *extra, commands=None):
        return subprocess.run([sys.executable, os.path.join(SCRIPTS, "check-walks"), "--root", FIXTURE,
                               "--table", os.path.join(FIXTURE, "TABLE.md"), "--jobs", "2", *extra,
                               commands or self.commands],
                              capture_output=True, text=True, timeout=300)

    @staticmethod
    def located(output):
        """(file, line) -> the printed line, for the lines about the sources."""
        lines = {}
        for line in output.splitlines():
            match = re.match(r"(engine/[\w.]+):(\d+): ", line)
            if match:
                lines[(match.group(1), int(match.group(2)))] = line
        return lines

    def test_prints_each_failing_loop_and_override_with_what_it_calls_out_to(self):
        result = self.run_check()
        self.assertEqual(1, result.returncode, result.stdout + result.stderr)
        printed = self.located(result.stdout)
        failing = {place: words for place, (verdict, words) in self.expected.items() if verdict == "fails"}
        self.assertEqual(sorted(failing), sorted(printed), result.stdout)
        for place, words in failing.items():
            with self.subTest(place=place):
                self.assertIn(words, printed[place])

    def test_a_loop_through_a_function_of_the_same_file_names_the_virtual_it_reaches(self):
        printed = self.located(self.run_check().stdout)
        line = [text for text in printed.values() if "DrawThroughHelpers" in text]
        self.assertEqual(1, len(line), printed)
        self.assertIn("`SHAPE::Draw`", line[0])

    def test_names_the_tables_test_that_tests_does_not_hold_and_only_that_one(self):
        output = self.run_check().stdout
        self.assertIn("FixtureTest.IsNotThere", output)
        self.assertNotIn("FixtureTest.DeletesWhatTheWalkWalks", output)

    def test_lists_the_passing_loops_that_call_out_only_when_asked_for_all(self):
        printed = self.located(self.run_check("--all").stdout)
        self.assertRegex(printed.get(("engine/Shapes.cpp", self.line_of("LISTED::Walk", 2)), ""), r"\[row\]$")
        marked = [place for place, line in printed.items() if line.endswith("[marked]")]
        # The marked loop and the loop within it.
        self.assertEqual(2, len(marked), printed)
        for place, (verdict, _) in self.expected.items():
            if verdict == "passes" and place not in marked and "[row]" not in printed.get(place, "[row]"):
                self.fail("%s:%d is listed: %s" % (place[0], place[1], printed[place]))
        # The loop over plain code, a marked virtual, a qualified call and an object held by value.
        measure = self.line_of("int Measure", 4)
        self.assertNotIn(("engine/Shapes.cpp", measure), printed)

    def test_sources_that_cannot_be_read_are_an_error_of_their_own(self):
        missing = os.path.join(self.folder.name, "missing.json")
        self.assertEqual(2, self.run_check(commands=missing).returncode)
        broken = os.path.join(self.folder.name, "broken.json")
        with open(broken, "w") as file:
            json.dump([{"directory": FIXTURE, "file": os.path.join(FIXTURE, "engine/Shapes.cpp"),
                        "command": "c++ -std=c++20 -DSHAPE=1 -c engine/Shapes.cpp"}], file)
        result = self.run_check(commands=broken)
        self.assertEqual(2, result.returncode, result.stdout + result.stderr)
        self.assertIn("engine/Shapes.cpp", result.stderr)

    @staticmethod
    def line_of(text, after):
        """The line `after` lines below the first line of Shapes.cpp that holds `text`."""
        with open(os.path.join(FIXTURE, "engine/Shapes.cpp")) as file:
            for number, line in enumerate(file, 1):
                if text in line:
                    return number + after
        raise AssertionError(text)


if __name__ == "__main__":
    unittest.main()
