#!/usr/bin/env python3
"""The kit as a studio makes it, from a plain build (CMake's default generator, no test or demo option):
`cmake --install` leaves the build tree as it was; CPack's Debian package holds the bundle under
/opt/tessaryn and its menu entry where desktops look, and passes lintian; its archive works unpacked
anywhere, its register step adding it to the user's own menu; its notices, the package's copyright file and
the text the executable carries, name the Debian package of every library it links but the C and C++
runtime; and the program users get has no seam: it refuses the demo world's certificate even with every
QUORVEL_TEST_ variable set, where the test build, given the same variables, downloads and verifies the same
file. The default build lives in its own folder under this build and is rebuilt there as the sources change.

    default_build_test.py SOURCE_FOLDER BUILD_FOLDER TEST_BUILD_BOOTSTRAPPER DEMO_LAUNCHER"""
import hashlib
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest

SOURCE, BUILD, TEST_BOOTSTRAPPER, DEMO_LAUNCHER = (os.path.abspath(path) for path in sys.argv[1:5])
DEFAULT = os.path.join(BUILD, "default-build")
WORLD = os.path.join(BUILD, "default-build-world")
PACKAGES = os.path.join(DEFAULT, "package")
ENTRY = "com.brevant.tessaryn.bootstrap.desktop"
BUNDLE = "opt/tessaryn/TessarynBootstrap.app/Contents"
# The C and C++ runtime every program on the system links: glibc (libc, libm), and GCC's libstdc++ and
# libgcc_s, whose runtime exception asks no notice of what is built with them.
RUNTIME_PACKAGES = {"libc6", "libstdc++6", "libgcc-s1"}


def tree(folder, leave_out=()):
    """Every file under folder with its size and modification time."""
    found = {}
    for parent, folders, files in os.walk(folder):
        folders[:] = [name for name in folders if os.path.join(parent, name) not in leave_out]
        for name in files:
            status = os.lstat(os.path.join(parent, name))
            found[os.path.relpath(os.path.join(parent, name), folder)] = (status.st_size, status.st_mtime_ns)
    return found


def linked_packages(program):
    """The Debian package of each library the program links itself (its NEEDED entries), by the file the
    loader finds for it."""
    dynamic = subprocess.run(["readelf", "-d", program], check=True, capture_output=True, text=True).stdout
    needed = [line.split("[", 1)[1].rstrip("]") for line in dynamic.splitlines() if "(NEEDED)" in line]
    found = {}
    for line in subprocess.run(["ldd", program], check=True, capture_output=True, text=True).stdout.splitlines():
        name, _, path = line.strip().partition(" => ")
        if name in needed:
            found[name] = path.rsplit(" (", 1)[0]
    packages = {}
    for name in needed:
        # dpkg knows a file by the path its package installed it at, on a merged /usr either of the two.
        for path in (found[name], os.path.realpath(found[name])):
            owner = subprocess.run(["dpkg-query", "-S", path], capture_output=True, text=True)
            if owner.returncode == 0:
                packages[name] = owner.stdout.split(":", 1)[0]
                break
        else:
            raise AssertionError("no package holds %s (%s)" % (name, found[name]))
    return packages


def package(suffix):
    return os.path.join(PACKAGES, next(name for name in os.listdir(PACKAGES) if name.endswith(suffix)))


class DefaultBuild(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        scripts = os.path.join(SOURCE, "scripts")
        subprocess.run([sys.executable, os.path.join(scripts, "demo", "make_demo_world.py"), "--folder", WORLD,
                        "--launcher", DEMO_LAUNCHER, "--installer-host", "localhost"], check=True)
        plist = os.path.join(WORLD, "bootstrap.plist")
        subprocess.run(["cmake", "-S", SOURCE, "-B", DEFAULT, "-DCMAKE_BUILD_TYPE=Release",
                        f"-DQUORVEL_BOOTSTRAP_PLIST={plist}", "-DCMAKE_INSTALL_PREFIX=/opt/tessaryn"],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", DEFAULT, "-j6"], check=True, stdout=subprocess.DEVNULL)
        shutil.rmtree(PACKAGES, ignore_errors=True)
        subprocess.run(["cpack", "-B", PACKAGES], cwd=DEFAULT, check=True, stdout=subprocess.DEVNULL)
        unpacked = os.path.join(DEFAULT, "unpacked")
        shutil.rmtree(unpacked, ignore_errors=True)
        subprocess.run(["dpkg-deb", "-x", package(".deb"), unpacked], check=True)
        cls.contents = os.path.join(unpacked, BUNDLE)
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

    def test_an_install_leaves_the_build_tree_as_it_was_and_lays_out_what_the_package_holds(self):
        # CMake's own record of what it installed is the one file an install writes in the build tree.
        manifest = "install_manifest.txt"
        before = tree(DEFAULT, leave_out=(PACKAGES,))
        before.pop(manifest, None)
        with tempfile.TemporaryDirectory() as staging:
            subprocess.run(["cmake", "--install", DEFAULT], check=True, stdout=subprocess.DEVNULL,
                           env=dict(os.environ, DESTDIR=staging))
            installed = set(tree(staging))
        after = tree(DEFAULT, leave_out=(PACKAGES,))
        after.pop(manifest)
        self.assertEqual(after, before)

        listing = subprocess.run(["dpkg-deb", "--fsys-tarfile", package(".deb")], check=True, capture_output=True)
        with tempfile.TemporaryFile() as archive:
            archive.write(listing.stdout)
            archive.seek(0)
            with tarfile.open(fileobj=archive) as tar:
                packed = {os.path.normpath(member.name) for member in tar.getmembers() if member.isfile()}
        documents = {"usr/share/doc/tessaryn-bootstrap/copyright", "usr/share/doc/tessaryn-bootstrap/changelog.gz"}
        self.assertEqual(packed, installed | documents)
        self.assertIn("usr/share/applications/" + ENTRY, packed)
        self.assertIn("usr/share/icons/hicolor/256x256/apps/com.brevant.tessaryn.bootstrap.png", packed)

    def test_the_debian_package_holds_the_stripped_bundle_with_its_configuration_and_passes_lintian(self):
        with open(os.path.join(self.contents, "Resources", "bootstrap.plist"), "rb") as file, \
                open(os.path.join(WORLD, "bootstrap.plist"), "rb") as given:
            self.assertEqual(file.read(), given.read())
        banner = subprocess.run([self.program, "--version"], capture_output=True, text=True)
        self.assertEqual((banner.returncode, banner.stdout), (0, "Tessaryn macOS bootstrapper\n"))
        with open(os.path.join(self.contents, "..", "..", "..", "..", "usr", "share", "applications", ENTRY)) as file:
            self.assertIn('Exec="/%s/MacOS/QuorvelBootstrap"' % BUNDLE, file.read().splitlines())

        fields = {name: subprocess.run(["dpkg-deb", "-f", package(".deb"), name], check=True, capture_output=True,
                                       text=True).stdout for name in ("Section", "Depends", "Recommends")}
        self.assertEqual(fields["Section"], "games\n")
        self.assertIn("libsdl2-2.0-0", fields["Depends"])
        self.assertIn("libproxy1v5", fields["Depends"])
        self.assertIn("zenity", fields["Recommends"])
        self.assertIn("libproxy1-plugin-webkit", fields["Recommends"])
        if not shutil.which("lintian"):
            self.skipTest("lintian is not installed")
        # A package under /opt is add-on software by design, which lintian reports as an error of its own.
        report = subprocess.run(["lintian", package(".deb")], capture_output=True, text=True)
        self.assertEqual([line for line in report.stdout.splitlines() if line[:3] in ("E: ", "W: ")
                          and " dir-or-file-in-opt " not in line], [])

    def test_the_notices_name_the_package_of_every_library_the_executable_links(self):
        linked = linked_packages(self.program)
        self.assertEqual(linked["libSDL2-2.0.so.0"], "libsdl2-2.0-0")
        self.assertEqual(linked["libc.so.6"], "libc6")
        with open(os.path.join(self.contents, "..", "..", "..", "..", "usr", "share", "doc",
                               "tessaryn-bootstrap", "copyright")) as file:
            copyright_file = file.read()
        with open(self.program, "rb") as file:
            carried = file.read().decode("latin-1")
        for notices in (copyright_file, carried):
            self.assertEqual({library: package for library, package in linked.items()
                              if package not in RUNTIME_PACKAGES and "(Debian package %s " % package not in notices},
                             {})

    def test_the_archive_works_unpacked_anywhere_and_registers_itself_in_the_users_menu(self):
        with tempfile.TemporaryDirectory() as folder:
            games = os.path.join(folder, "Games $HOME 100%")
            with tarfile.open(package(".tar.gz")) as tar:
                self.assertEqual({name.split("/")[0] for name in tar.getnames()}, {"TessarynBootstrap.app"})
                tar.extractall(games)
            contents = os.path.join(games, "TessarynBootstrap.app", "Contents")
            banner = subprocess.run([os.path.join(contents, "MacOS", "QuorvelBootstrap"), "--version"],
                                    capture_output=True, text=True)
            self.assertEqual((banner.returncode, banner.stdout), (0, "Tessaryn macOS bootstrapper\n"))

            home = os.path.join(folder, "home")
            os.makedirs(home)
            user = dict(os.environ, HOME=home)
            user.pop("XDG_DATA_HOME", None)
            entry = os.path.join(home, ".local", "share", "applications", ENTRY)

            def register(*arguments):
                done = subprocess.run([os.path.join(contents, "MacOS", "register"), *arguments], env=user,
                                      capture_output=True, text=True)
                return done.returncode, done.stderr

            def entry_lines():
                with open(entry) as file:
                    return file.read().splitlines()

            self.assertEqual(register(), (0, ""))
            # One quoted argument: $ escaped for the quoting, then its backslash for the string; % doubled.
            self.assertIn('Exec="%s/Games \\\\$HOME 100%%%%/TessarynBootstrap.app/Contents/MacOS/QuorvelBootstrap"'
                          % folder, entry_lines())
            self.assertEqual(os.listdir(os.path.dirname(entry)), [ENTRY])

            # Its own entry it replaces (the bundle moved) and removes; one it did not write it leaves as it was.
            os.rename(games, os.path.join(folder, "Moved"))
            contents = os.path.join(folder, "Moved", "TessarynBootstrap.app", "Contents")
            self.assertEqual(register(), (0, ""))
            self.assertIn("Icon=%s/Resources/com.brevant.tessaryn.bootstrap.png" % contents, entry_lines())
            self.assertEqual(register("--remove"), (0, ""))
            self.assertFalse(os.path.exists(entry))
            with open(entry, "w") as file:
                file.write("[Desktop Entry]\nName=Someone else's\n")
            for arguments in ((), ("--remove",)):
                self.assertEqual(register(*arguments),
                                 (1, f"register: {entry} was not written by this step; leaving it\n"))
                with open(entry) as file:
                    self.assertEqual(file.read(), "[Desktop Entry]\nName=Someone else's\n")
            os.remove(entry)
            os.chmod(os.path.dirname(entry), 0o777)
            self.assertEqual(register(), (1, f"register: {os.path.dirname(entry)} is not a folder of this user's "
                                             "alone\n"))
            self.assertEqual(os.listdir(os.path.dirname(entry)), [])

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
