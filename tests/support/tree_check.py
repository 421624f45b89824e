"""A checker of the source tree (scripts/check-*) run on a small tree that
a test makes: a fixture's files with the test's changes."""

import os
import subprocess
import sys
import tempfile
import textwrap


def run_on_tree(checker, base, changes):
    """Runs checker on a tree of base's files (path: text, dedented) with
    changes (None removes a file); its exit status and output."""
    with tempfile.TemporaryDirectory() as root:
        files = dict(base)
        files.update(changes)
        for path, text in files.items():
            if text is None:
                continue
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(textwrap.dedent(text))
        done = subprocess.run([sys.executable, checker, root], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr
