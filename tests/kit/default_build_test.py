#!/usr/bin/env python3
"""The program users get has no seam: a build made without the test and demo options, packed by CPack as a
studio would, refuses the demo world's certificate even with every QUORVEL_TEST_ variable set, where the
test build, given the same variables, downloads and verifies the same file. The default build lives in its
own folder under this build and is rebuilt there as the sources change.

    default_build_test.py SOURCE_FOLDER BUILD_FOLDER TEST_BUILD_BOOTSTRAPPER DEMO_LAUNCHER"""
import hashlib
import os
import shutil
import subprocess
import sys
import tarfile
import time
import unittest

SOURCE, BUILD, TEST_BOOTSTRAPPER, DEMO_LAUNCHER = (os.path.abspath(path) for path in sys.argv[1:5])
DEFAULT = os.path.join(BUILD, "default-build")
WORLD = os.path.join(BUILD, "default-build-world")


class DefaultBuild(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        scripts = os.path.join(SOURCE, "scripts")
        subprocess.run([sys.executable, os.path.join(scripts, "demo", "make_demo_world.py"), "--folder", WORLD,
                        "--launcher", DEMO_LAUNCHER, "--installer-host", "localhost"], check=True)
        plist = os.path.join(WORLD, "bootstrap.plist")
        subprocess.run(["cmake", "-S", SOURCE, "-B", DEFAULT, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                        f"-DQUORVEL_BOOTSTRAP_PLIST={plist}", "-DCMAKE_INSTALL_PREFIX=/opt/tessaryn"],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", DEFAULT, "-j6", "--target", "QuorvelBootstrap", "kit_icon"], check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run(["cpack", "-B", os.path.join(DEFAULT, "package")], cwd=DEFAULT, check=True,
                       stdout=subprocess.DEVNULL)
        unpacked = os.path.join(DEFAULT, "unpacked")
        shutil.rmtree(unpacked, ignore_errors=True)
        archive = next(name for name in os.listdir(os.path.join(DEFAULT, "package")) if name.endswith(".tar.gz"))
        with tarfile.open(os.path.join(DEFAULT, "package", archive)) as tar:
            tar.extractall(unpacked)
        cls.contents = os.path.join(unpacked, "opt", "tessaryn", "TessarynBootstrap.app", "Contents")
        cls.program = os.path.join(cls.contents, "MacOS", "QuorvelBootstrap")

        port_file = os.path.join(WORLD, "port")
        cls.log = open(os.path.join(WORLD, "server.log"), "w")
        cls.server = subprocess.Popen([sys.executable, os.path.join(scripts, "demo", "demo_server.py"), "--folder",
                                       WORLD, "--port-file", port_file, "--installer-host", "localhost",
                                       "--download-seconds", "0"], stderr=cls.log)
        for _ in range(200):
            if os.path.exists(port_file):
                break
            time.sleep(0.025)
        with open(port_file) as file:
            cls.port = int(file.read())

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait()
        cls.log.close()

    def verify(self, program, destination):
        with open(os.path.join(WORLD, "downloads", "Tessaryn-demo.pkg"), "rb") as file:
            package = file.read()
        seam = {"QUORVEL_TEST_CA_FILE": os.path.join(WORLD, "authority", "ca.pem"),
                "QUORVEL_TEST_CONNECT_TO": f"localhost:443:127.0.0.1:{self.port}", "QUORVEL_TEST_TIME_SCALE": "0.1"}
        done = subprocess.run([program, "--verify-download", f"https://localhost:{self.port}/Tessaryn-demo.pkg",
                               hashlib.sha256(package).hexdigest(), str(len(package)), destination],
                              capture_output=True, text=True, env=dict(os.environ, **seam), timeout=120)
        return done.returncode, done.stdout, done.stderr

    def test_the_archive_holds_the_bundle_with_its_configuration(self):
        with open(os.path.join(self.contents, "Resources", "bootstrap.plist"), "rb") as file, \
                open(os.path.join(WORLD, "bootstrap.plist"), "rb") as given:
            self.assertEqual(file.read(), given.read())
        banner = subprocess.run([self.program, "--version"], capture_output=True, text=True)
        self.assertEqual((banner.returncode, banner.stdout), (0, "Tessaryn macOS bootstrapper\n"))

    def test_the_default_build_refuses_the_demo_authority_where_the_test_build_trusts_it(self):
        with open(self.program, "rb") as file:
            self.assertNotIn(b"QUORVEL_TEST_", file.read(), "the default build reads no test variable")
        destination = os.path.join(WORLD, "verified.pkg")
        self.assertEqual(self.verify(self.program, destination),
                         (1, "", "The installer host's certificate could not be verified. Check that your "
                                 "computer's date and time are right, or open a web page to sign in to your "
                                 "network, then select Retry.\n"))
        self.assertFalse(os.path.exists(destination))
        with open(os.path.join(WORLD, "server.log")) as file:
            self.assertIn("TLS handshake refused: TLSV1_ALERT_UNKNOWN_CA", file.read())

        self.assertEqual(self.verify(TEST_BOOTSTRAPPER, destination), (0, "Download integrity verified.\n", ""))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
