"""The web page of palvex serve in headless Chromium, against simulated printers.

browser_test.py --palvex PALVEX --out DIR [--serve-with WORD]...

--serve-with (repeated) gives the command that runs the server in place of PALVEX, e.g.
a Wine loader and palvex.exe; the simulated printer and the read-back stay PALVEX's.

Printer 0 is a simulated printer served over loopback TCP (palvex sim --listen), its paper
near its end, so that what the page writes can be read back from the printer itself once
the page's server has let go of it; printer 1 is the built-in simulated printer, silent at
every block delete. The page loads and shows the paper state, a value is edited and
written, a block is uploaded, downloaded and deleted, a backup is downloaded, a profile is
compared with the printer (its diff shown as a table) and applied (its result shown), the
silent printer's delete times out (10 s) while the page keeps answering and
shows the delete's operation as still running,
and a page of another origin fails to drive the printer. DIR receives page.png, a
screenshot of the loaded page. Every wait is bounded; the processes started are ended.
Exit 77: Chromium, its driver or Selenium is missing (scripts/install-deps.sh installs them).
"""
import argparse
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    print("SKIP: python3-selenium is not installed", file=sys.stderr)
    sys.exit(77)


def find_program(setting, names):
    given = os.environ.get(setting)
    if given:
        return given
    for name in names:
        path = shutil.which(name)
        if path:
            return path
    return None


class Processes:
    """Started processes, ended (and waited for) when the test ends."""

    def __init__(self):
        self.started = []

    def start(self, args, pattern, limit_s=10):
        out = tempfile.TemporaryFile(mode="w+")
        process = subprocess.Popen(args, stdout=out, stderr=subprocess.STDOUT, text=True)
        self.started.append(process)
        deadline = time.monotonic() + limit_s
        while time.monotonic() < deadline:
            out.seek(0)
            found = re.search(pattern, out.read())
            if found:
                return process, found.group(1)
            if process.poll() is not None:
                out.seek(0)
                raise AssertionError(f"{args[1]} ended early: {out.read()}")
            time.sleep(0.05)
        raise AssertionError(f"{args[1]} did not start in {limit_s} s")

    def end(self, process, limit_s=20):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(limit_s)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    def end_all(self):
        for process in reversed(self.started):
            self.end(process)


class ApiClient:
    """The API as a script uses it, to check what the page did on the printers."""

    def __init__(self, base, token):
        self.base = base
        self.bearer = {"Authorization": f"Bearer {token}"}
        request = urllib.request.Request(base + "api/session", headers=self.bearer)
        answer = urllib.request.urlopen(request, timeout=10)
        self.cookie = answer.headers["Set-Cookie"].split(";")[0]
        self.csrf = json.loads(answer.read())["csrfToken"]

    def call(self, method, path, headers=None, data=None):
        all_headers = {"Cookie": self.cookie, "X-Palvex-Csrf": self.csrf, **self.bearer}
        all_headers.update(headers or {})
        request = urllib.request.Request(self.base + path, data=data, headers=all_headers, method=method)
        try:
            with urllib.request.urlopen(request, timeout=30) as answer:
                return answer.status, json.loads(answer.read())
        except urllib.error.HTTPError as error:
            return error.code, json.loads(error.read() or b"{}")

    def last_operation(self, printer=0):
        _, status = self.call("GET", "api/status")
        return status["printers"][printer]["last"]


def make_browser(work):
    chromium = find_program("PALVEX_CHROMIUM", ["chromium", "chromium-browser"])
    driver = find_program("PALVEX_CHROMEDRIVER", ["chromedriver"])
    if not chromium or not driver:
        print("SKIP: chromium or chromedriver is not installed", file=sys.stderr)
        sys.exit(77)
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-dev-shm-usage", "--window-size=1280,1000", f"--user-data-dir={work}/profile"]:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    downloads = os.path.join(work, "downloads")
    os.makedirs(downloads)
    options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                              "download.prompt_for_download": False})
    browser = webdriver.Chrome(service=Service(driver), options=options)
    browser.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    browser.set_page_load_timeout(20)
    browser.set_script_timeout(20)
    return browser, downloads


def wait(browser, what, condition, limit_s=15):
    return WebDriverWait(browser, limit_s, poll_frequency=0.1).until(
        lambda b: condition(b), message=f"waiting for {what}")


def log_entry(browser, label_start, result_text):
    """The outcome line that starts with `label_start` once it shows `result_text`."""
    for entry in browser.find_elements(By.CSS_SELECTOR, "#log li"):
        text = entry.text
        if text.startswith(label_start) and result_text in text:
            return entry
    return None


def density_input(browser):
    found = browser.find_elements(By.CSS_SELECTOR, 'input[data-key="Setting/Density"]')
    return found[0] if found else None


def block_row(browser, name):
    found = browser.find_elements(By.CSS_SELECTOR, f'tr[data-block="{name}"]')
    return found[0] if found else None


def upload(browser, path, name1, name2):
    browser.find_element(By.ID, "upload-name1").send_keys(name1)
    browser.find_element(By.ID, "upload-name2").send_keys(name2)
    browser.find_element(By.ID, "upload-file").send_keys(path)
    browser.find_element(By.ID, "upload").click()


def ask_delete(browser, name):
    block_row(browser, name).find_element(By.CSS_SELECTOR, "button.delete").click()
    wait(browser, "the confirmation", lambda b: block_row(b, name).find_elements(By.CSS_SELECTOR, ".confirm-delete"))
    block_row(browser, name).find_element(By.CSS_SELECTOR, ".confirm-delete").click()


def check_paper_state(browser):
    """The server's look at the printer (at its start) shows on the page, with its age."""
    health = wait(browser, "the paper state", lambda b: re.fullmatch(
        r"paper near end \(looked at \d+ s ago\); last reached \d+ s ago",
        b.find_element(By.ID, "health").text))
    assert "paper-near-end" in browser.find_element(By.ID, "health").get_attribute("class"), health


def check_session_renewal(browser):
    """A page whose session the server no longer takes starts a new one by itself, once."""
    browser.execute_script("page.csrf = '0'.repeat(64)")
    loads = len([e for e in browser.find_elements(By.CSS_SELECTOR, "#log li.ok")
                 if e.text.startswith("Load device information")])
    browser.find_element(By.ID, "reload").click()
    wait(browser, "the reload after a new session", lambda b: len(
        [e for e in b.find_elements(By.CSS_SELECTOR, "#log li.ok")
         if e.text.startswith("Load device information")]) > loads)
    notes = browser.find_elements(By.CSS_SELECTOR, "#log li.note")
    assert notes and "started a new one" in notes[0].text, [n.text for n in notes]


def check_edit_and_write(browser, api):
    field = wait(browser, "the device information", density_input)
    assert field.get_attribute("value") == "2", field.get_attribute("value")
    field.clear()
    field.send_keys("6")
    wait(browser, "the pending change", lambda b: b.find_element(By.ID, "pending-count").text == "1")
    assert "Setting/Density" in browser.find_element(By.ID, "pending").text
    browser.find_element(By.ID, "write").click()
    wait(browser, "the write's outcome", lambda b: log_entry(b, "Write 1 change", "result 1, success"))
    wait(browser, "the reloaded tree", lambda b: b.find_element(By.ID, "pending-count").text == "0")
    assert density_input(browser).get_attribute("value") == "6"
    # Read back from the printer: a fresh Load through the API.
    code, answer = api.call("GET", "api/device?printer=0")
    assert code == 200 and answer["device"]["Setting"]["Density"] == "6", answer


def check_blocks(browser, api, work, downloads):
    data = bytes(range(256)) * 3
    path = os.path.join(work, "logo.bin")
    with open(path, "wb") as file:
        file.write(data)
    upload(browser, path, "Logo", "Header")
    row = wait(browser, "the uploaded block in the list", lambda b: block_row(b, "Logo/Header"))
    assert row.find_element(By.CSS_SELECTOR, "td.size").text == str(len(data))

    row.find_element(By.CSS_SELECTOR, "button.download").click()
    wait(browser, "the download's outcome", lambda b: log_entry(b, "Download block Logo/Header", "768 bytes"))
    target = os.path.join(downloads, "Logo_Header.bin")
    wait(browser, "the downloaded file", lambda b: os.path.exists(target) and os.path.getsize(target) == len(data))
    with open(target, "rb") as file:
        assert file.read() == data

    ask_delete(browser, "Logo/Header")
    wait(browser, "the delete's outcome", lambda b: log_entry(b, "Delete block Logo/Header", "result 1, success"))
    wait(browser, "the block gone from the list", lambda b: block_row(b, "Logo/Header") is None)
    code, answer = api.call("GET", "api/blocks?printer=0")
    assert code == 200 and answer["blocks"]["Blocks"] == [], answer


def settings_row(browser, table, key):
    found = browser.find_elements(By.CSS_SELECTOR, f'#{table} tr[data-key="{key}"] td')
    return [cell.text for cell in found]


def check_settings_file(browser, api, work, downloads):
    """A backup downloaded; a profile uploaded, its diff seen, applied, its result seen."""
    browser.find_element(By.ID, "backup-download").click()
    wait(browser, "the backup's outcome", lambda b: log_entry(b, "Download backup", "result 1, success"))
    target = os.path.join(downloads, "backup_SIM00000001.json")
    wait(browser, "the backup file", lambda b: os.path.exists(target) and os.path.getsize(target) > 0)
    with open(target) as file:
        backup = json.load(file)
    assert backup["palvexBackup"] == 1 and backup["identity"] == "SIM00000001", backup
    assert backup["settings"]["Setting"]["Density"] == "6", backup["settings"]

    profile = os.path.join(work, "kitchen.json")
    with open(profile, "w") as file:
        json.dump({"Setting": {"Buzzer": "On", "Density": "6"}, "Interface/IPAddress": "10.0.0.9"}, file)
    browser.find_element(By.ID, "include-protected").click()
    assert browser.find_element(By.ID, "protected-warning").is_displayed()
    browser.find_element(By.ID, "include-protected").click()
    assert not browser.find_element(By.ID, "protected-warning").is_displayed()
    browser.find_element(By.ID, "settings-file").send_keys(profile)
    browser.find_element(By.ID, "settings-check").click()
    wait(browser, "the diff", lambda b: b.find_element(By.ID, "settings-diff").is_displayed())
    assert settings_row(browser, "settings-keys", "Setting/Buzzer") == ["Setting/Buzzer", "Off", "On", "would-change"]
    assert settings_row(browser, "settings-keys", "Setting/Density")[3] == "unchanged"
    assert settings_row(browser, "settings-keys", "Interface/IPAddress")[3] == "protected"
    code, answer = api.call("GET", "api/device?printer=0")
    assert code == 200 and answer["device"]["Setting"]["Buzzer"] == "Off", "the comparison wrote"

    browser.find_element(By.ID, "settings-apply").click()
    wait(browser, "the applied result", lambda b: b.find_element(By.ID, "settings-result").is_displayed())
    assert not browser.find_element(By.ID, "settings-diff").is_displayed()
    assert "done" in browser.find_element(By.ID, "settings-result-title").text
    assert settings_row(browser, "settings-result-keys", "Setting/Buzzer")[3] == "changed"
    assert settings_row(browser, "settings-result-keys", "Interface/IPAddress")[3] == "protected"
    wait(browser, "the reload after the apply", lambda b: log_entry(b, "Apply kitchen.json", "result 1, success"))
    code, answer = api.call("GET", "api/device?printer=0")
    assert code == 200 and answer["device"]["Setting"]["Buzzer"] == "On", answer
    assert answer["device"]["Interface"]["IPAddress"] == "192.168.192.168", answer


def check_silent_printer(browser, work):
    from selenium.webdriver.support.ui import Select
    done = len(browser.find_elements(By.CSS_SELECTOR, "#log li.ok"))
    Select(browser.find_element(By.ID, "printer")).select_by_index(1)
    # Printer 1's load and block list.
    wait(browser, "printer 1's block list",
         lambda b: len(b.find_elements(By.CSS_SELECTOR, "#log li.ok")) >= done + 2)
    path = os.path.join(work, "small.bin")
    with open(path, "wb") as file:
        file.write(b"\x01\x02\x03")
    for field in ("upload-name1", "upload-name2"):
        browser.find_element(By.ID, field).clear()
    upload(browser, path, "Quiet", "One")
    wait(browser, "the block on the silent printer", lambda b: block_row(b, "Quiet/One"))
    started = time.monotonic()
    ask_delete(browser, "Quiet/One")
    status = wait(browser, "the running delete in the status",
                  lambda b: re.search(r"DeleteBlockData for (\d+\.\d) s", b.find_element(By.ID, "status").text))
    # The page answers while the printer is silent: an edit shows as pending at once.
    field = wait(browser, "printer 1's device information", density_input)
    field.clear()
    field.send_keys("9")
    wait(browser, "the pending change during the wait",
         lambda b: b.find_element(By.ID, "pending-count").text == "1", limit_s=5)
    # Measured against the printer's own wait, not a fixed time, so a loaded machine
    # cannot fail it: the edit registered while the delete was still running.
    assert log_entry(browser, "Delete block Quiet/One", "result -64") is None, \
        "the edit registered only after the printer's wait"
    # The delete outlasts its call's short wait: the page asks for its operation and says
    # that it still runs.
    wait(browser, "the delete shown as still running",
         lambda b: log_entry(b, "Delete block Quiet/One", "still running"), limit_s=8)
    wait(browser, "the elapsed time to grow", lambda b: float(re.search(
        r"for (\d+\.\d) s", b.find_element(By.ID, "status").text).group(1)) > float(status.group(1)), limit_s=8)
    entry = wait(browser, "the silent printer's time-out",
                 lambda b: log_entry(b, "Delete block Quiet/One", "result -64"), limit_s=30)
    assert re.search(r"result -64, \w+", entry.text) and "DeleteBlockData" in entry.text, entry.text
    assert time.monotonic() - started >= 9, "the delete should take the printer's 10 s time-out"
    # The built-in printer keeps its session: the page says it is connected.
    wait(browser, "the idle status",
         lambda b: b.find_element(By.ID, "status").text == "printer idle, connected", limit_s=10)


ATTACK_PAGE = """<!doctype html><html><body><form id="f" method="POST" action="{target}api/mode/in"></form>
<script>
const target = "{target}";
async function attack() {{
  const results = [];
  try {{ await fetch(target + "api/mode/in", {{method: "POST", mode: "no-cors", credentials: "include"}});
        results.push("no-cors sent"); }} catch (e) {{ results.push("no-cors failed"); }}
  try {{ await fetch(target + "api/mode/in", {{method: "POST", credentials: "include",
                     headers: {{"X-Palvex-Csrf": "guess"}}}}); results.push("cors answered"); }}
  catch (e) {{ results.push("cors blocked"); }}
  document.title = results.join(", ");
}}
attack();
</script></body></html>"""


def check_cross_origin(browser, api, target):
    """A page of another origin (a second loopback server) posts to the printer's server."""
    page = ATTACK_PAGE.format(target=target).encode()

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.end_headers()
            self.wfile.write(page)

        def log_message(self, *args):
            pass

    # Threads: Chromium holds spare connections open, which would stall a one-at-a-time server.
    other = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    other.daemon_threads = True
    thread = threading.Thread(target=other.serve_forever, daemon=True)
    thread.start()
    try:
        before = api.last_operation(0)
        browser.get(f"http://127.0.0.1:{other.server_address[1]}/")
        wait(browser, "the attack page's requests", lambda b: "cors" in b.title and "no-cors" in b.title)
        assert "cors blocked" in browser.title, browser.title
        browser.execute_script("document.getElementById('f').submit()")
        time.sleep(0.5)  # the form's answer: a refusal page
        assert api.last_operation(0) == before, "a foreign page made the printer work"
        code, answer = api.call("POST", "api/mode/in", {"Origin": f"http://127.0.0.1:{other.server_address[1]}"})
        assert code == 403 and answer["error"] == "forbidden", answer
    finally:
        other.shutdown()
        other.server_close()


def phase(name, since=[time.monotonic()]):
    now = time.monotonic()
    print(f"{now - since[0]:6.1f} s  {name}", flush=True)
    since[0] = now


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--palvex", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--serve-with", action="append", default=[])
    args = parser.parse_args()
    server_command = args.serve_with or [args.palvex]
    work = tempfile.mkdtemp(prefix="palvex-browser-")
    processes = Processes()
    browser = None
    try:
        _, printer = processes.start([args.palvex, "sim", "--listen", "127.0.0.1:0", "--paper", "near-end"],
                                     r"listening on (\S+)")
        # One status look, at the start: a later one would change the printer's last operation,
        # which the cross-origin check compares, once a slow run passes the default 30 s.
        server, address = processes.start(
            server_command + ["serve", "--listen", "127.0.0.1:0", "--port", f"tcp://{printer}", "--port", "sim",
             "--sim-fault", "silent:block-delete", "--status-interval", "3600"],
            r"open (http://\S+/#token=\S+) in a browser")
        # On loopback too the address carries the access token, in its fragment.
        base, token = address.split("#token=")
        try:
            urllib.request.urlopen(base + "api/session", timeout=10)
            raise AssertionError("a session without the access token")
        except urllib.error.HTTPError as error:
            assert error.code == 401, error.code
        api = ApiClient(base, token)
        phase("printer and server started")
        browser, downloads = make_browser(work)
        phase("browser started")
        browser.get(address)
        wait(browser, "the device information", density_input)
        assert "token" not in browser.current_url, browser.current_url
        wait(browser, "the block list", lambda b: log_entry(b, "Read block list", "result 1"))
        os.makedirs(args.out, exist_ok=True)
        browser.save_screenshot(os.path.join(args.out, "page.png"))
        phase("page loaded, screenshot kept")

        check_paper_state(browser)
        phase("paper state and last contact shown")
        check_session_renewal(browser)
        phase("a refused session renewed by the page")
        check_edit_and_write(browser, api)
        phase("value edited, written and read back")
        check_blocks(browser, api, work, downloads)
        phase("block uploaded, downloaded and deleted")
        check_settings_file(browser, api, work, downloads)
        phase("backup downloaded, profile compared and applied")
        check_silent_printer(browser, work)
        phase("silent printer's time-out shown, page answering meanwhile")
        check_cross_origin(browser, api, base)
        phase("foreign page refused")

        # The printer itself, once the page's server has let go of it.
        browser.quit()
        browser = None
        processes.end(server)
        got = subprocess.run([args.palvex, "--port", f"tcp://{printer}", "get", "Setting/Density"],
                             capture_output=True, text=True, timeout=30)
        assert got.returncode == 0 and got.stdout.strip() == "6", (got.returncode, got.stdout, got.stderr)
        got = subprocess.run([args.palvex, "--port", f"tcp://{printer}", "get", "Setting/Buzzer"],
                             capture_output=True, text=True, timeout=30)
        assert got.returncode == 0 and got.stdout.strip() == "On", (got.returncode, got.stdout, got.stderr)
        phase("value read from the printer with palvex get")
        print("browser test passed")
        return 0
    finally:
        if browser is not None:
            browser.quit()
        processes.end_all()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
