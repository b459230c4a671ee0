#!/usr/bin/python3
"""The skip check against small JUnit files in CTest's shape: a planted skip
fails the run, a declared hardware skip does not."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).with_name("skip_check.py")


def junit(*cases):
    body = "".join(cases)
    return f'<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="x" tests="{len(cases)}">{body}</testsuite>\n'


def case(name, status="run", output="", skipped=None):
    mark = f'<skipped message="{skipped}"/>' if skipped is not None else ""
    return (f'<testcase name="{name}" classname="{name}" time="0.1" status="{status}">{mark}'
            f"<system-out>{output}</system-out></testcase>")


def gtest_output(name, skip_message=None):
    lines = [f"[==========] Running 1 test from 1 test suite.", f"[ RUN      ] {name}"]
    if skip_message is None:
        lines.append(f"[       OK ] {name} (3 ms)")
    else:
        lines += [f"/src/tests/x_test.cpp:29: Skipped", skip_message, "",
                  f"[  SKIPPED ] {name} (0 ms)"]
    lines += ["[==========] 1 test from 1 test suite ran. (3 ms total)"]
    if skip_message is not None:
        lines += ["[  SKIPPED ] 1 test, listed below:", f"[  SKIPPED ] {name}"]
    return "\n".join(lines) + "\n"


def run_check(text):
    with tempfile.NamedTemporaryFile("w", suffix=".xml") as f:
        f.write(text)
        f.flush()
        result = subprocess.run([sys.executable, str(CHECK), f.name], capture_output=True, text=True)
    return result.returncode, result.stdout


class SkipCheck(unittest.TestCase):
    def test_runs_without_skips_pass(self):
        code, _ = run_check(junit(case("A.B", output=gtest_output("A.B")),
                                  case("whole_program", output=gtest_output("C.D") + gtest_output("C.E"))))
        self.assertEqual(code, 0)

    def test_planted_skips_fail(self):
        planted = {
            "GTEST_SKIP in a discovered case": case(
                "A.B", status="notrun", skipped="SKIP_REGULAR_EXPRESSION_MATCHED",
                output=gtest_output("A.B", "needs a process of its own")),
            "GTEST_SKIP inside a program run whole": case(
                "test_whole", output=gtest_output("C.D") + gtest_output("C.E", "runs without a display")),
            "GTEST_SKIP without a message": case("A.B", output=gtest_output("A.B", "")),
            "CTest Not Run": case("test_x", status="notrun", skipped="Required files missing"),
            "SKIP_REGULAR_EXPRESSION": case("test_y", status="notrun", skipped="DNS-SD tests are skipped"),
            "hardware word not at the start": case("A.B", output=gtest_output("A.B", "no hardware: display")),
        }
        for what, planted_case in planted.items():
            with self.subTest(what):
                code, out = run_check(junit(case("ok.Ok", output=gtest_output("ok.Ok")), planted_case))
                self.assertEqual(code, 1, out)
                self.assertIn("SKIP NOT ALLOWED", out)

    def test_declared_hardware_skip_and_child_case_pass_and_are_listed(self):
        code, out = run_check(junit(
            case("KernelWidth/Avx", status="notrun", skipped="SKIP_REGULAR_EXPRESSION_MATCHED",
                 output=gtest_output("KernelWidth/Avx", "hardware: processor lacks AVX2")),
            case("UIConsole.StalledStdoutChild", status="disabled", skipped="Disabled")))
        self.assertEqual(code, 0, out)
        self.assertIn("hardware: processor lacks AVX2", out)
        self.assertIn("UIConsole.StalledStdoutChild", out)

    def test_failed_test_is_left_to_ctest(self):
        code, _ = run_check(junit(case("A.B", status="fail", output=gtest_output("A.B"))))
        self.assertEqual(code, 0)

    def test_unreadable_file_fails(self):
        code, _ = run_check("<testsuite><testcase")
        self.assertNotEqual(code, 0)


if __name__ == "__main__":
    unittest.main()
