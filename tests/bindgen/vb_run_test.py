#!/usr/bin/env python3
"""Tests of vbcheck's bounded run (tools/bindgen/vb_run.py): a program past
the time limit or the output limit is stopped and said to be, with what it
printed up to the limit; one that ends keeps all it printed.

    vb_run_test.py BINDGEN_DIR
"""
import os
import sys
import time
import unittest

sys.path.insert(0, sys.argv.pop(1))
from vb_run import bounded_run  # noqa: E402


class BoundedRun(unittest.TestCase):
    def run_shell(self, script, seconds=30, output_limit=1 << 20):
        started = time.monotonic()
        result = bounded_run(["sh", "-c", script], dict(os.environ), seconds, output_limit)
        return result, time.monotonic() - started

    def test_a_program_that_ends_keeps_what_it_printed(self):
        (code, out, err, stopped), _ = self.run_shell("echo calls; echo trace >&2; exit 3")
        self.assertEqual((code, out, err, stopped), (3, "calls\n", "trace\n", None))

    def test_a_program_past_a_limit_is_stopped(self):
        cases = [
            ("silent past the time limit", "exec sleep 60", 1, 1 << 20, "time limit of 1 seconds"),
            ("printing without end", "exec yes call", 60, 100000, "output limit of 100000 bytes"),
        ]
        for label, script, seconds, limit, says in cases:
            with self.subTest(label):
                (_, out, _, stopped), took = self.run_shell(script, seconds, limit)
                self.assertIsNotNone(stopped)
                self.assertIn(says, stopped)
                self.assertLessEqual(len(out), limit)
                self.assertLess(took, 30)


if __name__ == "__main__":
    unittest.main()
