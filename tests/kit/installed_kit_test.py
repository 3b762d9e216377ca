#!/usr/bin/env python3
"""The kit as a studio makes it: `cmake --install` of a build lays out the bundle folder, whose executable
runs from there (--version, --find-install against a home folder of its own), with the desktop entry and
icon beside it.

    installed_kit_test.py BUILD_FOLDER"""
import os
import plistlib
import subprocess
import sys
import tempfile
import unittest

BUILD = sys.argv[1]


def make_launcher(bundle):
    os.makedirs(os.path.join(bundle, "Contents", "MacOS"))
    os.makedirs(os.path.join(bundle, "Contents", "Resources"))
    with open(os.path.join(bundle, "Contents", "Info.plist"), "wb") as file:
        plistlib.dump({"CFBundleIdentifier": "com.brevant.tessaryn.launcher",
                       "CFBundleExecutable": "QuorvelLauncher"}, file)
    program = os.path.join(bundle, "Contents", "MacOS", "QuorvelLauncher")
    with open(program, "w") as file:
        file.write("#!/bin/sh\nexit 0\n")
    os.chmod(program, 0o755)
    open(os.path.join(bundle, "Contents", "Resources", "sq.version"), "w").close()


class InstalledKit(unittest.TestCase):
    def test_the_installed_bundle_folder_runs(self):
        with tempfile.TemporaryDirectory() as folder:
            prefix = os.path.join(folder, "prefix")
            subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
            program = os.path.join(prefix, "TessarynBootstrap.app", "Contents", "MacOS", "QuorvelBootstrap")
            self.assertTrue(os.path.isdir(os.path.join(prefix, "TessarynBootstrap.app", "Contents", "Resources")))

            entry = os.path.join(prefix, "share", "applications", "com.brevant.tessaryn.bootstrap.desktop")
            with open(entry) as file:
                lines = file.read().splitlines()
            self.assertIn(f'Exec="{program}"', lines)
            # Task bars match the window (its WM_CLASS, its Wayland app id) to the entry by the entry's name.
            self.assertIn("StartupWMClass=com.brevant.tessaryn.bootstrap", lines)
            icon = next(line[5:] for line in lines if line.startswith("Icon="))
            with open(icon, "rb") as file:
                self.assertEqual(file.read(8), b"\x89PNG\r\n\x1a\n")

            banner = subprocess.run([program, "--version"], capture_output=True, text=True)
            self.assertEqual((banner.returncode, banner.stderr), (0, ""))
            self.assertTrue(banner.stdout.startswith("Tessaryn macOS bootstrapper"))

            home = os.path.join(folder, "home")
            os.makedirs(home)
            environment = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                               XDG_DATA_DIRS=os.path.join(home, "no-data"))
            if os.path.isdir("/Applications/Tessaryn.app"):
                self.skipTest("a launcher is installed in /Applications on this machine")
            nothing = subprocess.run([program, "--find-install"], capture_output=True, text=True, env=environment)
            self.assertEqual((nothing.returncode, nothing.stdout), (3, ""))
            launcher = os.path.join(home, "Applications", "Tessaryn.app")
            make_launcher(launcher)
            found = subprocess.run([program, "--find-install"], capture_output=True, text=True, env=environment)
            self.assertEqual((found.returncode, found.stdout), (0, launcher + "\n"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
