#!/usr/bin/env python3
"""scripts/check-doc-links on small trees: it must pass a tree whose every
link leads somewhere, by GitHub's rules for anchors, and fail naming each
link that goes nowhere, file and line."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from tree_check import run_on_tree  # noqa: E402

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-doc-links")

# Every link leads somewhere: anchors of headings with punctuation, code
# and links in them, a second heading of the same words, explicit anchors,
# a picture, a folder, the benchmarks' README, links that are only text.
GOOD = {
    "README.md": """\
        # Pellarin

        ![The window](docs/window.png) [the guide](docs/) [index](docs/README.md)
        [quoting](docs/guide.md#what-sent-means) [file](<docs/guide.md#the-settings-file-orvaneset>)
        [log](docs/guide.md#can-logs-for-the-fields-tools "the CAN log") [again](docs/guide.md#limits-1)
        [here](#pellarin) [made](docs/guide.md#made-by-pellarin-cli) [kept](docs/guide.md#kept-here)
        [web](https://example.org/x#y) [mail](mailto:a@example.org) [ref]
        `[in code](docs/nowhere.md)`

        [ref]: docs/guide.md#slcan-adapters-slcan
        """,
    "docs/README.md": "# The guide\n\n[up](../README.md) [benchmarks](../bench/README.md#figures)\n",
    "docs/guide.md": """\
        # Guide

        ## What "sent" means
        ## The settings file `orvane.set`
        ## CAN logs for the field's tools
        ## Limits
        ### Limits
        ## slcan adapters (slcan)
        ## Made by [pellarin-cli](../README.md)
        <a id="kept-here"></a>

        ```
        # not a heading
        [not a link](nowhere.md)
        ```
        """,
    "docs/window.png": "PNG",
    "bench/README.md": "# Benchmarks\n\n## Figures\n\n[the table](../docs/guide.md#limits)\n",
}


class CheckDocLinks(unittest.TestCase):
    def check(self, changes):
        """Runs the checker on GOOD with the changes (None removes a file);
        its exit status and output."""
        return run_on_tree(CHECKER, GOOD, changes)

    def test_passes_a_tree_whose_links_all_lead_somewhere(self):
        status, output = self.check({})
        self.assertEqual(status, 0, output)
        self.assertIn("each leads somewhere", output)

    def test_names_each_link_that_goes_nowhere(self):
        cases = [
            ("a file that is not there", {"docs/README.md": "# Guide\n\n[gone](pages.md)\n"},
             "docs/README.md:3: (pages.md): there is no docs/pages.md"),
            ("an anchor no heading gives", {"docs/README.md": "# Guide\n\nx\n[what](guide.md#what-sent-mean)\n"},
             "docs/README.md:4: (guide.md#what-sent-mean): no heading of docs/guide.md has the anchor #what-sent-mean"),
            ("the anchor of a third heading that is not there", {"docs/README.md": "[x](guide.md#limits-2)\n"},
             "docs/README.md:1: (guide.md#limits-2): no heading"),
            ("an anchor in the same file", {"bench/README.md": "# Benchmarks\n[x](#benchmark)\n"},
             "bench/README.md:2: (#benchmark): no heading of bench/README.md has the anchor #benchmark"),
            ("a heading in a code block", {"docs/README.md": "[x](guide.md#not-a-heading)\n"},
             "(guide.md#not-a-heading): no heading"),
            ("a picture that is not there", {"docs/window.png": None},
             "README.md:3: (docs/window.png): there is no docs/window.png"),
            ("a reference definition", {"docs/README.md": "[x][y]\n\n[y]: ../docs/guid.md\n"},
             "docs/README.md:3: (../docs/guid.md): there is no docs/guid.md"),
            ("an HTML link", {"docs/README.md": '<a href="guide.md#nowhere">x</a>\n'},
             "(guide.md#nowhere): no heading"),
            ("a link out of the tree", {"docs/README.md": "[x](../../etc/passwd)\n"},
             "(../../etc/passwd): ../../etc/passwd lies outside the source tree"),
            ("an anchor in a folder", {"docs/README.md": "[x](../docs#guide)\n"},
             "(../docs#guide): docs is a folder, which has no anchor #guide"),
            ("an anchor in a picture", {"docs/README.md": "[x](window.png#top)\n"},
             "(window.png#top): docs/window.png is no Markdown file with anchors"),
        ]
        for name, changes, expected in cases:
            with self.subTest(name):
                status, output = self.check(changes)
                self.assertEqual(status, 1, output)
                self.assertIn(expected, output)

    def test_names_every_fault_not_only_the_first(self):
        status, output = self.check({"docs/README.md": "[a](a.md) [b](b.md)\n[c](guide.md#c)\n"})
        self.assertEqual(status, 1, output)
        for target in ("(a.md)", "(b.md)", "(guide.md#c)"):
            self.assertIn(target, output)
        self.assertIn("3 of ", output)


if __name__ == "__main__":
    unittest.main()
