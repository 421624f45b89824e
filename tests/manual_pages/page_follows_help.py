#!/usr/bin/env python3
"""A manual page says what its program's --help says, word for word, and
man renders it without a warning:

    page_follows_help.py PAGE PROGRAM

The page's SYNOPSIS and DESCRIPTION, as man shows them, hold the words of
PROGRAM --help in the same order (less its "usage:"), and nothing else; man
--warnings and groff -ww (every warning groff has) say nothing.  Exits 0,
or 1 naming the first word where the two part.
"""

import os
import subprocess
import sys


def rendered(page):
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
    done = subprocess.run(["man", "--warnings", "-l", page], env=env, capture_output=True, text=True)
    problems = []
    if done.returncode != 0 or done.stderr:
        problems.append("man --warnings -l %s: status %d: %s" % (page, done.returncode, done.stderr.strip()))
    groff = subprocess.run(["groff", "-ww", "-man", "-z", page], capture_output=True, text=True)
    if groff.returncode != 0 or groff.stderr:
        problems.append("groff -ww -man -z %s: status %d: %s" % (page, groff.returncode, groff.stderr.strip()))
    return done.stdout, problems


def page_words(text):
    """The words of SYNOPSIS and DESCRIPTION."""
    words, inside = [], False
    for line in text.splitlines():
        if line and not line[0].isspace():
            inside = line.strip() in ("SYNOPSIS", "DESCRIPTION")
            continue
        if inside:
            words += line.split()
    return words


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    page, program = sys.argv[1:]
    text, problems = rendered(page)
    help_text = subprocess.run([program, "--help"], capture_output=True, text=True, check=True).stdout
    want = help_text.split()
    if want[:1] == ["usage:"]:
        want = want[1:]
    got = page_words(text)
    if got != want:
        at = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
        problems.append("the page and %s --help part at word %d: the page says '%s', --help '%s'" %
                        (os.path.basename(program), at, " ".join(got[max(0, at - 5):at + 5]),
                         " ".join(want[max(0, at - 5):at + 5])))
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
