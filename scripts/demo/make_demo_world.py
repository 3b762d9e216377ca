#!/usr/bin/env python3
"""Makes the demo world's files in one folder: a certificate authority and the servers' certificate
(openssl), the website's news feed with its pictures, two installer packages (one that installs the demo
launcher, one that fails) and the bootstrap.plist of each, written by scripts/make-bootstrap-plist with the
package's true digest and size. demo_server.py serves the folder; scripts/run and the end-to-end tests use it.

    make_demo_world.py --folder WORLD --launcher PROGRAM [--website-host H] [--installer-host H]

The packages are what the bootstrapper runs on Linux: the installer program itself, here a shell script
whose payload, a gzip-compressed tar archive of Tessaryn.app, follows its last line."""
import argparse
import gzip
import io
import json
import math
import os
import plistlib
import shutil
import subprocess
import sys
import tarfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from png_file import write_png  # noqa: E402

SCRIPTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

INSTALLER_HEAD = """#!/bin/sh
# The Tessaryn demo installer: unpacks the demo launcher bundle into the user's Applications folder and
# registers its desktop entry, as the game's installer would.
set -eu
applications="$HOME/Applications"
entries="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
echo "Tessaryn demo installer: installing the launcher into $applications"
sleep 2
@FAILURE@
mkdir -p "$applications" "$entries"
payload=$(awk '/^__PAYLOAD__$/ { print NR + 1; exit }' "$0")
tail -n "+$payload" "$0" | tar -xzf - -C "$applications"
cat > "$entries/com.brevant.tessaryn.launcher.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Tessaryn Launcher
Exec="$applications/Tessaryn.app/Contents/MacOS/QuorvelLauncher"
Terminal=false
Categories=Game;
ENTRY
echo "Tessaryn demo installer: done"
exit 0
__PAYLOAD__
"""
FAILURE = 'echo "Tessaryn demo installer: the installation failed" >&2\nexit 1'

ARTICLES = [
    ("The Ember Reaches open", "A new region of ash and gold waits past the northern pass.",
     "<p>The <b>Ember Reaches</b> open to every adventurer this week.</p><p>Bring water.</p>", (0xD6, 0x40, 0x1A)),
    ("Patch 1.4: the forge reworked", "Crafting is faster, and the forge remembers your last recipe.",
     "<p>Patch 1.4 reworks the forge:</p><ul><li>faster crafting</li><li>saved recipes</li></ul>", (0xE3, 0xAD, 0x52)),
    ("Winter festival in Quorvel", "Lanterns, songs and a frozen lake to race across.",
     "<p>The winter festival returns to Quorvel with lantern races on the frozen lake.</p>", (0x5A, 0x8F, 0xC8)),
    ("Server maintenance on Tuesday", "Two hours of maintenance, from 06:00 to 08:00 UTC.",
     "<p>The realm is closed on Tuesday from 06:00 to 08:00 UTC for maintenance.</p>", (0x8A, 0x6A, 0x3E)),
]


def run(*command, cwd):
    subprocess.run(command, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_authority(folder, hosts):
    """A certificate authority and a server certificate for the website and installer hosts (and localhost)."""
    os.makedirs(folder, exist_ok=True)
    key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run("openssl", "req", "-x509", *key, "-keyout", "ca.key", "-out", "ca.pem", "-days", "7",
        "-subj", "/CN=Tessaryn demo world authority", "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
    run("openssl", "req", *key, "-keyout", "server.key", "-out", "server.csr", "-subj", f"/CN={hosts[0]}",
        cwd=folder)
    names = ",".join([f"DNS:{host}" for host in hosts] + ["DNS:localhost", "IP:127.0.0.1"])
    with open(os.path.join(folder, "server.ext"), "w") as file:
        file.write(f"subjectAltName={names}\nbasicConstraints=CA:FALSE\n"
                   "keyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n")
    run("openssl", "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-set_serial", "2",
        "-days", "7", "-extfile", "server.ext", "-out", "server.pem", cwd=folder)


def paint_picture(path, colour, seed):
    """A 128 by 128 ridge under a glowing sky in the article's colour."""
    size = 128
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            ridge = 0.62 + 0.12 * math.sin(x / 17.0 + seed) + 0.05 * math.sin(x / 5.0 + seed * 3)
            if y / size > ridge:
                row += bytes((0x15, 0x0D, 0x0A))
            else:
                glow = max(0.0, 1.0 - math.hypot(x - 90 + seed * 9, y - 50) / 90.0)
                row += bytes(int(0x15 + (c - 0x15) * (0.35 + 0.65 * glow)) for c in colour)
        rows.append(row)
    write_png(path, size, size, rows)


def make_site(folder):
    pictures = os.path.join(folder, "pictures")
    os.makedirs(pictures, exist_ok=True)
    articles = []
    for number, (title, excerpt, content, colour) in enumerate(ARTICLES, start=1):
        paint_picture(os.path.join(pictures, f"demo-{number}.png"), colour, number)
        articles.append({"newsID": number, "newsTitle": title, "newsExcerpt": excerpt,
                         "newsDate": f"2026-12-{22 - number:02d}", "newsAuthor": "The Tessaryn team",
                         "newsContent": content, "CommentCount": number * 7, "newsImg": f"uploads/demo-{number}.png"})
    with open(os.path.join(folder, "news.json"), "w") as file:
        json.dump({"schema_version": 1, "articles": articles}, file, indent=1)


def launcher_bundle(launcher):
    """Tessaryn.app as a gzip-compressed tar archive, and the bytes it takes once unpacked."""
    info = plistlib.dumps({"CFBundleIdentifier": "com.brevant.tessaryn.launcher",
                           "CFBundleExecutable": "QuorvelLauncher", "CFBundleName": "Tessaryn"})
    files = [("Tessaryn.app/Contents/Info.plist", info, 0o644),
             ("Tessaryn.app/Contents/Resources/sq.version", b"demo\n", 0o644)]
    with open(launcher, "rb") as file:
        files.append(("Tessaryn.app/Contents/MacOS/QuorvelLauncher", file.read(), 0o755))
    archive = io.BytesIO()
    # No time stamps, so the same launcher always makes the same package and digest.
    with gzip.GzipFile(fileobj=archive, mode="wb", mtime=0) as packed, \
            tarfile.open(fileobj=packed, mode="w") as tar:
        for name, data, mode in files:
            entry = tarfile.TarInfo(name)
            entry.size, entry.mode = len(data), mode
            tar.addfile(entry, io.BytesIO(data))
    return archive.getvalue(), sum(len(data) for _, data, _ in files)


def main():
    parser = argparse.ArgumentParser(description="Makes the demo world's files.")
    parser.add_argument("--folder", required=True)
    parser.add_argument("--launcher", required=True, help="the demo launcher program (demo_launcher)")
    parser.add_argument("--website-host", default="tessaryn.example")
    parser.add_argument("--installer-host", default="downloads.tessaryn.example")
    options = parser.parse_args()

    shutil.rmtree(options.folder, ignore_errors=True)
    make_authority(os.path.join(options.folder, "authority"), [options.website_host, options.installer_host])
    make_site(os.path.join(options.folder, "site"))
    payload, installed_bytes = launcher_bundle(options.launcher)
    downloads = os.path.join(options.folder, "downloads")
    os.makedirs(downloads)
    for name, failure, plist in (("Tessaryn-demo.pkg", "", "bootstrap.plist"),
                                 ("Tessaryn-demo-failing.pkg", FAILURE, "bootstrap-failing-installer.plist")):
        package = os.path.join(downloads, name)
        with open(package, "wb") as file:
            file.write(INSTALLER_HEAD.replace("@FAILURE@", failure).encode() + payload)
        subprocess.run([os.path.join(SCRIPTS, "make-bootstrap-plist"), "--installer", package,
                        "--url", f"https://{options.installer_host}/{name}",
                        "--installed-bytes", str(installed_bytes), "--output", os.path.join(options.folder, plist)],
                       check=True)


if __name__ == "__main__":
    main()
