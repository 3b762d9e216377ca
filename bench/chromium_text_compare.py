#!/usr/bin/env python3
"""Sets the same text in the engine and in headless Chromium and compares the lines.

The same strings in the same font files (the embedded Arimo and Cinzel, through @font-face), sizes,
letter-spacing and line heights, at dp ratios 1, 1.5 and 2 (Chromium's device scale factor). Prints, per
ratio, the mean and largest difference of single-line widths, whether paragraphs break into the same lines,
and the difference of each face's baselines, in device pixels. Not run by ctest: it needs Debian's
`chromium`. Exits 1 when a figure misses its target (widths within 1 % on average and 2.5 % at most, the
same line breaks, baselines within 1 px). With --smoke it sets the engine's side alone and checks that every
case was set, without Chromium (a test of the test build runs it so).

    bench/chromium_text_compare.py BUILD_FOLDER [--chromium PATH] [--verbose] [--smoke]
"""
import argparse
import html
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
RATIOS = (1, 1.5, 2)

# (id, family, size dp, letter-spacing dp, text): each set on one line.
LINES = [
    ("select", "Arimo", 13, 0,
     "Select Install to download the game. The installer will guide you through installation."),
    ("wave", "Arimo", 13, 0, "Wave AVAT Ty To Yo"),
    ("estimate", "Arimo", 11, 0,
     "Download: about 1.9 GB. Allow around 4.1 GB free to install, and 2.0 GB free for future updates "
     "(estimated)."),
    ("summary", "Arimo", 12, 0,
     "The ember roads open again: new quests, a rebalanced forge and the return of the night market."),
    ("copy", "Arimo", 14, 0, "Preparing your adventure. Checking for the latest launcher files."),
    ("server", "Arimo", 9, 0.5, "SERVER ONLINE"),
    ("date", "Arimo", 10, 0, "2026-12-21 \u00b7 The Quorvel team \u00b7 12 comments"),
    ("edition", "Arimo", 9, 1, "MACOS EDITION 1.0.4"),
    ("brand", "Cinzel", 12, 2, "TESSARYN"),
    ("play", "Cinzel", 18, 2, "PLAY"),
    ("heading", "Cinzel", 22, 0, "Begin your adventure"),
    ("title", "Cinzel", 15, 0, "Patch notes for the Emberhold season, part 1"),
    ("toggle", "Cinzel", 11, 1, "VIEW ON WEBSITE"),
    ("status", "Cinzel", 18, 0, "Ready to install"),
]

# (id, family, size dp, line-height, width dp, text): set in lines of at most the width.
PARAGRAPHS = [
    ("p-estimate", "Arimo", 11, "1.3", 528,
     "Download: about 1.9 GB. Allow around 4.1 GB free to install, and 2.0 GB free for future updates "
     "(estimated)."),
    ("p-detail", "Arimo", 13, "1.3", 528,
     "Select Install to download the game. The installer will guide you through installation. Keep this "
     "window open until the download has finished; you can pause it at any time."),
    ("p-article", "Arimo", 13, "1.45", 420,
     "The ember roads open again after a long winter. Caravans leave Emberhold at dawn, the forge has been "
     "rebalanced for every class, and the night market returns to the old harbour with wares from across "
     "the sea. Read the full notes for the details of each change."),
    ("p-summary", "Arimo", 12, "1.35", 300,
     "The ember roads open again: new quests, a rebalanced forge and the return of the night market."),
    ("p-cinzel", "Cinzel", 15, "1.15", 260,
     "Patch notes for the Emberhold season and the return of the night market"),
]

# (id, family, size dp, line-height): the baseline of one line.
BASELINES = [
    (f"b-{family.lower()}-{size}-{index}", family, size, height)
    for family in ("Arimo", "Cinzel")
    for size in (11, 13, 18, 22)
    for index, height in enumerate(("normal", "1.3", "35dp"))
]


def css_length(value, unit):
    """A line height as written in the tables ("normal", "1.3", "35dp"), in dp for the engine or px for Chromium."""
    return value[:-2] + unit if value.endswith("dp") else value


def declarations(family, size, spacing, height, width, unit):
    parts = [f"font-family: {family}", f"font-size: {size}{unit}", f"letter-spacing: {spacing}{unit}",
             f"line-height: {css_length(height, unit)}"]
    parts.append(f"width: {width}{unit}" if width else "white-space: nowrap")
    return "; ".join(parts)


def cases():
    for id_, family, size, spacing, text in LINES:
        yield id_, family, size, spacing, "normal", None, text
    for id_, family, size, height, width, text in PARAGRAPHS:
        yield id_, family, size, 0, height, width, text
    for id_, family, size, height in BASELINES:
        yield id_, family, size, 0, height, None, "Hxg Tessaryn"


def engine_lines(build, ratio):
    body = "".join(f'<div id="{id_}">{html.escape(text)}</div>' for id_, *_, text in cases())
    rcss = "body { margin: 0; }\n" + "".join(
        f"#{id_} {{ display: block; {declarations(family, size, spacing, height, width, 'dp')}; }}\n"
        for id_, family, size, spacing, height, width, _ in cases())
    with tempfile.TemporaryDirectory() as folder:
        body_file = pathlib.Path(folder, "body.rml")
        rcss_file = pathlib.Path(folder, "style.rcss")
        body_file.write_text(body, encoding="utf-8")
        rcss_file.write_text(rcss, encoding="utf-8")
        output = subprocess.run([str(build / "bench" / "text_layout_probe"), str(ratio), "1600", str(body_file),
                                 str(rcss_file)], check=True, capture_output=True, text=True).stdout
    return json.loads(output)


MEASURE = """
document.fonts.ready.then(() => {
  const out = {};
  for (const div of document.querySelectorAll('div[id]')) {
    const top = div.getBoundingClientRect().top;
    const probe = div.querySelector('.probe');
    const baseline = probe.getBoundingClientRect().bottom - top;
    const text = div.lastChild;
    const lines = [];
    let firstTop = null;
    for (let i = 0; i < text.length; ++i) {
      const range = document.createRange();
      range.setStart(text, i);
      range.setEnd(text, i + 1);
      const rects = range.getClientRects();
      if (rects.length === 0) continue;
      const rect = rects[rects.length - 1];
      if (firstTop === null) firstTop = rect.top;
      let line = lines[lines.length - 1];
      if (!line || Math.abs(rect.top - line.top) > 1) {
        line = {top: rect.top, text: '', left: rect.left, right: rect.left};
        lines.push(line);
      }
      line.text += text.data[i];
      if (text.data[i] !== ' ') line.right = rect.right;
    }
    out[div.id] = lines.map(l => ({text: l.text, width: l.right - l.left,
                                   baseline: baseline + (l.top - firstTop)}));
  }
  const pre = document.createElement('pre');
  pre.id = 'measured';
  pre.textContent = JSON.stringify(out);
  document.body.appendChild(pre);
});
"""


def chromium_lines(chromium, ratio):
    fonts = "".join(f"@font-face {{ font-family: {name}; src: url('{(ROOT / 'ui/assets' / (name + '.ttf')).as_uri()}'); }}\n"
                    for name in ("Arimo", "Cinzel"))
    style = fonts + "body { margin: 0; }\n" + "".join(
        f"#{id_} {{ {declarations(family, size, spacing, height, width, 'px')}; }}\n"
        for id_, family, size, spacing, height, width, _ in cases())
    body = "".join(f'<div id="{id_}"><span class="probe" style="display: inline-block; width: 0; height: 0">'
                   f"</span>{html.escape(text)}</div>" for id_, *_, text in cases())
    page = f"<!DOCTYPE html><html><head><meta charset='utf-8'><style>{style}</style></head><body>{body}" \
           f"<script>{MEASURE}</script></body></html>"
    with tempfile.TemporaryDirectory() as folder:
        page_file = pathlib.Path(folder, "page.html")
        page_file.write_text(page, encoding="utf-8")
        command = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                   f"--user-data-dir={folder}/profile", f"--force-device-scale-factor={ratio}",
                   "--window-size=1600,4000", "--virtual-time-budget=5000", "--dump-dom", page_file.as_uri()]
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")
        dom = subprocess.run(command, check=True, capture_output=True, text=True, timeout=120).stdout
    found = re.search(r'<pre id="measured">(.*?)</pre>', dom, re.S)
    if not found:
        sys.exit("Chromium gave no measurements.")
    measured = json.loads(html.unescape(found.group(1)))
    # Chromium measures in CSS pixels; the engine in device pixels.
    for lines in measured.values():
        for line in lines:
            line["width"] *= ratio
            line["baseline"] *= ratio
    return measured


def smoke(build):
    for ratio in RATIOS:
        ours = engine_lines(build, ratio)
        missing = [id_ for id_, *_ in cases() if not ours.get(id_)]
        if missing:
            print(f"ratio {ratio}: the engine set no lines for {', '.join(missing)}")
            return False
        print(f"ratio {ratio}: every case set, {sum(len(lines) for lines in ours.values())} lines")
    return True


def compare(build, chromium, verbose):
    met = True
    for ratio in RATIOS:
        ours, theirs = engine_lines(build, ratio), chromium_lines(chromium, ratio)
        differences = []
        for id_, *_ in LINES:
            mine, browser = ours[id_][0]["width"], theirs[id_][0]["width"]
            differences.append(100 * (mine - browser) / browser)
            if verbose:
                print(f"  {ratio} {id_}: {mine:.2f} vs {browser:.2f} ({differences[-1]:+.2f} %)")
        mean = sum(abs(d) for d in differences) / len(differences)
        largest = max(differences, key=abs)
        breaks = []
        for id_, *_ in PARAGRAPHS:
            mine = [line["text"].strip() for line in ours[id_]]
            browser = [line["text"].strip() for line in theirs[id_]]
            if mine != browser:
                breaks.append(id_)
                if verbose:
                    print(f"  {ratio} {id_}: {mine} vs {browser}")
        print(f"ratio {ratio}: line widths {mean:.2f} % apart on average (target <= 1 %), at most "
              f"{largest:+.2f} % (target <= 2.5 %); paragraphs breaking otherwise: {', '.join(breaks) or 'none'}")
        met = met and mean <= 1 and abs(largest) <= 2.5 and not breaks
        for family in ("Arimo", "Cinzel"):
            offsets = []
            for id_, face, size, height in BASELINES:
                if face != family:
                    continue
                for mine, browser in zip(ours[id_], theirs[id_]):
                    offsets.append(mine["baseline"] - browser["baseline"])
                    if verbose:
                        print(f"  {ratio} {id_}: baseline {mine['baseline']:.2f} vs {browser['baseline']:.2f}")
            print(f"  {family} baselines: {min(offsets):+.2f} to {max(offsets):+.2f} px from Chromium's "
                  f"(target within 1 px)")
            met = met and max(abs(o) for o in offsets) <= 1
    return met


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", type=pathlib.Path, help="build folder holding bench/text_layout_probe")
    parser.add_argument("--chromium", default="/usr/bin/chromium")
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("--smoke", action="store_true", help="the engine's side only, without Chromium")
    arguments = parser.parse_args()
    if arguments.smoke:
        return 0 if smoke(arguments.build.resolve()) else 1
    return 0 if compare(arguments.build.resolve(), arguments.chromium, arguments.verbose) else 1


if __name__ == "__main__":
    sys.exit(main())
