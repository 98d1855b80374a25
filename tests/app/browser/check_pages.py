#!/usr/bin/env python3
"""The pages of `tolvan report` in a real browser (headless Chromium).

For every example, and for one page comparing them all, the page is built
with the built `tolvan` and opened headless:
  - it fetches nothing and runs no script (no <script>, no external URL);
  - the browser logs no console error while loading it;
  - its screenshot (PNG) is not blank;
  - each layer band of the cross-section is drawn with a height proportional
    to its thickness, within a pixel, at the scale the drawing states. The
    heights are read from the rendered DOM: a copy of the page (the test's
    own, never the page itself) gets a small inline script that writes each
    band's rendered height into the DOM, which --dump-dom then prints.
The flexible-overlay page is also printed to PDF.

usage: check_pages.py TOLVAN CHROMIUM EXAMPLES OUT_DIR
"""
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

failures = []


def fail(what):
    failures.append(what)
    print("FAIL: " + what, file=sys.stderr)


def chromium(browser, args, timeout=120):
    profile = tempfile.mkdtemp(prefix="tolvan-chromium-")
    try:
        cmd = [browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
               "--no-first-run", "--disable-extensions", "--user-data-dir=" + profile] + args
        return subprocess.run(cmd, capture_output=True, text=True, timeout=timeout)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def png_pixels(path):
    """(width, height, rows of RGB(A) bytes) of an 8-bit PNG, unfiltered."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG")
    i, idat = 8, b""
    while i < len(data):
        n, kind = struct.unpack(">I4s", data[i:i + 8])
        chunk = data[i + 8:i + 8 + n]
        if kind == b"IHDR":
            w, h, depth, colour = struct.unpack(">IIBB", chunk[:10])
        elif kind == b"IDAT":
            idat += chunk
        i += 12 + n
    if depth != 8 or colour not in (2, 6):
        raise ValueError(path + ": an 8-bit RGB or RGBA PNG was expected")
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = w * bpp
    low = int.from_bytes(b"\x7f" * stride, "big")
    high = int.from_bytes(b"\x80" * stride, "big")
    rows, prev, at = [], bytes(stride), 0
    for _ in range(h):
        f = raw[at]
        line = raw[at + 1:at + 1 + stride]
        at += 1 + stride
        if f == 2:
            # Bytewise sums of the whole row at once, without carries between bytes.
            x, y = int.from_bytes(line, "big"), int.from_bytes(prev, "big")
            line = (((x & low) + (y & low)) ^ ((x ^ y) & high)).to_bytes(stride, "big")
        elif f != 0:
            line = bytearray(line)
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                if f == 1:
                    line[i] = (line[i] + a) & 255
                elif f == 3:
                    line[i] = (line[i] + ((a + prev[i]) >> 1)) & 255
                else:
                    b = prev[i]
                    c = prev[i - bpp] if i >= bpp else 0
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            line = bytes(line)
        rows.append(line)
        prev = line
    return w, h, bpp, rows


def ink_fraction(path):
    """The share of pixels that are not white (a blank page has none)."""
    w, h, bpp, rows = png_pixels(path)
    dark = bytes(1 if v < 245 else 0 for v in range(256))
    ink = 0
    for r in rows:
        t = r.translate(dark)
        # A pixel is ink when any of its red, green and blue is.
        ink += bin(int.from_bytes(t[0::bpp], "big") | int.from_bytes(t[1::bpp], "big") |
                   int.from_bytes(t[2::bpp], "big")).count("1")
    return ink / float(w * h)


MEASURE = """<script>
(function () {
  var out = [];
  document.querySelectorAll('svg.cross-section').forEach(function (svg, k) {
    var view = svg.viewBox.baseVal, box = svg.getBoundingClientRect();
    svg.querySelectorAll('rect.band').forEach(function (r) {
      out.push({drawing: k, kind: r.getAttribute('data-kind'),
                thickness: parseFloat(r.getAttribute('data-thickness')),
                height: r.getBoundingClientRect().height,
                stated: parseFloat(svg.getAttribute('data-px-per-inch')) * box.width / view.width});
    });
  });
  var pre = document.createElement('pre');
  pre.id = 'band-heights';
  pre.textContent = JSON.stringify(out);
  document.body.appendChild(pre);
})();
</script>"""


def check_page(browser, page, out_dir, expect_bands):
    name = os.path.basename(page)
    html = open(page, encoding="utf-8").read()
    # Self-contained: no script, nothing from elsewhere.
    if re.search(r"<script", html, re.I):
        fail(name + ": holds a script")
    outside = [u for u in re.findall(r"(?:https?:|//)[^\s\"'<>)]*", html) if "www.w3.org/2000/svg" not in u]
    if outside:
        fail(name + ": refers to " + outside[0])
    if re.search(r"@import|url\((?!#)", html):
        fail(name + ": CSS fetches something")

    url = "file://" + os.path.abspath(page)
    shot = os.path.join(out_dir, name.replace(".html", ".png"))
    r = chromium(browser, ["--enable-logging=stderr", "--v=0", "--window-size=900,3200",
                           "--screenshot=" + shot, url])
    console = [l for l in r.stderr.splitlines() if "CONSOLE" in l or "Uncaught" in l]
    if console:
        fail(name + ": console: " + console[0])
    if r.returncode != 0 or not os.path.exists(shot):
        fail(name + ": no screenshot (" + r.stderr[-300:] + ")")
        return
    ink = ink_fraction(shot)
    print("%s: screenshot %s, %.1f %% of it not white" % (name, shot, 100 * ink))
    if ink < 0.005:
        fail(name + ": the screenshot is blank (%.3f %% ink)" % (100 * ink))

    # The bands' rendered heights, from a copy with the measuring script.
    copy = os.path.join(out_dir, "measure-" + name)
    with open(copy, "w", encoding="utf-8") as f:
        f.write(html.replace("</body>", MEASURE + "</body>"))
    r = chromium(browser, ["--window-size=900,3200", "--dump-dom", "file://" + os.path.abspath(copy)])
    m = re.search(r'<pre id="band-heights">(.*?)</pre>', r.stdout, re.S)
    if not m:
        fail(name + ": the measured heights are not in the dumped DOM")
        return
    bands = json.loads(m.group(1).replace("&quot;", '"').replace("&amp;", "&"))
    if len(bands) != expect_bands:
        fail("%s: %d bands drawn, %d expected" % (name, len(bands), expect_bands))
    for k in sorted(set(b["drawing"] for b in bands)):
        drawn = [b for b in bands if b["drawing"] == k]
        total_t = sum(max(0.0, b["thickness"]) for b in drawn)
        total_h = sum(b["height"] for b in drawn)
        if total_t <= 0:
            continue
        per_inch = total_h / total_t
        if abs(per_inch - drawn[0]["stated"]) > 0.01 * drawn[0]["stated"]:
            fail("%s: drawn at %.3f px per inch, the drawing states %.3f" % (name, per_inch, drawn[0]["stated"]))
        for b in drawn:
            want = max(0.0, b["thickness"]) * per_inch
            if abs(b["height"] - want) > 1.0:
                fail("%s: %s band of %g in. is %.2f px high, %.2f px expected" %
                     (name, b["kind"], b["thickness"], b["height"], want))
        print("%s: drawing %d, %d bands at %.3f px per inch, heights %s" %
              (name, k, len(drawn), per_inch, ", ".join("%.2f" % b["height"] for b in drawn)))


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 1
    tolvan, browser, examples, out_dir = sys.argv[1:]
    os.makedirs(out_dir, exist_ok=True)
    inputs, bands = [], {}
    for d in sorted(os.listdir(examples)):
        listing = os.path.join(examples, d, "TOLVAN1N.DAT")
        if not os.path.isfile(listing):
            continue
        inp = os.path.join(examples, d, open(listing).read().split()[0])
        inputs.append((d, inp))
    if not inputs:
        fail("no examples under " + examples)
    total_bands = 0
    for d, inp in inputs:
        page = os.path.join(out_dir, d + ".html")
        r = subprocess.run([tolvan, "report", inp, "-o", page], capture_output=True, text=True)
        if r.returncode != 0:
            fail("%s: tolvan report exits %d: %s" % (d, r.returncode, r.stderr))
            continue
        # One band per layer, slab and subbase, and overlay: what the page says it drew.
        n = len(re.findall(r'<rect class="band"', open(page, encoding="utf-8").read()))
        if d != "analysis" and n == 0:
            fail(d + ": no bands on the page")
        total_bands += n
        check_page(browser, page, out_dir, n)
    everything = os.path.join(out_dir, "comparison.html")
    r = subprocess.run([tolvan, "report"] + [i for _, i in inputs] + ["-o", everything],
                       capture_output=True, text=True)
    if r.returncode != 0:
        fail("the comparison page: tolvan report exits %d: %s" % (r.returncode, r.stderr))
    else:
        check_page(browser, everything, out_dir, total_bands)

    # Printed on paper.
    flex = os.path.join(out_dir, "flexible-overlay.html")
    if os.path.exists(flex):
        pdf = os.path.join(out_dir, "flexible-overlay.pdf")
        chromium(browser, ["--no-pdf-header-footer", "--print-to-pdf=" + pdf, "file://" + os.path.abspath(flex)])
        data = open(pdf, "rb").read() if os.path.exists(pdf) else b""
        pages = len(re.findall(rb"/Type\s*/Page[^s]", data))
        print("flexible-overlay.html: printed to %d PDF pages" % pages)
        if not data.startswith(b"%PDF") or pages < 1:
            fail("flexible-overlay.html does not print")

    if failures:
        print("%d failures" % len(failures), file=sys.stderr)
        return 1
    print("all pages fine")
    return 0


if __name__ == "__main__":
    sys.exit(main())
