#!/usr/bin/python3
"""tolvan serve's page in a real browser: Selenium driving headless Chromium.

Usage: check_serve.py TOLVAN CHROMIUM CHROMEDRIVER EXAMPLES OUT_DIR

Starts `tolvan serve` on a fresh project folder (127.0.0.1, a free port),
opens the address it prints (the token in its fragment: the page keeps it
for the tab, takes it out of the address bar, sets no cookie, and a reload
still works), and as an engineer would:
  - fills a flexible problem field by field (every number of the form typed
    in), and sees the layer thicknesses and the total net present value that
    `tolvan run` gives for the same problem;
  - moves to the reliability with the keyboard alone, changes it and sees
    them change;
  - saves the problem, finds the file in the folder, and `tolvan run` of
    that file gives what the page shows;
  - starts a Monte Carlo, sees its progress end and its histogram.
Every field has a label tied to it; at 200 % zoom (half the width) nothing
runs off the side. Screenshots go to OUT_DIR. Exits 0 when all is well.
"""
import os
import shutil
import sys
import tempfile
import time

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

from serve_page import stop, api, chrome, expected, fail, failures, open_page, run_json, serve, shown, wait_for


def wait_shown(driver, want, what, timeout=90):
    try:
        wait_for(driver, timeout, poll_frequency=0.1).until(lambda d: shown(d) == want)
    except Exception:
        fail("%s: the page shows %s, tolvan run gives %s" % (what, shown(driver), want))


def main():
    tolvan, chromium, chromedriver, examples, out_dir = sys.argv[1:6]
    shutil.rmtree(out_dir, ignore_errors=True)
    project = os.path.join(out_dir, "project")
    scratch = os.path.join(out_dir, "scratch")
    os.makedirs(project)
    os.makedirs(scratch)
    shutil.copy(os.path.join(examples, "flexible", "FLEX.DAT"), project)
    shutil.copy(os.path.join(examples, "engineer", "flexible-si.toml"), project)
    server, address = serve(tolvan, project)
    profile = tempfile.mkdtemp(prefix="tolvan-selenium-")
    driver = None
    try:
        token = address.split("#token=")[1]

        # The problem to type in: the flexible template with other values,
        # written out and solved by tolvan run.
        changes = [{"name": "RELIAB", "value": 90}, {"name": "ESAL0", "value": 800000},
                   {"name": "ACOEF(1)", "value": 0.42}, {"name": "UCOST(1)", "value": 65}]
        ref = api(address, token, "POST", "/api/edit", {"template": "flexible", "set": changes})
        with open(os.path.join(scratch, "REF.DAT"), "w", newline="") as f:
            f.write(ref["fixed"])
        want = expected(run_json(tolvan, os.path.join(scratch, "REF.DAT"), os.path.join(scratch, "ref")))
        meta = {i["name"]: i for i in api(address, token, "GET", "/api/inputs")["inputs"]}

        driver = chrome(chromium, chromedriver, profile)
        open_page(driver, address)
        if "token=" in driver.current_url:
            fail("the token stays in the address bar: " + driver.current_url)
        if driver.get_cookies():
            fail("the page set cookies: %s" % driver.get_cookies())
        if driver.execute_script("return sessionStorage.getItem('tolvan-token');") != token:
            fail("the token is not kept in the tab's session storage")
        # A reload (the address bar now without the token) finds it there.
        driver.refresh()
        wait_for(driver, 90).until(lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-ready") == "yes")
        driver.save_screenshot(os.path.join(out_dir, "1-new.png"))

        # Labels tied to every field.
        unlabelled = driver.execute_script(
            "return Array.from(document.querySelectorAll('input, select, textarea'))"
            ".filter(e => !e.labels || e.labels.length === 0).map(e => e.id);")
        if unlabelled:
            fail("fields without a label: %s" % unlabelled)

        # Every number of the form typed in, field by field.
        typed = 0
        for item in ref["inputs"]:
            m = meta[item["name"]]
            if m["kind"] not in ("real", "integer") or item["value"] is None:
                continue
            field = driver.find_element(By.ID, "f-" + item["name"])
            field.send_keys(Keys.CONTROL, "a")
            field.send_keys(item["value"])
            typed += 1
        if typed < 30:
            fail("only %d numeric fields on the flexible form" % typed)
        wait_shown(driver, want, "after typing the problem")
        driver.save_screenshot(os.path.join(out_dir, "2-typed.png"))

        # The reliability reached with the Tab key alone, and changed.
        driver.find_element(By.ID, "new").send_keys("")  # focus on the first button of the form's section
        driver.execute_script("document.getElementById('new').focus();")
        active = driver.switch_to.active_element
        for _ in range(300):
            if active.get_attribute("id") == "f-RELIAB":
                break
            active.send_keys(Keys.TAB)
            active = driver.switch_to.active_element
        if active.get_attribute("id") != "f-RELIAB":
            fail("the reliability field is not reached with the Tab key")
        active.send_keys(Keys.CONTROL, "a")
        active.send_keys("99")
        try:
            wait_for(driver, 90, poll_frequency=0.1).until(
                lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-busy") == "no"
                and shown(d)[1] not in (None, want[1]))
        except Exception:
            fail("the results did not change with the reliability")
        changed = shown(driver)
        if changed[1] <= want[1]:
            fail("a reliability of 99 %% should cost more than 90 %%: %s against %s" % (changed, want))

        # Saved in the folder, and what tolvan run gives for the file is on the page.
        name = driver.find_element(By.ID, "save-name")
        name.send_keys(Keys.CONTROL, "a")
        name.send_keys("browser.toml")
        driver.find_element(By.ID, "save").send_keys(Keys.ENTER)
        saved = os.path.join(project, "browser.toml")
        for _ in range(900):
            if os.path.exists(saved):
                break
            time.sleep(0.1)
        if not os.path.exists(saved):
            fail("the problem was not saved as " + saved)
        else:
            got = expected(run_json(tolvan, saved, os.path.join(scratch, "saved")))
            wait_shown(driver, got, "after the reliability of 99 %")
            if got == want:
                fail("the saved problem gives the results of the reliability of 90 %")
        driver.save_screenshot(os.path.join(out_dir, "3-changed.png"))

        # The results and pictures in SI: what tolvan run --units si gives for
        # the saved file; then back to customary units.
        if os.path.exists(saved):
            Select(driver.find_element(By.ID, "units")).select_by_value("si")
            wait_shown(driver, expected(run_json(tolvan, saved, os.path.join(scratch, "si"), "si")), "in SI")
            wait_for(driver, 90, poll_frequency=0.1).until(
                lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-busy") == "no")
            pictures = driver.find_element(By.ID, "pic-section").text + driver.find_element(By.ID, "pic-costs").text
            results = driver.find_element(By.ID, "result").text
            if "mm" not in pictures or "$/m\u00b2" not in pictures or "$/SY" in pictures + results:
                fail("the SI pictures and results still carry customary units: " + (pictures + results)[:300])
            driver.save_screenshot(os.path.join(out_dir, "3b-si.png"))
            Select(driver.find_element(By.ID, "units")).select_by_value("customary")
            wait_shown(driver, got, "back in customary units")

        # Two alternatives side by side, with the comparison.
        driver.find_element(By.ID, "alt-keep").send_keys(Keys.ENTER)
        wait_for(driver, 90).until(lambda d: len(d.find_elements(By.CSS_SELECTOR, "#alt-list li")) == 1)
        driver.find_element(By.ID, "alt-keep").send_keys(Keys.ENTER)
        wait_for(driver, 90).until(lambda d: len(d.find_elements(By.CSS_SELECTOR, "#alt-list li")) == 2)
        driver.find_element(By.ID, "alt-compare").send_keys(Keys.ENTER)
        try:
            wait_for(driver, 90).until(lambda d: d.find_element(By.ID, "alt-page").is_displayed())
            frame = driver.find_element(By.ID, "alt-page")
            driver.execute_script("arguments[0].scrollIntoView();", frame)
            driver.switch_to.frame(frame)
            wait_for(driver, 90).until(lambda d: "alternative 2" in d.find_element(By.TAG_NAME, "body").text)
            driver.switch_to.default_content()
            driver.save_screenshot(os.path.join(out_dir, "4-alternatives.png"))
        except Exception:
            driver.switch_to.default_content()
            fail("the alternatives are not shown side by side")

        # A Monte Carlo from the page: progress to the end, then its histogram.
        Select(driver.find_element(By.ID, "job-kind")).select_by_value("montecarlo")
        samples = driver.find_element(By.ID, "job-samples")
        samples.send_keys(Keys.CONTROL, "a")
        samples.send_keys("500")
        driver.find_element(By.ID, "job-start").send_keys(Keys.ENTER)
        try:
            wait_for(driver, 90, poll_frequency=0.2).until(lambda d: d.find_elements(By.CSS_SELECTOR, "#job-chart svg"))
        except Exception:
            fail("no histogram after the Monte Carlo: " + driver.find_element(By.ID, "job-status").text)
        bars = driver.find_elements(By.CSS_SELECTOR, "#job-chart svg rect")
        if len(bars) < 10:
            fail("the histogram has %d bars" % len(bars))
        progress = driver.find_element(By.ID, "job-progress")
        if progress.get_attribute("value") != progress.get_attribute("max"):
            fail("the progress bar did not reach its end")
        summary = driver.find_elements(By.ID, "job-summary")
        if not summary or "500 samples" not in summary[0].text:
            fail("no summary of the 500 samples")
        driver.find_element(By.ID, "job-chart").location_once_scrolled_into_view
        driver.save_screenshot(os.path.join(out_dir, "5-montecarlo.png"))

        # The check's warning beside the field it concerns.
        code = driver.find_element(By.ID, "f-CODE(4)")
        code.send_keys(Keys.CONTROL, "a")
        code.send_keys("s")
        try:
            wait_for(driver, 90, poll_frequency=0.1).until(
                lambda d: "lower case" in d.find_element(By.ID, "w-CODE(4)").text)
        except Exception:
            fail("no warning beside CODE(4) for a lower-case code")
        if code.get_attribute("aria-invalid") != "true":
            fail("the field warned about is not marked for assistive technology")
        driver.execute_script("arguments[0].scrollIntoView();", code)
        driver.save_screenshot(os.path.join(out_dir, "6-warning.png"))

        # A problem written in SI: opened in its own units, a lane width
        # typed in metres, the shape changed by a shorter performance period
        # (typed key by key while the answers come: the field keeps its focus
        # and every key), saved, and the file read back: the author's text
        # with the changed lines alone changed and the overlay's keys added.
        Select(driver.find_element(By.ID, "open-name")).select_by_value("flexible-si.toml")
        driver.find_element(By.ID, "open").send_keys(Keys.ENTER)
        try:
            wait_for(driver, 90, poll_frequency=0.1).until(
                lambda d: d.find_element(By.ID, "f-LANEW").get_attribute("value") == "3.658"
                and d.find_element(By.TAG_NAME, "body").get_attribute("data-busy") == "no")
        except Exception:
            fail("the SI problem's lane width is not shown in metres: %s"
                 % driver.find_element(By.ID, "f-LANEW").get_attribute("value"))
        if driver.find_element(By.ID, "u-LANEW").text != "m" or driver.find_element(By.ID, "u-RMOD(1)").text != "MPa":
            fail("the SI problem's units are not beside its fields: %s, %s"
                 % (driver.find_element(By.ID, "u-LANEW").text, driver.find_element(By.ID, "u-RMOD(1)").text))
        if Select(driver.find_element(By.ID, "units")).first_selected_option.get_attribute("value") != "si":
            fail("the SI problem is not shown in SI")
        if "(SI:" in driver.find_element(By.ID, "form").text:
            fail("the form still offers a second unit beside a field")
        lanew = driver.find_element(By.ID, "f-LANEW")
        lanew.send_keys(Keys.CONTROL, "a")
        lanew.send_keys("3.5")
        wait_for(driver, 90, poll_frequency=0.1).until(
            lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-busy") == "no")
        if driver.find_elements(By.ID, "f-OVTYPE") and driver.find_element(By.ID, "f-OVTYPE").is_displayed():
            fail("an overlay field shows before the shape has an overlay")
        ppfip = driver.find_element(By.ID, "f-PPFIP")
        ppfip.send_keys(Keys.CONTROL, "a")
        ppfip.send_keys("1")
        time.sleep(0.4)  # the answer for "1" under way or come
        ppfip.send_keys("0")
        time.sleep(0.05)
        ppfip.send_keys(".0")
        try:
            wait_for(driver, 90, poll_frequency=0.1).until(
                lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-busy") == "no"
                and d.find_element(By.ID, "f-OVTYPE").is_displayed())
        except Exception:
            fail("no overlay fields after the performance period was shortened")
        if driver.switch_to.active_element.get_attribute("id") != "f-PPFIP":
            fail("the field typed in lost its focus on the change of shape: "
                 + str(driver.switch_to.active_element.get_attribute("id")))
        if ppfip.get_attribute("value") != "10.0":
            fail("keys typed were lost on the change of shape: " + ppfip.get_attribute("value"))
        new_fields = {n: driver.find_element(By.ID, "f-" + n).get_attribute("value") for n in ("OVTYPE", "THMOV", "AOV")}
        if new_fields != {"OVTYPE": "ASPH CONC", "THMOV": "38.1", "AOV": "0.44"}:
            fail("the overlay's new fields do not start from the template's values: %s" % new_fields)
        codes = driver.execute_script(
            "return Array.from(document.querySelectorAll('#form input')).map(e => e.value).join('');")
        if "\x00" in codes:
            fail("a field shows a NUL")
        hidden_shown = driver.execute_script(
            "return Array.from(document.querySelectorAll('#form .field')).filter(r => r.hidden && r.offsetParent !== null)"
            ".map(r => r.querySelector('input').id);")
        if hidden_shown:
            fail("fields of no part of the problem are shown: %s" % hidden_shown)
        driver.find_element(By.ID, "f-THMOV").location_once_scrolled_into_view
        driver.save_screenshot(os.path.join(out_dir, "9-si-overlay.png"))
        name = driver.find_element(By.ID, "save-name")
        name.send_keys(Keys.CONTROL, "a")
        name.send_keys("si-saved.toml")
        driver.find_element(By.ID, "save").send_keys(Keys.ENTER)
        saved = os.path.join(project, "si-saved.toml")
        for _ in range(900):
            if os.path.exists(saved):
                break
            time.sleep(0.1)
        with open(os.path.join(examples, "engineer", "flexible-si.toml"), newline="") as f:
            before = f.read().split("\n")
        with open(saved, newline="") as f:
            after = f.read().split("\n")
        before.pop()  # the last line's end
        changed = [b for a, b in zip(before, after) if a != b]
        if changed != ["lanew = 3.5  # m: lane width",
                       "ppfip = 10.0   # years: performance period of the flexible initial pavement"]:
            fail("the saved SI file changed other lines than the two typed: %s" % changed)
        added = after[len(before):]
        if "[overlay]" not in added or not any(l.startswith("thmov = 38.1") for l in added):
            fail("the saved file lacks the overlay's keys: %s" % added)
        back = run_json(tolvan, saved, os.path.join(scratch, "si-saved"), "si")
        if back.get("status") not in ("ok", "review") or len(back.get("overlays", [])) < 1:
            fail("the saved SI file does not solve to a design with an overlay: %s" % back.get("status"))

        # A new tab of the page without the token (its storage empty): it
        # says what to open, and asks nothing of the API.
        driver.switch_to.new_window("tab")
        driver.get(address.split("#")[0])
        time.sleep(1)
        said = driver.find_element(By.ID, "no-token").text
        if ("#token=" not in said or driver.find_element(By.TAG_NAME, "main").is_displayed()
                or driver.find_element(By.TAG_NAME, "body").get_attribute("data-ready") == "yes"):
            fail("a tab without the token does not say to open the printed address: " + said)
        driver.save_screenshot(os.path.join(out_dir, "8-no-token.png"))
        driver.close()
        driver.switch_to.window(driver.window_handles[0])

        # At 200 % zoom: half the width in CSS pixels; nothing wider than it.
        driver.set_window_size(640, 1000)
        driver.execute_script("window.scrollTo(0, 0);")
        time.sleep(0.3)
        wide = driver.execute_script("return document.documentElement.scrollWidth - document.documentElement.clientWidth;")
        if wide > 2:
            fail("at 200 %% zoom the page is %d px wider than the window" % wide)
        driver.save_screenshot(os.path.join(out_dir, "7-zoom200.png"))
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
    print("tolvan serve's page: all well; screenshots in " + out_dir)
    return 0


if __name__ == "__main__":
    sys.exit(main())
