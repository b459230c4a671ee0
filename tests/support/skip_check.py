#!/usr/bin/python3
"""Fails when a CTest run skipped anything that is not declared a hardware skip.

Reads the JUnit files written by `ctest --output-junit` and finds:
- whole CTest tests that did not run ("Not Run", "Skipped", e.g. by a
  SKIP_REGULAR_EXPRESSION), and
- GoogleTest cases that called GTEST_SKIP, in each test's output.
A GoogleTest skip whose message starts with "hardware: " (ZEV_SKIP_FOR_HARDWARE
in tests/support/HardwareSkip.h) is allowed and listed; so are tests disabled
in their source (GoogleTest's DISABLED_ prefix, which CTest reports as "Not Run
(Disabled)": cases that a parent test runs as its child). Exit status 1 when
any other skip was found.
"""
import re
import sys
import xml.etree.ElementTree as ET

HARDWARE_PREFIX = "hardware: "
RUN = re.compile(r"^\[ RUN      \] (\S+)")
SKIPPED = re.compile(r"^\[  SKIPPED \] (\S+) \(")
SKIP_MARK = re.compile(r": Skipped$")


def gtest_skips(output):
    """(case, message) for each GoogleTest case that skipped in `output`."""
    skips, current, block = [], None, []
    for line in output.splitlines():
        started = RUN.match(line)
        if started:
            current, block = started.group(1), []
            continue
        skipped = SKIPPED.match(line)
        if skipped and skipped.group(1) == current:
            message = ""
            for i, text in enumerate(block):
                if SKIP_MARK.search(text):
                    message = "\n".join(block[i + 1:]).strip()
                    break
            skips.append((current, message))
            current = None
            continue
        if current is not None:
            block.append(line)
    return skips


def scan(junit_path):
    """Returns (allowed, refused): lists of one-line descriptions."""
    allowed, refused = [], []
    for case in ET.parse(junit_path).getroot().iter("testcase"):
        name = case.get("name", "?")
        status = case.get("status", "run")
        skipped = case.find("skipped")
        out = case.find("system-out")
        found = gtest_skips(out.text or "" if out is not None else "")
        for gcase, message in found:
            line = f"{gcase}: {message.splitlines()[0] if message else '(no reason given)'}"
            (allowed if message.startswith(HARDWARE_PREFIX) else refused).append(line)
        if status == "disabled":
            allowed.append(f"{name}: disabled in its source")
        elif status == "notrun" or skipped is not None:
            # CTest marks a case "Not Run" when its output shows a GoogleTest
            # skip (gtest_discover_tests); those skips are judged above.
            if not found:
                reason = skipped.get("message", "") if skipped is not None else ""
                refused.append(f"{name}: CTest status {status} {reason}".rstrip())
    return allowed, refused


def main(paths):
    if not paths:
        print("usage: skip_check.py ctest-junit.xml...", file=sys.stderr)
        return 2
    refused_any = False
    for path in paths:
        allowed, refused = scan(path)
        for line in sorted(set(allowed)):
            print(f"skip allowed ({path}): {line}")
        for line in sorted(set(refused)):
            print(f"SKIP NOT ALLOWED ({path}): {line}")
        refused_any |= bool(refused)
    if refused_any:
        print("A skipped test is not a pass: make it run, or declare a hardware reason.")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
