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


def check_printed(tolvan, browser, inputs, name, out_dir, want):
    """The page of these inputs printed on A4 and on Letter, `want` pages and
    on that paper: through `tolvan report --pdf --paper`, and by the browser
    from the HTML page with the paper set in its style."""
    pdf = os.path.join(out_dir, name + ".pdf")
    for paper in ("A4", "letter"):
        r = subprocess.run([tolvan, "report", "-q", "--browser", browser, "--pdf", pdf, "--paper", paper, "-o",
                            os.path.join(out_dir, name + "-printed.html")] + inputs, capture_output=True, text=True)
        n, got = pdf_pages(pdf), pdf_paper(pdf)
        print("%s: tolvan report --pdf --paper %s printed %d pages on %s" % (name, paper, n, got))
        if r.returncode not in (0, 2) or n != want or got != paper:
            fail("%s: tolvan report --pdf --paper %s: exit %d, %d pages on %s, %d expected (%s)" %
                 (name, paper, r.returncode, n, got, want, r.stderr))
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
    check_printed(tolvan, browser, [i for _, i in inputs], "comparison", out_dir, len(inputs) + 1)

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
