"""What the browser tests of `tolvan serve`'s page share: the failures
said as they are found, waiting on a page that replaces what it shows,
`tolvan serve` started on a folder, headless Chromium on its address, the
API with the token, and `tolvan run`'s answer to hold the page against."""
import json
import os
import subprocess
import sys
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.common.exceptions import NoSuchElementException, StaleElementReferenceException
from selenium.webdriver.support.ui import WebDriverWait

failures = []


def fail(what):
    failures.append(what)
    print("FAIL: " + what, file=sys.stderr)


def wait_for(driver, timeout, poll_frequency=0.5):
    # The page replaces its results while they are read: an element gone
    # stale (or not there yet) means "not yet", not a failure.
    return WebDriverWait(driver, timeout, poll_frequency=poll_frequency,
                         ignored_exceptions=(NoSuchElementException, StaleElementReferenceException))


def serve(tolvan, project):
    """`tolvan serve` on the folder (127.0.0.1, a free port): the process and
    the address it printed, the token in its fragment."""
    server = subprocess.Popen([tolvan, "serve", project, "--port", "0"], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True)
    address = server.stdout.readline().strip()
    if not address.startswith("http://127.0.0.1:") or "/#token=" not in address:
        server.kill()
        raise RuntimeError("tolvan serve printed no address with the token in its fragment: " + address)
    return server, address


def stop(server):
    """Ends `tolvan serve` as Ctrl-C would (SIGTERM): it must end, and with 130."""
    server.terminate()
    try:
        server.wait(timeout=15)
    except subprocess.TimeoutExpired:
        server.kill()
        fail("tolvan serve did not end on SIGTERM")
        return
    if server.returncode != 130:
        fail("tolvan serve ended with %s on SIGTERM" % server.returncode)


def chrome(chromium, chromedriver, profile, downloads=None):
    """Headless Chromium with a profile of its own, 1280 by 1000; files it
    downloads go to `downloads` when given."""
    opts = webdriver.ChromeOptions()
    opts.binary_location = chromium
    for a in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
              "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
              "--window-size=1280,1000"]:
        opts.add_argument(a)
    if os.geteuid() == 0:
        opts.add_argument("--no-sandbox")
    if downloads:
        opts.add_experimental_option("prefs", {"download.default_directory": downloads,
                                               "download.prompt_for_download": False})
    driver = webdriver.Chrome(service=Service(chromedriver), options=opts)
    if downloads:
        driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    driver.set_page_load_timeout(30)
    return driver


def open_page(driver, address):
    driver.get(address)
    wait_for(driver, 90).until(lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-ready") == "yes")


def api(address, token, method, path, body=None):
    base = address.split("/#")[0]
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(base + path, data=data, method=method,
                                 headers={"Authorization": "Bearer " + token, "Content-Type": "application/json"})
    with urllib.request.urlopen(req, timeout=10) as r:
        return json.loads(r.read())


def run_json(tolvan, path, out, units="customary"):
    r = subprocess.run([tolvan, "run", path, "-o", out, "--table", os.path.join(out, "t.csv"), "--json", "-", "-q",
                        "--units", units], capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        raise RuntimeError("tolvan run " + path + ": " + r.stderr)
    return json.loads(r.stdout)[0]


def shown(driver):
    """The layer thicknesses and the total net present value on the page."""
    layers = []
    for k in range(1, 6):
        cells = driver.find_elements(By.ID, "res-layer-%d" % k)
        if not cells:
            break
        layers.append(float(cells[0].text))
    tnpv = driver.find_elements(By.ID, "res-tnpv")
    return layers, float(tnpv[0].text) if tnpv else None


def expected(result):
    """The same from `tolvan run --json`'s result."""
    if "costs_per_m2" in result:
        return [l["thickness_mm"] for l in result["layers"]], result["costs_per_m2"]["TNPV"]
    return [l["thickness_in"] for l in result["layers"]], result["costs_per_sy"]["TNPV"]
