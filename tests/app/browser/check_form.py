#!/usr/bin/python3
"""tolvan serve's form: the measured inputs and a job's whole table, in a real
browser (Selenium driving headless Chromium).

Usage: check_form.py TOLVAN CHROMIUM CHROMEDRIVER EXAMPLES OUT_DIR

As an engineer would, on a problem written in SI:
  - states the class of road and its setting, and sees the reliability range
    of that class;
  - gives layer 2 a quality of drainage and a percent of time near
    saturation, and sees the drainage coefficient they give in the
    coefficient's own field (read-only, saying where it comes from);
  - gives the roadbed's CBR, and sees the modulus it gives (in MPa, and in
    psi once the page shows customary units);
  - saves, and reads the file back: exactly the changed lines changed, and
    `tolvan run` of the file gives what the page shows;
  - sets the drainage back to "not stated", types a plain coefficient, saves:
    the drainage line is the plain coefficient's line again;
  - runs a sweep of more rows than a page, goes to the second page and finds
    the rows of `tolvan sweep`'s sweep.csv at those places, downloads the
    whole table and finds it byte for byte the command's file.
At a narrow window nothing runs off the side. Screenshots go to OUT_DIR in
both units systems. Exits 0 when all is well.
"""
import csv
import io
import os
import shutil
import subprocess
import sys
import tempfile
import time

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

from serve_page import stop, chrome, expected, fail, failures, open_page, run_json, serve, shown, wait_for

def settled(driver):
    return driver.find_element(By.TAG_NAME, "body").get_attribute("data-busy") == "no"


def wait_until(driver, what, cond, timeout=60):
    try:
        wait_for(driver, timeout, 0.1).until(lambda d: settled(d) and cond(d))
        return True
    except Exception:
        fail(what)
        return False


def value(driver, id_):
    return driver.find_element(By.ID, id_).get_attribute("value")


def text(driver, id_):
    return driver.find_element(By.ID, id_).text


def type_into(driver, id_, text_):
    f = driver.find_element(By.ID, id_)
    driver.execute_script("arguments[0].scrollIntoView({block: 'center'});", f)
    f.send_keys(Keys.CONTROL, "a")
    f.send_keys(Keys.DELETE)
    if text_:
        f.send_keys(text_)


def choose(driver, id_, v):
    s = driver.find_element(By.ID, id_)
    driver.execute_script("arguments[0].scrollIntoView({block: 'center'});", s)
    Select(s).select_by_value(v)


def save_as(driver, project, name):
    path = os.path.join(project, name)
    if os.path.exists(path):
        os.remove(path)
    type_into(driver, "save-name", name)
    driver.find_element(By.ID, "save").send_keys(Keys.ENTER)
    for _ in range(600):
        if os.path.exists(path) and "Saved " + name in text(driver, "status"):
            break
        time.sleep(0.1)
    if not os.path.exists(path):
        fail("not saved: " + name)
        return None
    with open(path, newline="") as f:
        return f.read()


def changed_lines(before, after):
    """The lines of `after` that differ from `before`, as (old, new) pairs
    aligned by a diff: a line changed, added (old None) or taken out."""
    import difflib
    a, b = before.split("\n"), after.split("\n")
    out = []
    for tag, i1, i2, j1, j2 in difflib.SequenceMatcher(a=a, b=b, autojunk=False).get_opcodes():
        if tag == "equal":
            continue
        olds, news = a[i1:i2], b[j1:j2]
        for k in range(max(len(olds), len(news))):
            out.append((olds[k] if k < len(olds) else None, news[k] if k < len(news) else None))
    return out


def no_overflow(driver, what):
    wide = driver.execute_script("return document.documentElement.scrollWidth - document.documentElement.clientWidth;")
    if wide > 2:
        widest = driver.execute_script("""
          let w = null;
          for (const e of document.querySelectorAll('body *')) {
            const r = e.getBoundingClientRect();
            if (r.right > document.documentElement.clientWidth + 2 && e.offsetParent !== null && !e.closest('.scroll')
                && (!w || r.right > w[1])) w = [e.tagName + '#' + e.id + '.' + e.className, r.right];
          }
          return w;""")
        fail("%s: the page is %d px wider than the window (%s)" % (what, wide, widest))
    # No two visible labels, fields or notes of the measured rows on top of each other.
    clash = driver.execute_script("""
      const boxes = [];
      for (const row of document.querySelectorAll('#form .field.measured, #form .field')) {
        if (row.hidden || row.offsetParent === null) continue;
        for (const e of row.children) {
          if (e.offsetParent === null || !e.textContent && e.tagName !== 'INPUT' && e.tagName !== 'SELECT') continue;
          const r = e.getBoundingClientRect();
          if (r.width && r.height) boxes.push([e.id || e.tagName + ':' + e.textContent.slice(0, 20), r]);
        }
      }
      for (let i = 0; i < boxes.length; ++i)
        for (let j = i + 1; j < boxes.length; ++j) {
          const a = boxes[i][1], b = boxes[j][1];
          if (a.left < b.right - 1 && b.left < a.right - 1 && a.top < b.bottom - 1 && b.top < a.bottom - 1)
            return boxes[i][0] + ' / ' + boxes[j][0];
        }
      return null;""")
    if clash:
        fail("%s: the form's elements overlap: %s" % (what, clash))


def main():
    tolvan, chromium, chromedriver, examples, out_dir = sys.argv[1:6]
    shutil.rmtree(out_dir, ignore_errors=True)
    project = os.path.join(out_dir, "project")
    scratch = os.path.join(out_dir, "scratch")
    downloads = os.path.join(out_dir, "downloads")
    for d in (project, scratch, downloads):
        os.makedirs(d)
    original_path = os.path.join(examples, "engineer", "flexible-si.toml")
    shutil.copy(original_path, project)
    with open(original_path, newline="") as f:
        original = f.read()
    server, address = serve(tolvan, project)
    profile = tempfile.mkdtemp(prefix="tolvan-selenium-")
    driver = None
    try:
        driver = chrome(chromium, chromedriver, profile, downloads)
        open_page(driver, address)

        # The SI problem opened in its own units.
        Select(driver.find_element(By.ID, "open-name")).select_by_value("flexible-si.toml")
        driver.find_element(By.ID, "open").send_keys(Keys.ENTER)
        wait_until(driver, "the SI problem did not open",
                   lambda d: value(d, "f-LANEW") == "3.658" and "Opened" in text(d, "status"))

        # Labels tied to every field, the measured ones too.
        unlabelled = driver.execute_script(
            "return Array.from(document.querySelectorAll('input, select, textarea'))"
            ".filter(e => !e.labels || e.labels.length === 0).map(e => e.id);")
        if unlabelled:
            fail("fields without a label: %s" % unlabelled)
        for id_ in ("f-measured:functional_class", "f-measured:setting", "f-measured:drainage:DCOEF(2)",
                    "f-measured:percent:DCOEF(2)", "f-measured:cbr"):
            if not driver.find_element(By.ID, id_).is_displayed():
                fail("the measured field %s is not shown for a flexible problem" % id_)
        if driver.find_element(By.ID, "f-measured:drainage:CD").is_displayed():
            fail("a rigid pavement's drainage shows on a flexible problem")
        if "not stated" not in text(driver, "n-class"):
            fail("the class of road of a problem that states none: " + text(driver, "n-class"))

        # The class of road and its setting: the range of the class beside them.
        choose(driver, "f-measured:functional_class", "collector")
        choose(driver, "f-measured:setting", "urban")
        wait_until(driver, "no reliability range of an urban collector: " + text(driver, "n-class"),
                   lambda d: "recommended reliability 80 to 95 percent" in text(d, "n-class"))

        # Layer 2's drainage: good, 3 % of the time near saturation; the
        # coefficient is the middle of 1.15 to 1.25, in its own field.
        choose(driver, "f-measured:drainage:DCOEF(2)", "good")
        type_into(driver, "f-measured:percent:DCOEF(2)", "3")
        wait_until(driver, "DCOEF(2) is not the coefficient of good drainage 1 to 5 %% of the time: %s"
                   % value(driver, "f-DCOEF(2)"),
                   lambda d: value(d, "f-DCOEF(2)") == "1.2" and "1.15 to 1.25" in text(d, "d-DCOEF(2)"))
        dcoef = driver.find_element(By.ID, "f-DCOEF(2)")
        if dcoef.get_attribute("readonly") is None:
            fail("the drainage coefficient worked out from the drainage can be typed over")
        if "worked out from" not in text(driver, "d-DCOEF(2)"):
            fail("the drainage coefficient does not say where it comes from: " + text(driver, "d-DCOEF(2)"))
        if driver.find_element(By.ID, "f-DCOEF(3)").get_attribute("readonly") is not None:
            fail("layer 3's coefficient, with no drainage stated, is read-only")

        # The CBR: 1500 x 5 = 7500 psi, 51.71 MPa in the modulus's field.
        type_into(driver, "f-measured:cbr", "5")
        wait_until(driver, "RMOD(1) is not 1500 x CBR 5 in MPa: %s" % value(driver, "f-RMOD(1)"),
                   lambda d: value(d, "f-RMOD(1)") == "51.71" and "7500 psi" in text(d, "n-cbr"))
        if driver.find_element(By.ID, "f-RMOD(1)").get_attribute("readonly") is None:
            fail("the modulus worked out from CBR can be typed over")
        page_result = shown(driver)
        driver.execute_script("document.getElementById('f-measured:functional_class').scrollIntoView({block: 'center'});")
        driver.save_screenshot(os.path.join(out_dir, "1-si-class.png"))
        driver.execute_script("document.getElementById('f-measured:drainage:DCOEF(2)').scrollIntoView({block: 'center'});")
        driver.save_screenshot(os.path.join(out_dir, "2-si-drainage.png"))
        driver.execute_script("document.getElementById('f-measured:cbr').scrollIntoView({block: 'center'});")
        driver.save_screenshot(os.path.join(out_dir, "3-si-cbr.png"))

        # Saved: the changed lines alone changed, and the file solves to what the page shows.
        saved = save_as(driver, project, "measured.toml")
        if saved is not None:
            got = changed_lines(original, saved)
            want = [
                ("moduli = [34.474, 34.474, 34.474, 34.474, 34.474, 34.474, 34.474, 34.474, 34.474, 34.474, 34.474, "
                 "34.474]  # MPa: roadbed soil resilient modulus of each season, up to 24 (the seasons end at the "
                 "first zero)", "cbr = [5.0]  # the CBR of each season: the moduli are 1500 x CBR psi"),
                (None, 'functional_class = "collector"  # the class of road: the review holds reliab, the standard '
                       'deviation and ptdes against its ranges'),
                (None, 'setting = "urban"  # urban or rural'),
                ("dcoef = 1.0           # drainage coefficient of layer 2",
                 'drainage = { quality = "good", saturated_percent = 3.0 }  # the quality of drainage behind dcoef '
                 '(worked out from it)'),
            ]
            if got != want:
                fail("the saved file changed other lines than the measured ones:\n%s" % "\n".join(map(str, got)))
            back = run_json(tolvan, os.path.join(project, "measured.toml"), os.path.join(scratch, "measured"), "si")
            if expected(back) != page_result:
                fail("tolvan run of the saved file gives %s, the page shows %s" % (expected(back), page_result))

        # In customary units: the modulus in psi, the coefficient unchanged.
        Select(driver.find_element(By.ID, "units")).select_by_value("customary")
        wait_until(driver, "RMOD(1) in customary units is not 7500 psi: %s" % value(driver, "f-RMOD(1)"),
                   lambda d: value(d, "f-RMOD(1)") == "7500" and text(d, "u-RMOD(1)") == "psi"
                   and value(d, "f-DCOEF(2)") == "1.2")
        driver.execute_script("document.getElementById('f-measured:drainage:DCOEF(2)').scrollIntoView({block: 'center'});")
        driver.save_screenshot(os.path.join(out_dir, "4-customary-drainage.png"))
        driver.execute_script("document.getElementById('f-measured:cbr').scrollIntoView({block: 'center'});")
        driver.save_screenshot(os.path.join(out_dir, "5-customary-cbr.png"))
        Select(driver.find_element(By.ID, "units")).select_by_value("si")
        wait_until(driver, "back in SI", lambda d: value(d, "f-RMOD(1)") == "51.71")

        # Back to a plain value: the drainage not stated, a coefficient typed.
        choose(driver, "f-measured:drainage:DCOEF(2)", "")
        wait_until(driver, "the coefficient stays read-only once the drainage is not stated",
                   lambda d: d.find_element(By.ID, "f-DCOEF(2)").get_attribute("readonly") is None
                   and value(d, "f-DCOEF(2)") == "1.2" and text(d, "d-DCOEF(2)") == "")
        type_into(driver, "f-DCOEF(2)", "1.1")
        wait_until(driver, "the plain coefficient typed is not kept", lambda d: value(d, "f-DCOEF(2)") == "1.1")
        again = save_as(driver, project, "measured.toml")
        if saved is not None and again is not None:
            got = changed_lines(saved, again)
            want = [('drainage = { quality = "good", saturated_percent = 3.0 }  # the quality of drainage behind dcoef '
                     '(worked out from it)', "dcoef = 1.1           # drainage coefficient of layer 2")]
            if got != want:
                fail("the drainage set back to a plain coefficient changed other lines:\n%s" % "\n".join(map(str, got)))

        # A sweep of 60 rows from the problem as saved (opened again, so that
        # its input column names the file as the command does).
        Select(driver.find_element(By.ID, "open-name")).select_by_value("measured.toml")
        driver.find_element(By.ID, "open").send_keys(Keys.ENTER)
        wait_until(driver, "measured.toml did not open", lambda d: "Opened measured.toml" in text(d, "status"))
        choose(driver, "job-kind", "sweep")
        lines = driver.find_element(By.ID, "job-lines")
        lines.send_keys(Keys.CONTROL, "a")
        lines.send_keys(Keys.DELETE)
        lines.send_keys("RELIAB=80:99:20\nSOFIP=0.40:0.50:3")
        driver.find_element(By.ID, "job-start").send_keys(Keys.ENTER)
        try:
            wait_for(driver, 120, 0.2).until(lambda d: d.find_elements(By.ID, "job-rows"))
        except Exception:
            raise RuntimeError("no table after the sweep: " + text(driver, "job-status"))
        r = subprocess.run([tolvan, "sweep", "measured.toml", "--vary", "RELIAB=80:99:20", "--vary",
                            "SOFIP=0.40:0.50:3", "-o", os.path.join(scratch, "sweep"), "-q"],
                           cwd=project, capture_output=True, text=True, timeout=120)
        if r.returncode not in (0, 2):
            raise RuntimeError("tolvan sweep: " + r.stderr)
        with open(os.path.join(scratch, "sweep", "sweep.csv"), "rb") as f:
            command_csv = f.read()
        command_rows = list(csv.reader(io.StringIO(command_csv.decode())))
        header, body = command_rows[0], command_rows[1:]
        if len(body) != 60:
            fail("the command's sweep has %d rows, not 60" % len(body))
        if text(driver, "job-range") != "rows 1 to 50 of 60":
            fail("the first page says " + text(driver, "job-range"))
        if driver.find_element(By.ID, "job-prev").is_enabled():
            fail("the first page offers a previous page")

        def page_cells():
            rows = driver.find_elements(By.CSS_SELECTOR, "#job-rows tr")
            return ([c.text for c in rows[0].find_elements(By.TAG_NAME, "th")],
                    [[c.get_attribute("textContent") for c in tr.find_elements(By.TAG_NAME, "td")] for tr in rows[1:]])

        def same(page, command):
            if page == command:
                return True
            try:
                return float(page) == float(command)
            except ValueError:
                return False

        def check_page(rows, first, what):
            for k, row in enumerate(rows):
                want_row = body[first + k]
                if len(row) != len(want_row) or not all(same(a, b) for a, b in zip(row, want_row)):
                    fail("%s: row %d of the page is not row %d of sweep.csv:\n%s\n%s"
                         % (what, k + 1, first + k + 1, row, want_row))
                    return

        head, rows = page_cells()
        if head != header:
            fail("the table's header is not sweep.csv's: %s" % head)
        if len(rows) != 50:
            fail("the first page shows %d rows" % len(rows))
        check_page(rows, 0, "page 1")
        driver.find_element(By.ID, "job-table").location_once_scrolled_into_view
        driver.save_screenshot(os.path.join(out_dir, "6-table-page1.png"))

        # Page 2: fetched alone, rows 51 to 60.
        driver.find_element(By.ID, "job-next").send_keys(Keys.ENTER)
        try:
            wait_for(driver, 30).until(lambda d: text(d, "job-range") == "rows 51 to 60 of 60"
                                       and d.find_element(By.ID, "job-table").get_attribute("data-busy") == "no")
        except Exception:
            fail("the second page says " + text(driver, "job-range"))
        head, rows = page_cells()
        if len(rows) != 10:
            fail("the second page shows %d rows, not 10" % len(rows))
        check_page(rows, 50, "page 2")
        if driver.find_element(By.ID, "job-next").is_enabled() or not driver.find_element(By.ID, "job-prev").is_enabled():
            fail("the last page's buttons: next %s, previous %s" % (
                driver.find_element(By.ID, "job-next").is_enabled(), driver.find_element(By.ID, "job-prev").is_enabled()))
        driver.save_screenshot(os.path.join(out_dir, "7-table-page2.png"))
        driver.find_element(By.ID, "job-prev").send_keys(Keys.ENTER)
        try:
            wait_for(driver, 30).until(lambda d: text(d, "job-range") == "rows 1 to 50 of 60")
        except Exception:
            fail("back to the first page: " + text(driver, "job-range"))

        # The whole table downloaded: the command's sweep.csv, byte for byte.
        driver.find_element(By.ID, "job-csv").send_keys(Keys.ENTER)
        got_csv = os.path.join(downloads, "sweep.csv")
        for _ in range(300):
            if os.path.exists(got_csv) and not os.path.exists(got_csv + ".crdownload"):
                break
            time.sleep(0.1)
        if not os.path.exists(got_csv):
            fail("the table was not downloaded: %s" % os.listdir(downloads))
        else:
            time.sleep(0.3)
            with open(got_csv, "rb") as f:
                if f.read() != command_csv:
                    fail("the downloaded table is not the command's sweep.csv")

        # A rigid pavement: the slab's Cd from its own table, no layer's drainage.
        choose(driver, "template", "rigid")
        driver.find_element(By.ID, "new").send_keys(Keys.ENTER)
        if wait_until(driver, "no rigid problem", lambda d: "(rigid)" in text(d, "shape")):
            if not driver.find_element(By.ID, "f-measured:drainage:CD").is_displayed():
                fail("a rigid problem offers no drainage for its Cd")
            if driver.find_element(By.ID, "f-measured:drainage:DCOEF(2)").is_displayed():
                fail("a rigid problem offers a flexible layer's drainage")
            choose(driver, "f-measured:drainage:CD", "fair")
            type_into(driver, "f-measured:percent:CD", "10")
            wait_until(driver, "CD is not the middle of 0.90 to 1.00 for fair drainage 5 to 25 %%: %s" % value(driver, "f-CD"),
                       lambda d: value(d, "f-CD") == "0.95" and "the middle of 0.90 to 1.00" in text(d, "n-CD"))
            driver.execute_script("document.getElementById('f-measured:drainage:CD').scrollIntoView({block: 'center'});")
            driver.save_screenshot(os.path.join(out_dir, "11-rigid-cd.png"))

        # Narrow: half the width (200 % zoom) and a phone's.
        for width, shot in ((640, "8-narrow-640.png"), (400, "9-narrow-400.png")):
            driver.set_window_size(width, 1000)
            time.sleep(0.3)
            driver.execute_script("document.getElementById('f-measured:drainage:CD').scrollIntoView({block: 'center'});")
            no_overflow(driver, "at %d px" % width)
            driver.save_screenshot(os.path.join(out_dir, shot))
        driver.find_element(By.ID, "job-table").location_once_scrolled_into_view
        driver.save_screenshot(os.path.join(out_dir, "10-narrow-table.png"))
        driver.set_window_size(1280, 1000)
        time.sleep(0.3)
        no_overflow(driver, "at 1280 px")
    except Exception as e:  # a step that could not run at all
        fail("%s: %s" % (type(e).__name__, e))
    finally:
        if driver is not None:
            driver.quit()
        stop(server)
        shutil.rmtree(profile, ignore_errors=True)
    if failures:
        print("%d failures" % len(failures), file=sys.stderr)
        return 1
    print("tolvan serve's form: all well; screenshots in " + out_dir)
    return 0


if __name__ == "__main__":
    sys.exit(main())
