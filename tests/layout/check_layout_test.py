#!/usr/bin/env python3
"""scripts/check-layout on small source trees: it must pass a tree whose
dependencies run one way and fail, naming the cycle, every tree where they
run both ways."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from tree_check import run_on_tree  # noqa: E402

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layout")

# A room below the others that every fixture has: its worker class is split
# over two .cpp files, the second of which includes a helper first.
BASE = {
    "engine/run/worker.h": """
        #pragma once
        #include "adapter_driver.h"
        class TW {
         public:
          void Go();
          void Wait();
        };
    """,
    "engine/run/worker.cpp": '#include "worker.h"\nvoid TW::Go() {}\n',
    "engine/run/tick.h": "#pragma once\nint TickNow();\n",
    "engine/run/tick.cpp": '#include "tick.h"\nint TickNow() { return 0; }\n',
    "engine/run/idle_wait.cpp": '#include "tick.h"\n#include "worker.h"\nvoid TW::Wait() { TickNow(); }\n',
    "engine/drivers/adapter_driver.h": "#pragma once\nclass TD {};\n",
    "engine/drivers/slcan/slcan.h": '#pragma once\n#include "adapter_driver.h"\n',
    "engine/drivers/slcan/slcan.cpp": '#include "slcan.h"\n',
    "app/main.cpp": '#include "worker.h"\n#include "slcan.h"\nint main() {}\n',
}


class CheckLayout(unittest.TestCase):
    def check(self, changes):
        """Runs the checker on BASE with the changes (None removes a file);
        its exit status and output."""
        return run_on_tree(CHECKER, BASE, changes)

    def assertFails(self, changes, *expected):
        status, output = self.check(changes)
        self.assertEqual(status, 1, output)
        for text in expected:
            self.assertIn(text, output)
        return output

    def test_a_tree_whose_dependencies_run_one_way_passes(self):
        status, output = self.check({})
        self.assertEqual(status, 0, output)
        # Five modules: idle_wait.cpp belongs to the worker's.
        self.assertIn("9 files, 5 modules in 4 rooms, every dependency one way", output)

    def test_two_headers_that_include_each_other_are_named_with_the_includes(self):
        self.assertFails(
            {"engine/drivers/adapter_driver.h": '#pragma once\n#include "context.h"\n',
             "engine/drivers/context.h": '#pragma once\n#include "adapter_driver.h"\n'},
            "2 modules depend on each other: engine/drivers/adapter_driver, engine/drivers/context",
            "engine/drivers/adapter_driver.h:2 includes context.h",
            "engine/drivers/context.h:2 includes adapter_driver.h")

    def test_a_driver_that_reaches_back_into_the_worker_makes_a_cycle_of_modules_and_of_rooms(self):
        output = self.assertFails(
            {"engine/drivers/slcan/slcan.cpp": '#include "slcan.h"\n#include "worker.h"\n',
             "engine/run/factory.h": '#pragma once\n#include "slcan.h"\n',
             "engine/run/worker.cpp": '#include "worker.h"\n#include "factory.h"\nvoid TW::Go() {}\n'},
            "modules depend on each other",
            "engine/drivers/slcan/slcan.cpp:2 includes worker.h",
            "rooms depend on each other: engine/drivers/slcan, engine/run")
        self.assertIn("one way round: engine/drivers/slcan -> engine/run -> engine/drivers/slcan", output)

    def test_a_class_split_over_several_files_is_one_module_whatever_it_includes_first(self):
        # idle_wait.cpp includes tick.h first, but defines TW's members: what
        # it includes is the worker's, and closes a cycle with the driver.
        self.assertFails(
            {"engine/run/idle_wait.cpp": '#include "tick.h"\n#include "worker.h"\n#include "slcan.h"\n'
                                         "void TW::Wait() {}\n",
             "engine/drivers/slcan/slcan.cpp": '#include "slcan.h"\n#include "worker.h"\n'},
            "engine/drivers/slcan/slcan -> engine/run/worker -> engine/drivers/slcan",
            "engine/run/idle_wait.cpp:3 includes slcan.h")

    def test_rooms_can_depend_on_each_other_while_their_modules_do_not(self):
        output = self.assertFails(
            {"engine/run/status.h": '#pragma once\n#include "slcan_text.h"\n',
             "engine/drivers/slcan/slcan_text.h": "#pragma once\n",
             "engine/drivers/slcan/slcan.cpp": '#include "slcan.h"\n#include "tick.h"\n'},
            "2 rooms depend on each other: engine/drivers/slcan, engine/run",
            "engine/run/status.h:2 includes slcan_text.h",
            "engine/drivers/slcan/slcan.cpp:2 includes tick.h")
        self.assertNotIn("modules depend on each other", output)

    def test_two_headers_of_one_name_make_bare_includes_ambiguous(self):
        self.assertFails({"files/tick.h": "#pragma once\n"},
                         "two headers named tick.h: engine/run/tick.h, files/tick.h")

    def test_a_cpp_that_implements_no_header_of_its_folder_is_named(self):
        self.assertFails({"engine/run/stray.cpp": '#include "slcan.h"\n'},
                         "engine/run/stray.cpp has no header of its own name and includes none of its folder")

    def test_tests_benchmarks_and_fuzz_targets_are_no_rooms(self):
        status, output = self.check({
            "tests/engine/a_test.h": '#pragma once\n#include "b_test.h"\n',
            "tests/engine/b_test.h": '#pragma once\n#include "a_test.h"\n',
            "bench/worker_run.cpp": '#include "worker.h"\n',
            "fuzz/reply_reader.cpp": '#include "worker.h"\n',
        })
        self.assertEqual(status, 0, output)


if __name__ == "__main__":
    unittest.main(verbosity=2)
