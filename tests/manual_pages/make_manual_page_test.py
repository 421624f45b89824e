#!/usr/bin/env python3
"""scripts/make-manual-page: how a usage text's layout becomes roff, and the
layouts it refuses (naming the line) rather than making a wrong page."""

import importlib.machinery
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

MAKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "make-manual-page")
loader = importlib.machinery.SourceFileLoader("make_manual_page", MAKER)
spec = importlib.util.spec_from_loader("make_manual_page", loader)
maker = importlib.util.module_from_spec(spec)
loader.exec_module(maker)

WAYS = "# a note for whoever edits\n--port PORT [--kind ostrik|slcan]\n  [--seconds S]\n--help\n\n"


def make(body, ways=WAYS):
    """The page's lines, or the refusal's text."""
    with tempfile.TemporaryDirectory() as folder:
        usage = os.path.join(folder, "usage.txt")
        out = os.path.join(folder, "tool.1")
        with open(usage, "w") as f:
            f.write(ways + body)
        done = subprocess.run([sys.executable, MAKER, "--name", "tool", "--summary", "does things", "--version", "1.2",
                               "--usage", usage, "--output", out], capture_output=True, text=True)
        if done.returncode != 0:
            return None, done.stderr.replace(folder + "/", "")
        with open(out) as f:
            return f.read().split("\n"), ""


class Layouts(unittest.TestCase):
    def test_what_each_layout_becomes(self):
        cases = [
            # name, body, lines the page holds in this order
            ("running text is reflowed, a blank line starts a paragraph",
             "One line\nand the next.\n\nAnother.\n", ["One line", "and the next.", ".PP", "Another."]),
            ("an option and its text on one line, and below",
             "  --port PORT   the port\n                and more\n  --seconds S\n                an end\n",
             [".TP", "\\%\\fB\\-\\-port\\fR \\%\\fIPORT\\fR", "the port", "and more", ".TP",
              "\\%\\fB\\-\\-seconds\\fR \\%\\fIS\\fR", "an end"]),
            ("a list within an entry's text, and the text after it",
             "  --control FILE  commands:\n                     stop   ends it\n                  N counts\n",
             [".TP", "commands:", ".RS", ".TP", "\\%\\fBstop\\fR", "ends it", ".RE", ".IP", "N counts"]),
            ("text after a list is a paragraph of the page again",
             "  --seconds S  an end\nExit status: 0\n", ["an end", ".PP", "Exit status: 0"]),
            ("a table's heading and a bare indented line stand as they are",
             "A table:\n  frame  id  sent\nthen:\n  <nanos> <baud>\n",
             ["A table:", ".PP", ".RS", ".nf", "frame  id  sent", ".fi", ".RE", ".PP", "then:", ".nf",
              "<nanos> <baud>", ".fi"]),
            ("what roff would take as its own is spelled out",
             ".dot at the start, a back\\slash, it's `quoted', e.g.\nend\n",
             ["\\&.dot at the start, a back\\eslash, it\\(aqs \\(gaquoted\\(aq, e.g.\\&", "end"]),
            ("options and paths are never hyphenated",
             "see --port and /dev/serial/by-id\n", ["see \\%\\-\\-port and \\%/dev/serial/by\\-id"]),
        ]
        for name, body, want in cases:
            with self.subTest(name):
                page, error = make(body)
                self.assertEqual(error, "")
                at = 0
                for line in want:
                    self.assertIn(line, page[at:], "after %r" % page[at - 1:at])
                    at = page.index(line, at) + 1

    def test_the_synopsis_holds_each_way_whole(self):
        page, _ = make("Text.\n")
        self.assertEqual(page[page.index(".SH SYNOPSIS") + 1:page.index(".SH DESCRIPTION")], [
            ".SY tool",
            "\\%\\fB\\-\\-port\\fR \\%\\fIPORT\\fR \\%[\\fB\\-\\-kind\\fR\\ \\fBostrik\\fR|\\fBslcan\\fR] "
            "\\%[\\fB\\-\\-seconds\\fR\\ \\fIS\\fR]",
            ".YS", ".SY tool", "\\%\\fB\\-\\-help\\fR", ".YS"])

    def test_layouts_that_would_make_a_wrong_page_are_refused(self):
        cases = [
            # name, ways, body, what the refusal says
            ("text in the name column", WAYS, "Text.\n  --fast the worker spins\n                  between\n",
             "usage.txt:7: '--fast the worker spins' reads as text in the name column"),
            ("no blank line after the ways", "--help\n--version", "",
             "usage.txt: no blank line after the ways to start the program"),
            ("no way at all", "# a note\n\n", "Text.\n", "usage.txt: no way to start the program"),
            ("a way that begins with spaces", "# a note\n  --help\n\n", "Text.\n",
             "usage.txt:2: a way to start the program begins with spaces"),
        ]
        for name, ways, body, want in cases:
            with self.subTest(name):
                page, error = make(body, ways)
                self.assertIsNone(page)
                self.assertIn(want, error)


if __name__ == "__main__":
    unittest.main()
