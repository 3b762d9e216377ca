#!/usr/bin/env python3
"""scripts/make-bootstrap-plist against the bootstrapper itself: every address the script accepts, the
program's address rule accepts, and every one it refuses, the program refuses with the same message; sizes
out of range are refused with the program's messages, and nothing is written on a refusal.

    make_bootstrap_plist_test.py BOOTSTRAPPER SCRIPTS_FOLDER"""
import os
import plistlib
import subprocess
import sys
import tempfile
import unittest

BOOTSTRAPPER, SCRIPTS = sys.argv[1], sys.argv[2]
ADDRESSES = [
    "https://downloads.tessaryn.example/Tessaryn-1.0.pkg",
    "https://downloads.tessaryn.example:8443/releases/Tessaryn-1.0.pkg?channel=live&v=1",
    "https://127.0.0.1/a.pkg",
    "https://[::1]:443/a.pkg",
    "https://downloads.tessaryn.example",
    "https://d.example/%41.pkg",
    "HTTPS://downloads.tessaryn.example/a.pkg",
    "http://downloads.tessaryn.example/a.pkg",
    "ftp://downloads.tessaryn.example/a.pkg",
    "https://user@downloads.tessaryn.example/a.pkg",
    "https://user:secret@downloads.tessaryn.example/a.pkg",
    "https://@downloads.tessaryn.example/a.pkg",
    "https://downloads.tessaryn.example/a.pkg#",
    "https://downloads.tessaryn.example/a.pkg#part",
    "https:///a.pkg",
    "https:downloads.tessaryn.example/a.pkg",
    "https://downloads.tessaryn.example/a b.pkg",
    "https://downloads.tessaryn.example/a.pkg\n",
    "https://downloads.tessaryn.example/a\\b.pkg",
    "https://downloads.tessaryn.example/%zz.pkg",
    "https://downloads.tessaryn.example/caf\u00e9.pkg",
]


def run(arguments):
    done = subprocess.run(arguments, capture_output=True, text=True)
    return done.returncode, done.stderr.strip()


class MakeBootstrapPlist(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.package = os.path.join(self.folder.name, "Tessaryn.pkg")
        with open(self.package, "wb") as file:
            file.write(b"#!/bin/sh\nexit 0\n")
        self.output = os.path.join(self.folder.name, "bootstrap.plist")

    def tearDown(self):
        self.folder.cleanup()

    def script(self, url, installed="1000", package=None, mirrors=()):
        return run([os.path.join(SCRIPTS, "make-bootstrap-plist"), "--installer", package or self.package,
                    "--url", url, "--installed-bytes", installed, "--output", self.output]
                   + [argument for mirror in mirrors for argument in ("--mirror", mirror)])

    def test_addresses_are_judged_as_the_program_judges_them(self):
        # With a size of 0 the program stops right after its address rule, before any network access.
        passed_the_address = "Installer release information is invalid."
        for url in ADDRESSES:
            program_status, program_message = run(
                [BOOTSTRAPPER, "--verify-download", url, "a" * 64, "0", os.path.join(self.folder.name, "x")])
            self.assertEqual(program_status, 1)
            # The same rule holds for the main address and for each mirror.
            for given in ({"url": url}, {"url": ADDRESSES[0], "mirrors": [ADDRESSES[1], url]}):
                with self.subTest(url=url, as_mirror="mirrors" in given):
                    status, message = self.script(**given)
                    if program_message == passed_the_address:
                        self.assertEqual((status, message), (0, ""))
                        with open(self.output, "rb") as file:
                            written = plistlib.load(file)
                        self.assertEqual(written.get("InstallerMirrors"), given.get("mirrors"))
                        os.remove(self.output)
                    else:
                        self.assertEqual((status, message), (1, program_message))
                        self.assertFalse(os.path.exists(self.output))

    def test_sizes_out_of_range_are_refused_with_the_programs_messages(self):
        empty = os.path.join(self.folder.name, "empty.pkg")
        open(empty, "wb").close()
        too_large = os.path.join(self.folder.name, "large.pkg")
        with open(too_large, "wb") as file:
            file.truncate((1 << 31) + 1)  # sparse: refused on its size, never read
        url = "https://downloads.tessaryn.example/a.pkg"
        cases = [
            (self.script(url, installed="0"), "Installer size information is missing."),
            (self.script(url, package=empty), "Installer size information is missing."),
            (self.script(url, package=too_large), "Installer release information is invalid."),
            (self.script("", installed="1"), "Installer downloads are not available yet. Please visit the Tessaryn website."),
        ]
        for (status, message), expected in cases:
            self.assertEqual((status, message), (1, expected))
        self.assertEqual(run([BOOTSTRAPPER, "--verify-download", url, "a" * 64, str((1 << 31) + 1), self.output]),
                         (1, "Installer release information is invalid."))
        self.assertFalse(os.path.exists(self.output))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
