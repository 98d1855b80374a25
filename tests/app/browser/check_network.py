#!/usr/bin/env python3
"""The page of `tolvan network` in a real browser (headless Chromium).

A GeoJSON network of line and point sections (two alternatives, one section
whose values do not read) is run through the built `tolvan network`, and
its network.html opened headless:
  - it fetches nothing and runs no script, and logs no console error;
  - its screenshot (PNG, kept for looking at) is not blank;
  - both maps are drawn, every section's line or point inside its map's
    box, and each section of the first map in the colour its legend gives
    the alternative sections.csv chose for it (grey where none);
  - no text on it overlaps other text.

usage: check_network.py TOLVAN CHROMIUM OUT_DIR
"""
import csv
import json
import os
import random
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_pages import chromium, fail, failures, ink_fraction, overlaps  # noqa: E402

MEASURE = """<script>
(function () {
  var maps = [];
  document.querySelectorAll('figure > svg[aria-label]').forEach(function (svg) {
    var box = svg.getBoundingClientRect();
    var legend = {};
    svg.querySelectorAll('rect + text').forEach(function (t) {
      legend[t.textContent] = t.previousElementSibling.getAttribute('fill');
    });
    var shapes = [];
    svg.querySelectorAll('polyline, circle').forEach(function (e) {
      var r = e.getBoundingClientRect();
      var t = e.querySelector('title');
      shapes.push({x: r.left, y: r.top, w: r.width, h: r.height,
                   colour: e.getAttribute('stroke') || e.getAttribute('fill'),
                   feature: t ? t.textContent : ''});
    });
    maps.push({title: svg.getAttribute('aria-label'), box: {x: box.left, y: box.top, w: box.width, h: box.height},
               legend: legend, shapes: shapes});
  });
  var texts = [];
  function add(r, t) {
    if (r.width > 0 && r.height > 0) texts.push({x: r.left, y: r.top, w: r.width, h: r.height, t: t.slice(0, 50)});
  }
  document.querySelectorAll('svg text').forEach(function (e) {
    if (e.textContent.trim()) add(e.getBoundingClientRect(), e.textContent);
  });
  var walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (var n = walk.nextNode(); n; n = walk.nextNode()) {
    if (!n.textContent.trim() || n.parentElement.closest('svg, style, title')) continue;
    var range = document.createRange();
    range.selectNodeContents(n);
    Array.prototype.forEach.call(range.getClientRects(), function (r) { add(r, n.textContent.trim()); });
  }
  var pre = document.createElement('pre');
  pre.id = 'measured';
  pre.textContent = JSON.stringify({maps: maps, texts: texts});
  document.body.appendChild(pre);
})();
</script>"""

COUNTED = "aadt = 20000\ntruck_percent = 10\ntruck_factor = %s"


def alternative(tolvan, examples_dat, out, truck_factor):
    r = subprocess.run([tolvan, "convert", examples_dat, "-o", out, "-f"], capture_output=True, text=True)
    if r.returncode != 0:
        raise SystemExit("convert failed: " + r.stderr)
    text = open(out, encoding="utf-8").read()
    text = re.sub(r"esal0 = [^\n]*", COUNTED % truck_factor, text)
    open(out, "w", encoding="utf-8").write(text)


def main():
    tolvan, browser, examples, out_dir = sys.argv[1:5]
    os.makedirs(out_dir, exist_ok=True)
    alternative(tolvan, os.path.join(examples, "flexible", "FLEX.DAT"), os.path.join(out_dir, "flex.toml"), 1.1)
    alternative(tolvan, os.path.join(examples, "rigid", "RIGID.DAT"), os.path.join(out_dir, "rigid.toml"), 1.6)
    rnd = random.Random(7)
    features = []
    for i in range(60):
        lon, lat = -94 + rnd.random() * 3, 44 + rnd.random() * 2
        props = {"id": "R%02d" % i, "aadt": rnd.randint(3000, 60000), "section_length": round(rnd.random() * 4, 2)}
        # Weak roadbeds make the rigid alternative the cheaper one in places.
        if i % 3 == 0:
            for k in range(1, 13):
                props["RMOD(%d)" % k] = 1500
        if i == 11:
            props["aadt"] = "unknown"
        if i % 10 == 5:
            geometry = {"type": "Point", "coordinates": [round(lon, 5), round(lat, 5)]}
        else:
            geometry = {"type": "LineString",
                        "coordinates": [[round(lon + k * 0.03, 5), round(lat + rnd.random() * 0.02, 5)]
                                        for k in range(5)]}
        features.append({"type": "Feature", "geometry": geometry, "properties": props})
    with open(os.path.join(out_dir, "roads.geojson"), "w", encoding="utf-8") as f:
        json.dump({"type": "FeatureCollection", "features": features}, f)
    r = subprocess.run([tolvan, "network", "roads.geojson", "-a", "flex.toml", "-a", "rigid.toml", "-o", "net", "-q"],
                       cwd=out_dir, capture_output=True, text=True)
    if r.returncode != 2:
        fail("tolvan network ended %d, 2 expected (one section does not read): %s" % (r.returncode, r.stderr))
    with open(os.path.join(out_dir, "net", "sections.csv"), encoding="utf-8", newline="") as f:
        chosen = [row["chosen"] for row in csv.DictReader(f)]
    if "rigid" not in chosen or "flex" not in chosen or "" not in chosen:
        fail("the fixture should choose each alternative and none somewhere: %s" % sorted(set(chosen)))

    page = os.path.join(out_dir, "net", "network.html")
    html = open(page, encoding="utf-8").read()
    if re.search(r"<script", html, re.I):
        fail("network.html holds a script")
    outside = [u for u in re.findall(r"(?:https?:|//)[^\s\"'<>)]*", html) if "www.w3.org/2000/svg" not in u]
    if outside:
        fail("network.html refers to " + outside[0])
    shot = os.path.join(out_dir, "network.png")
    r = chromium(browser, ["--enable-logging=stderr", "--v=0", "--window-size=1100,2600", "--screenshot=" + shot,
                           "file://" + os.path.abspath(page)])
    console = [l for l in r.stderr.splitlines() if "CONSOLE" in l or "Uncaught" in l]
    if console:
        fail("network.html: console: " + console[0])
    if not os.path.exists(shot):
        fail("network.html: no screenshot")
    else:
        ink = ink_fraction(shot)
        print("network.html: screenshot %s, %.1f %% of it not white" % (shot, 100 * ink))
        if ink < 0.01:
            fail("network.html: the screenshot is blank")

    copy = os.path.join(out_dir, "measure-network.html")
    open(copy, "w", encoding="utf-8").write(html.replace("</body>", MEASURE + "</body>"))
    r = chromium(browser, ["--window-size=1100,2600", "--dump-dom", "file://" + os.path.abspath(copy)])
    m = re.search(r'<pre id="measured">(.*?)</pre>', r.stdout, re.S)
    if not m:
        fail("the measurements are not in the dumped DOM")
        return 1
    measured = json.loads(m.group(1).replace("&quot;", '"').replace("&lt;", "<").replace("&gt;", ">")
                          .replace("&amp;", "&"))
    maps = measured["maps"]
    if [mp["title"] for mp in maps] != ["Sections by chosen alternative", "Thickness of the chosen structure"]:
        fail("maps drawn: %s" % [mp["title"] for mp in maps])
    for mp in maps:
        b = mp["box"]
        drawn = [s for s in mp["shapes"] if s["feature"]]
        if len(drawn) != len(features):
            fail("%s: %d sections drawn, %d expected" % (mp["title"], len(drawn), len(features)))
        for s in drawn:
            if s["x"] < b["x"] - 1 or s["y"] < b["y"] - 1 or s["x"] + s["w"] > b["x"] + b["w"] + 1 or \
                    s["y"] + s["h"] > b["y"] + b["h"] + 1:
                fail("%s: %s drawn outside the map" % (mp["title"], s["feature"]))
    if maps:
        legend = maps[0]["legend"]
        for s in maps[0]["shapes"]:
            if not s["feature"]:
                continue
            k = int(s["feature"].split()[-1]) - 1
            want = legend.get(chosen[k] or "none acceptable")
            if s["colour"] != want:
                fail("%s: drawn in %s, the legend gives %s for %r" % (s["feature"], s["colour"], want, chosen[k]))
        print("network.html: %d sections on each map, colours as the legend says" % len(features))
    clashes = overlaps(measured["texts"])
    for a, b in clashes[:10]:
        fail("network.html: text overlaps text: %r and %r" % (a, b))
    print("network.html: %d pieces of text, %d overlapping" % (len(measured["texts"]), len(clashes)))
    if failures:
        print("%d failed" % len(failures), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
