#!/usr/bin/env python3
"""Fails, naming them, when tests of a build have no time bound (ctest's TIMEOUT property).

A test without one waits for ever on a hang, until a CI run is cut off with no name and no summary.
Run as: time_bound_check.py <ctest> <build folder>
"""
import json
import subprocess
import sys


def main() -> int:
    ctest, build = sys.argv[1], sys.argv[2]
    listing = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"], check=True,
                             capture_output=True, text=True, timeout=120).stdout
    unbounded = []
    for test in json.loads(listing)["tests"]:
        bounds = [p["value"] for p in test.get("properties", []) if p["name"] == "TIMEOUT"]
        if not bounds or not 0 < float(bounds[0]) <= 3600 * 3:
            unbounded.append(test["name"])
    for name in unbounded:
        print(f"no time bound (TIMEOUT) or an unbounded one: {name}")
    return 1 if unbounded else 0


if __name__ == "__main__":
    sys.exit(main())
