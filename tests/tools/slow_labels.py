#!/usr/bin/env python3
"""Every CTest test allowed 600 s or more carries the label "slow", so that
`ctest -LE slow` leaves out every long test.

usage: slow_labels.py <ctest> <build folder>
"""
import json
import subprocess
import sys


def properties(test):
    return {p["name"]: p["value"] for p in test.get("properties", [])}


def main():
    ctest, build = sys.argv[1], sys.argv[2]
    listing = subprocess.run([ctest, "--show-only=json-v1"], cwd=build, check=True,
                             capture_output=True, text=True).stdout
    tests = json.loads(listing)["tests"]
    unlabelled = []
    for test in tests:
        values = properties(test)
        timeout = float(values.get("TIMEOUT", 0))
        if timeout >= 600 and "slow" not in values.get("LABELS", []):
            unlabelled.append(f"{test['name']} ({timeout:.0f} s)")
    if not tests:
        print("no test listed")
        return 1
    if unlabelled:
        print("allowed 600 s or more but not labelled slow:\n  " + "\n  ".join(unlabelled))
        return 1
    print(f"{len(tests)} tests, every long one labelled slow")
    return 0


if __name__ == "__main__":
    sys.exit(main())
