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
  - no text on it overlaps other text: the bounding box of every SVG text
    and of every line of HTML text, from the same rendered DOM;
  - printed to PDF, on A4 and on Letter paper (checked by the PDF's page
    size), each problem takes one page and the comparison one more
    (`tolvan report --pdf --paper` and the browser's own printing of the page
    with each paper size), in customary units and in SI, and so does the
    longest problem (five layers, 24 seasons, two overlays); on each printed
    page no word's box (pdftotext -bbox, poppler-utils) overlaps another's or
    the side margins, each problem's page holds every input value `tolvan
    convert` writes for it, every page names the program's version and the
    units and each problem's page its file's SHA-256, and each page is kept
    as a PNG (pdftoppm) for looking at; --appendix adds TOLVAN1A's report
    after the page, a sheet for each of its pages;
On a five-layer problem with two bound asphalt layers, a treated base, a
    with each paper size);
The same for each design example whose ESAL0 settles on axle groups (the
table of groups on its page). On a five-layer problem with two bound asphalt layers, a treated base, a
granular base and a soil layer (FIVE.DAT beside this script), each band is
drawn in its material's fill as the browser renders it, the materials'
fills differ, the legend shows each with the same fill, and the fills stay
apart in a simulated deuteranopia view (a colour matrix; a screenshot of
that view is kept for looking at).

usage: check_pages.py TOLVAN CHROMIUM EXAMPLES OUT_DIR
"""
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import tomllib
import zlib

failures = []


def fail(what):
    failures.append(what)
    print("FAIL: " + what, file=sys.stderr)


def chromium(browser, args, timeout=120):
    profile = tempfile.mkdtemp(prefix="tolvan-chromium-")
    try:
        cmd = [browser, "--headless", "--disable-gpu", "--disable-quic", "--hide-scrollbars", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--disable-extensions", "--user-data-dir=" + profile]
        # The browser's sandbox does not start as root.
        if os.geteuid() == 0:
            cmd.append("--no-sandbox")
        cmd += args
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
  var texts = [];
  function box(r, t) {
    if (r.width > 0 && r.height > 0) texts.push({x: r.left, y: r.top, w: r.width, h: r.height, t: t.slice(0, 50)});
  }
  document.querySelectorAll('svg text').forEach(function (e) {
    if (e.textContent.trim()) box(e.getBoundingClientRect(), e.textContent);
  });
  var walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (var n = walk.nextNode(); n; n = walk.nextNode()) {
    // A closed <details> shows its summary only.
    if (!n.textContent.trim() || n.parentElement.closest('svg, style, title, details:not([open]) > :not(summary)'))
      continue;
    var range = document.createRange();
    range.selectNodeContents(n);
    Array.prototype.forEach.call(range.getClientRects(), function (r) { box(r, n.textContent.trim()); });
  }
  var materials = [];
  document.querySelectorAll('svg.cross-section rect[data-material]').forEach(function (r) {
    materials.push({kind: r.getAttribute('class') || '', material: r.getAttribute('data-material'),
                    fill: getComputedStyle(r).fill, legend: !!r.closest('g.legend')});
  });
  var pre = document.createElement('pre');
  pre.id = 'band-heights';
  pre.textContent = JSON.stringify({bands: out, texts: texts, materials: materials});
  document.body.appendChild(pre);
})();
</script>"""


def overlaps(texts, slack=1.5):
    """Pairs of text boxes that overlap by more than `slack` px both ways."""
    found = []
    boxes = sorted(texts, key=lambda b: b["y"])
    for i, a in enumerate(boxes):
        for b in boxes[i + 1:]:
            if b["y"] >= a["y"] + a["h"] - slack:
                break
            dx = min(a["x"] + a["w"], b["x"] + b["w"]) - max(a["x"], b["x"])
            dy = min(a["y"] + a["h"], b["y"] + b["h"]) - max(a["y"], b["y"])
            if dx > slack and dy > slack:
                found.append((a["t"], b["t"]))
    return found


def rgb(css):
    return tuple(int(v) for v in re.findall(r"\d+", css)[:3])


# A deuteranope's view of a colour (linear-RGB approximation of the
# dichromat projection), the matrix the screenshot's filter uses too.
DEUTERANOPIA = ((0.367, 0.861, -0.228), (0.280, 0.673, 0.047), (-0.012, 0.043, 0.969))


def deuteranope(c):
    return tuple(max(0.0, min(255.0, sum(m * v for m, v in zip(row, c)))) for row in DEUTERANOPIA)


def distance(a, b):
    return sum((x - y) ** 2 for x, y in zip(a, b)) ** 0.5


def check_page(browser, page, out_dir, expect_bands, want_materials=None):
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
    measured = json.loads(m.group(1).replace("&quot;", '"').replace("&lt;", "<").replace("&gt;", ">")
                          .replace("&amp;", "&"))
    bands = measured["bands"]
    clashes = overlaps(measured["texts"])
    print("%s: %d pieces of text, %d overlapping" % (name, len(measured["texts"]), len(clashes)))
    for a, b in clashes[:10]:
        fail("%s: text overlaps text: %r and %r" % (name, a, b))
    if want_materials is not None:
        check_materials(name, measured["materials"], want_materials)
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


def check_materials(name, drawn, want):
    bands = [m for m in drawn if m["kind"] == "band"]
    got = [m["material"] for m in bands]
    if got != want:
        fail("%s: bands drawn as %s, %s expected" % (name, got, want))
    fill = {}
    for m in bands:
        if fill.setdefault(m["material"], m["fill"]) != m["fill"]:
            fail("%s: %s drawn in two fills, %s and %s" % (name, m["material"], fill[m["material"]], m["fill"]))
    legend = {m["material"]: m["fill"] for m in drawn if m["legend"]}
    for k, f in fill.items():
        if legend.get(k) != f:
            fail("%s: the legend shows %s as %s, the bands as %s" % (name, k, legend.get(k), f))
    keys = sorted(fill)
    for i, a in enumerate(keys):
        for b in keys[i + 1:]:
            seen, dichromat = distance(rgb(fill[a]), rgb(fill[b])), \
                distance(deuteranope(rgb(fill[a])), deuteranope(rgb(fill[b])))
            print("%s: %s against %s: %.0f apart, %.0f for a deuteranope" % (name, a, b, seen, dichromat))
            if dichromat < 40:
                fail("%s: %s and %s are hard to tell apart for a deuteranope (%.0f)" % (name, a, b, dichromat))


MATRIX = " ".join(" ".join(str(v) for v in row) + " 0 0" for row in DEUTERANOPIA) + " 0 0 0 1 0"
FILTER = ('<svg width="0" height="0" style="position:absolute"><filter id="deuteranopia">'
          '<feColorMatrix type="matrix" values="' + MATRIX + '"/></filter></svg>'
          '<style>html { filter: url(#deuteranopia); }</style>')


def deuteranopia_shot(browser, page, out_dir):
    """A screenshot of the page as a deuteranope sees it, for looking at."""
    html = open(page, encoding="utf-8").read()
    copy = os.path.join(out_dir, "deuteranopia-" + os.path.basename(page))
    with open(copy, "w", encoding="utf-8") as f:
        f.write(html.replace("<body>", "<body>" + FILTER, 1))
    shot = copy.replace(".html", ".png")
    chromium(browser, ["--window-size=1100,2000", "--screenshot=" + shot, "file://" + os.path.abspath(copy)])
    print("%s: deuteranopia view %s" % (os.path.basename(page), shot))


def pdf_pages(path):
    data = open(path, "rb").read() if os.path.exists(path) else b""
    if not data.startswith(b"%PDF"):
        return -1
    return len(re.findall(rb"/Type\s*/Page[^s]", data))


# Paper sizes in PDF points: A4 210 x 297 mm, Letter 8.5 x 11 in.
PAPER = {"A4": (595.3, 841.9), "letter": (612.0, 792.0)}


def pdf_paper(path):
    """The paper of a PDF's first page, by its MediaBox, or None."""
    data = open(path, "rb").read() if os.path.exists(path) else b""
    m = re.search(rb"/MediaBox\s*\[\s*([-0-9.]+)\s+([-0-9.]+)\s+([-0-9.]+)\s+([-0-9.]+)", data)
    if not m:
        return None
    w, h = float(m.group(3)) - float(m.group(1)), float(m.group(4)) - float(m.group(2))
    for name, (pw, ph) in PAPER.items():
        if abs(w - pw) < 2 and abs(h - ph) < 2:
            return name
    return "%gx%g" % (w, h)


def pdf_words(path):
    """Each page of a PDF as (width, height, words), a word (x0, y0, x1, y1,
    text) in points from the page's top left, from pdftotext -bbox."""
    r = subprocess.run(["pdftotext", "-bbox", path, "-"], capture_output=True, text=True)
    if r.returncode != 0:
        fail("%s: pdftotext -bbox: %s" % (path, r.stderr))
        return []
    pages = []
    for w, h, body in re.findall(r'<page width="([0-9.]+)" height="([0-9.]+)">(.*?)</page>', r.stdout, re.S):
        words = [(float(a), float(b), float(c), float(d), html_text(t)) for a, b, c, d, t in re.findall(
            r'<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">(.*?)</word>', body)]
        pages.append((float(w), float(h), words))
    return pages


def html_text(t):
    return t.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", '"').replace("&apos;", "'") \
        .replace("&amp;", "&")


def word_clashes(words, slack=0.5):
    """Pairs of words whose boxes overlap by more than `slack` points both ways."""
    found = []
    boxes = sorted(words, key=lambda w: w[1])
    for i, a in enumerate(boxes):
        for b in boxes[i + 1:]:
            if b[1] >= a[3] - slack:
                break
            dx = min(a[2], b[2]) - max(a[0], b[0])
            dy = min(a[3], b[3]) - max(a[1], b[1])
            if dx > slack and dy > slack:
                found.append((a, b))
    return found


# The printed page's side margins, 10 mm, in points.
SIDE_MARGIN = 10 / 25.4 * 72


def check_pdf_words(name, pdf):
    """On every page no word's box overlaps another's, and every word lies
    between the side margins (nothing cut off at the paper's edge)."""
    pages = pdf_words(pdf)
    for k, (width, height, words) in enumerate(pages):
        clashes = word_clashes(words)
        outside = [w for w in words if w[0] < SIDE_MARGIN - 2 or w[2] > width - SIDE_MARGIN + 2]
        print("%s: page %d, %d words, %d overlapping, %d beyond the margins" %
              (name, k + 1, len(words), len(clashes), len(outside)))
        for a, b in clashes[:10]:
            fail("%s: page %d: %r at (%.1f, %.1f) is printed over %r at (%.1f, %.1f)" %
                 (name, k + 1, a[4], a[0], a[1], b[4], b[0], b[1]))
        for w in outside[:10]:
            fail("%s: page %d: %r runs beyond the side margins (x %.1f to %.1f of %.1f)" %
                 (name, k + 1, w[4], w[0], w[2], width))
    return pages


def problem_values(tolvan, inp, units):
    """Every input value of the problem: its texts and numbers, as `tolvan
    convert` writes the problem in TOML in the page's units (codes, written
    as words of the format, left out)."""
    folder = tempfile.mkdtemp(prefix="tolvan-values-")
    out = os.path.join(folder, "values.toml")
    args = [tolvan, "convert", inp, "-o", out, "--units", units]
    r = subprocess.run(args, capture_output=True, text=True)
    if r.returncode != 0:
        fail("%s: tolvan convert: %s" % (inp, r.stderr))
        shutil.rmtree(folder, ignore_errors=True)
        return [], []
    doc = tomllib.loads(open(out, encoding="utf-8").read())
    shutil.rmtree(folder, ignore_errors=True)
    codes = {"units", "pavement", "kind", "remaining_life", "growth", "analysis_code", "pavement_code"}
    texts, numbers = [], []

    def walk(v, key):
        if key in codes:
            return
        if isinstance(v, dict):
            for k, x in v.items():
                walk(x, k)
        elif isinstance(v, list):
            for x in v:
                walk(x, key)
        elif isinstance(v, str):
            if v.strip():
                texts.append((key, " ".join(v.split())))
        elif isinstance(v, (int, float)) and not isinstance(v, bool):
            numbers.append((key, float(v)))
    walk(doc, "")
    return texts, numbers


def check_inputs_printed(name, page_words, texts, numbers):
    """Each text of the problem in the printed page's text and each number
    among its numbers."""
    text = " ".join(w[4] for w in page_words)
    found = set()
    for t in re.findall(r"-?\d+(?:\.\d+)?", text.replace(",", " ")):
        found.add(float(t))
    missing = [(k, t) for k, t in texts if t not in text]
    missing += [(k, v) for k, v in numbers
                if not any(abs(v - f) <= 1e-9 * max(1.0, abs(v)) for f in found)]
    print("%s: %d texts and %d numbers of the inputs, %d not printed" % (name, len(texts), len(numbers),
                                                                          len(missing)))
    for k, v in missing[:10]:
        fail("%s: the input %s = %r is not on the printed page" % (name, k, v))


def shots(name, pdf, out_dir):
    """Each printed page as a PNG (pdftoppm), kept for looking at; none blank."""
    prefix = os.path.join(out_dir, "printed-" + name)
    for old in [f for f in os.listdir(out_dir) if f.startswith("printed-" + name + "-")]:
        os.remove(os.path.join(out_dir, old))
    r = subprocess.run(["pdftoppm", "-r", "60", "-png", pdf, prefix], capture_output=True, text=True)
    if r.returncode != 0:
        fail("%s: pdftoppm: %s" % (name, r.stderr))
        return
    for f in sorted(x for x in os.listdir(out_dir) if x.startswith("printed-" + name + "-")):
        ink = ink_fraction(os.path.join(out_dir, f))
        print("%s: printed page %s, %.1f %% of it not white" % (name, f, 100 * ink))
        if ink < 0.005:
            fail("%s: the printed page %s is blank" % (name, f))


def check_printed(tolvan, browser, inputs, name, out_dir, want, units="customary", extra=()):
    """The page of these inputs printed on A4 and on Letter, `want` pages and
    on that paper: through `tolvan report --pdf --paper`, and by the browser
    from the HTML page with the paper set in its style. On each page of
    `tolvan report`'s PDF no word is printed over another or beyond the
    margins; each problem's page holds every value of its inputs; each page
    is kept as a picture."""
    pdf = os.path.join(out_dir, name + ".pdf")
    values = [problem_values(tolvan, i, units) for i in inputs]
    first = 1 if len(inputs) > 1 else 0  # the comparison's page
    for paper in ("A4", "letter"):
        r = subprocess.run([tolvan, "report", "-q", "--browser", browser, "--pdf", pdf, "--paper", paper, "--units",
                            units, "-o", os.path.join(out_dir, name + "-printed.html")] + list(extra) + inputs,
                           capture_output=True, text=True)
        n, got = pdf_pages(pdf), pdf_paper(pdf)
        print("%s: tolvan report --pdf --paper %s printed %d pages on %s" % (name, paper, n, got))
        if r.returncode not in (0, 2) or n != want or got != paper:
            fail("%s: tolvan report --pdf --paper %s: exit %d, %d pages on %s, %d expected (%s)" %
                 (name, paper, r.returncode, n, got, want, r.stderr))
            continue
        pages = check_pdf_words("%s on %s" % (name, paper), pdf)
        if len(pages) == n and n == first + len(inputs):
            for i, (texts, numbers) in enumerate(values):
                check_inputs_printed("%s on %s, %s" % (name, paper, os.path.basename(inputs[i])),
                                     pages[first + i][2], texts, numbers)
        shots("%s-%s" % (name, paper), pdf, out_dir)
    html = open(os.path.join(out_dir, name + "-printed.html"), encoding="utf-8").read()
    for paper in ("A4", "letter"):
        copy = os.path.join(out_dir, "%s-%s.html" % (name, paper))
        with open(copy, "w", encoding="utf-8") as f:
            f.write(html.replace("</style>", "@page { size: %s portrait; }</style>" % paper, 1))
        out = copy.replace(".html", ".pdf")
        chromium(browser, ["--no-pdf-header-footer", "--print-to-pdf=" + out, "file://" + os.path.abspath(copy)])
        n, got = pdf_pages(out), pdf_paper(out)
        print("%s: printed by the browser on %s: %d pages on %s" % (name, paper, n, got))
        if n != want or got != paper:
            fail("%s: printed on %s paper takes %d pages on %s, %d expected" % (name, paper, n, got, want))
    return pdf


def check_manifest_printed(tolvan, inputs, pdf, name):
    """Every page names the program's version and the units; each problem's
    page the SHA-256 of its input file's bytes (computed here)."""
    version = subprocess.run([tolvan, "--version"], capture_output=True, text=True).stdout.split()[-1]
    pages = pdf_words(pdf)
    first = 1 if len(inputs) > 1 else 0
    for k, (_, _, words) in enumerate(pages):
        text = " ".join(w[4] for w in words)
        if "tolvan " + version not in text or "units" not in text:
            fail("%s: page %d does not name tolvan %s and the units" % (name, k + 1, version))
    for i, inp in enumerate(inputs):
        digest = hashlib.sha256(open(inp, "rb").read()).hexdigest()
        if first + i < len(pages) and digest not in " ".join(w[4] for w in pages[first + i][2]):
            fail("%s: the page of %s does not name its SHA-256 %s" % (name, inp, digest))
        if first and pages and digest not in " ".join(w[4] for w in pages[0][2]):
            fail("%s: the comparison's page does not name the SHA-256 of %s" % (name, inp))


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

    # The comparison in SI: the same drawings (bands, scale, no text on
    # text), every picture and result in mm, MPa and $/m².
    si = os.path.join(out_dir, "comparison-si.html")
    r = subprocess.run([tolvan, "report", "-q", "--units", "si"] + [i for _, i in inputs] + ["-o", si],
                       capture_output=True, text=True)
    if r.returncode != 0:
        fail("the SI page: tolvan report --units si exits %d: %s" % (r.returncode, r.stderr))
    else:
        html = open(si, encoding="utf-8").read()
        for want in ["depth (mm)", "Thicknesses (mm)", "rounded up to 10 mm", "($/m²)", " MPa"]:
            if want not in html:
                fail("the SI page: no %r" % want)
        pictures = "".join(re.findall(r"<svg.*?</svg>", html, re.S))
        for customary in [" in.<", " in.,", "(in.)", " psi", "$/SY"]:
            if customary in pictures:
                fail("the SI page: a picture still says %r" % customary)
        check_page(browser, si, out_dir, total_bands)

    # Two alternatives of one file name, told apart by their folders.
    flex = dict(inputs).get("flexible")
    if flex:
        twins = []
        for folder in ["old", "new"]:
            os.makedirs(os.path.join(out_dir, folder), exist_ok=True)
            twins.append(os.path.join(out_dir, folder, os.path.basename(flex)))
            shutil.copyfile(flex, twins[-1])
        page = os.path.join(out_dir, "same-names.html")
        r = subprocess.run([tolvan, "report", "-q"] + twins + ["-o", page], capture_output=True, text=True)
        if r.returncode != 0:
            fail("same names: tolvan report exits %d: %s" % (r.returncode, r.stderr))
        else:
            html = open(page, encoding="utf-8").read()
            for label in ["old/" + os.path.basename(flex), "new/" + os.path.basename(flex)]:
                if html.count(label) < 4:
                    fail("same names: %s named %d times, not in each heading, table and chart" %
                         (label, html.count(label)))
            check_page(browser, page, out_dir, 2 * len(re.findall(r'<rect class="band"',
                                                               open(os.path.join(out_dir, "flexible.html"),
                                                                    encoding="utf-8").read())))

    # A problem whose ESAL0 comes from a traffic count: the computation on its page.
    if flex:
        toml = os.path.join(out_dir, "count.toml")
        r = subprocess.run([tolvan, "convert", "--force", flex, "-o", toml], capture_output=True, text=True)
        text = open(toml, encoding="utf-8").read() if r.returncode == 0 else ""
        if "esal0 = 500000.0" not in text:
            fail("count: tolvan convert exits %d: %s" % (r.returncode, r.stderr))
        else:
            with open(toml, "w", encoding="utf-8") as f:
                f.write(text.replace("esal0 = 500000.0", "aadt = 8000\ntruck_percent = 15\ntruck_factor = 1.1"))
            page = os.path.join(out_dir, "count.html")
            r = subprocess.run([tolvan, "report", "-q", toml, "-o", page], capture_output=True, text=True)
            if r.returncode != 0:
                fail("count: tolvan report exits %d: %s" % (r.returncode, r.stderr))
            elif "ESAL0 = 8000 x 15/100 x 1.1 x 365" not in open(page, encoding="utf-8").read():
                fail("count: the page does not show ESAL0 worked out from the count")
            else:
                check_page(browser, page, out_dir, len(re.findall(r'<rect class="band"', open(
                    os.path.join(out_dir, "flexible.html"), encoding="utf-8").read())))

    # A rigid problem typed in SI with a 150 mm subbase (5.906 in. in its
    # columns, 150.0124 mm): shown and built as 150 mm, in the page as the
    # browser lays it out, in its table and under the cross-section's band.
    rigid = dict(inputs).get("rigid")
    if rigid:
        toml = os.path.join(out_dir, "rigid-si.toml")
        r = subprocess.run([tolvan, "convert", "--force", "--units", "si", rigid, "-o", toml],
                           capture_output=True, text=True)
        text = open(toml, encoding="utf-8").read() if r.returncode == 0 else ""
        if not re.search(r"(?m)^thsb = 152\.4 ", text):
            fail("typed in SI: tolvan convert exits %d: %s" % (r.returncode, r.stderr))
        else:
            with open(toml, "w", encoding="utf-8") as f:
                f.write(re.sub(r"(?m)^thsb = 152\.4 ", "thsb = 150.0 ", text))
            page = os.path.join(out_dir, "rigid-si.html")
            r = subprocess.run([tolvan, "report", "-q", "--units", "si", toml, "-o", page],
                               capture_output=True, text=True)
            if r.returncode != 0:
                fail("typed in SI: tolvan report exits %d: %s" % (r.returncode, r.stderr))
            else:
                dom = chromium(browser, ["--dump-dom", "file://" + os.path.abspath(page)]).stdout
                row = re.search(r'subbase: GRANULAR</th><td class="material"></td><td class="num">([^<]*)</td>'
                                r'<td class="num suggestion">([^<]*)</td>', dom)
                if not row or row.groups() != ("150.0", "150.0"):
                    fail("typed in SI: the subbase row reads %r, not designed 150.0 and built 150.0" %
                         (row.groups() if row else None,))
                if "subbase: GRANULAR, 150.0 mm" not in dom:
                    fail("typed in SI: the cross-section does not label the subbase 150.0 mm")
                check_page(browser, page, out_dir, len(re.findall(r'<rect class="band"', open(
                    page, encoding="utf-8").read())))

    
    # Printed on paper: one page a problem, one more for the comparison, in
    # customary units and in SI; the longest problem (five layers, 24
    # seasons, two overlays, a section of road) on one page too.
    # Problems whose ESAL0 settles on axle loads: the table of groups on the
    # page, no text on text, and still one printed page a problem.
    groups = "".join('\n[[traffic.axles]]\ntype = "%s"\nload = %s\nper_day = %s\n' % g for g in
                     [("single", 12, 800), ("single", 18, 300), ("tandem", 34, 600), ("tridem", 45, 50)])
    for d, inp in inputs:
        if d == "analysis":
            continue
        toml = os.path.join(out_dir, "axles-%s.toml" % d)
        r = subprocess.run([tolvan, "convert", "--force", inp, "-o", toml], capture_output=True, text=True)
        text = open(toml, encoding="utf-8").read() if r.returncode == 0 else ""
        if "esal0 = 500000.0" not in text:
            fail("axles %s: tolvan convert exits %d: %s" % (d, r.returncode, r.stderr))
            continue
        with open(toml, "w", encoding="utf-8") as f:
            f.write(re.sub(r"esal0 = [^\n]*\n", "trucks_per_day = 1000\n", text) + groups)
        page = os.path.join(out_dir, "axles-%s.html" % d)
        r = subprocess.run([tolvan, "report", "-q", toml, "-o", page], capture_output=True, text=True)
        if r.returncode != 0:
            fail("axles %s: tolvan report exits %d: %s" % (d, r.returncode, r.stderr))
        elif '<table class="axles">' not in open(page, encoding="utf-8").read():
            fail("axles %s: the page shows no table of axle groups" % d)
        else:
            check_page(browser, page, out_dir, len(re.findall(r'<rect class="band"', open(
                os.path.join(out_dir, d + ".html"), encoding="utf-8").read())))
            check_printed(tolvan, browser, [toml], "axles-" + d, out_dir, 1)

    # Printed on paper: one page a problem, one more for the comparison.
    for d, inp in inputs:
        check_printed(tolvan, browser, [inp], d, out_dir, 1)
    everyone = [i for _, i in inputs]
    pdf = check_printed(tolvan, browser, everyone, "comparison", out_dir, len(inputs) + 1)
    check_manifest_printed(tolvan, everyone, pdf, "comparison")
    check_printed(tolvan, browser, everyone, "comparison-si", out_dir, len(inputs) + 1, units="si")
    largest = os.path.join(os.path.dirname(examples), "bench", "problems", "largest", "LARGEST.DAT")
    toml = os.path.join(out_dir, "largest.toml")
    r = subprocess.run([tolvan, "convert", "--force", largest, "-o", toml], capture_output=True, text=True)
    if r.returncode != 0:
        fail("largest: tolvan convert exits %d: %s" % (r.returncode, r.stderr))
    else:
        text = open(toml, encoding="utf-8").read()
        with open(toml, "w", encoding="utf-8") as f:
            f.write(text.replace("[roadway]\n", "[roadway]\nsection_length = 3.25\ndirections = 2\n", 1))
        for units in ("customary", "si"):
            pdf = check_printed(tolvan, browser, [toml], "largest-" + units, out_dir, 1, units=units)
            words = " ".join(w[4] for _, _, ws in pdf_words(pdf) for w in ws)
            section = "3.25 miles, 2 directions" if units == "customary" else "5.230368 km, 2 directions"
            for want in [section, "cost of the section", "Designed by", "Checked by"]:
                if want not in words:
                    fail("largest in %s: the printed page does not say %r" % (units, want))
        check_manifest_printed(tolvan, [toml], pdf, "largest")
    # TOLVAN1A's report as an appendix: after the page, each of its pages on
    # a sheet of its own.
    flexov = dict(inputs).get("flexible-overlay")
    if flexov:
        # The report's first page opens with a carriage return, each later one with a form feed.
        subprocess.run([tolvan, "run", "-q", flexov, "-o", os.path.join(out_dir, "appendix-run")],
                       capture_output=True)
        report = os.path.join(out_dir, "appendix-run", "FLEXOV", "TOLVAN1P.DAT")
        report_pages = 1 + open(report, "rb").read().count(b"\f") if os.path.exists(report) else -1
        pdf = os.path.join(out_dir, "appendix.pdf")
        r = subprocess.run([tolvan, "report", "-q", "--browser", browser, "--pdf", pdf, "--appendix", flexov],
                           capture_output=True, text=True)
        pages = check_pdf_words("appendix", pdf) if r.returncode == 0 else []
        print("appendix: %d pages printed for a report of %d pages" % (len(pages), report_pages))
        if len(pages) != 1 + report_pages:
            fail("appendix: %d pages printed, 1 and the report's %d expected (%s)" %
                 (len(pages), report_pages, r.stderr))
        elif "TOLVAN1P.DAT" not in " ".join(w[4] for w in pages[1][2]):
            fail("appendix: the second page is not the report of TOLVAN1A")
        shots("appendix", pdf, out_dir)

    # The bands by material, in the browser and for a deuteranope.
    five = os.path.join(os.path.dirname(os.path.abspath(__file__)), "FIVE.DAT")
    page = os.path.join(out_dir, "five-layers.html")
    r = subprocess.run([tolvan, "report", "-q", five, "-o", page], capture_output=True, text=True)
    if r.returncode != 0:
        fail("five layers: tolvan report exits %d: %s" % (r.returncode, r.stderr))
    else:
        check_page(browser, page, out_dir, 5, ["asphalt", "asphalt", "treated", "granular", "soil"])
        deuteranopia_shot(browser, page, out_dir)

    if failures:
        print("%d failures" % len(failures), file=sys.stderr)
        return 1
    print("all pages fine")
    return 0


if __name__ == "__main__":
    sys.exit(main())
