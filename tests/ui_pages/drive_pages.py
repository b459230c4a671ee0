#!/usr/bin/python3
"""Drives the converter and controller pages in headless Debian chromium.

Run by test_ui_pages, which serves the pages through the real UI server and
holds a plug-in client on each page's instance. Requests to it go to stdout
one per line (SEND/LOG/CLEAR/DONE), its answers come on stdin. Exits 0 when
every check passed; failures are reported on stderr.
"""
import os
import shutil
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

failures = []
checks = [0]


def check(condition, what):
    checks[0] += 1
    if not condition:
        failures.append(what)
        print("FAILED: " + what, file=sys.stderr, flush=True)


request_lock = threading.Lock()


def request(line):
    with request_lock:
        print(line, flush=True)
        return sys.stdin.readline().strip()


def send(kind, key, value):
    return request("SEND %d %d %r" % (kind, key, float(value))) == "OK"


def log(kind):
    """What the kind's plug-in client received since its last clear: (key, value) pairs."""
    entries = []
    for item in request("LOG %d" % kind).split():
        key, value = item.split(":")
        entries.append((int(key), float(value)))
    return entries


def clear(kind):
    request("CLEAR %d" % kind)


def wait_until(condition, seconds=15.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.02)
    return condition()


def control(browser, key):
    return browser.find_element(By.CSS_SELECTOR, '[data-key="%d"]' % key)


def number_of(browser, key):
    return float(control(browser, key).get_attribute("value"))


def open_page(browser, port, obj, instance):
    browser.get("http://127.0.0.1:%d/%s/index.html?idx=%d" % (port, obj, instance))
    # The link is open once the page's request for the state has gone out.
    return wait_until(lambda: browser.execute_script(
        "return typeof zevLink !== 'undefined' && zevLink.socket.readyState === 1"))


def check_placeholders(browser, port, instance, name):
    idx, version, server = browser.execute_script("return [idx, version, server]")
    check(idx == "%04d" % instance if instance < 10000 else str(instance)[:4], name + ": idx placeholder " + idx)
    check(version == "   3.3.3", name + ": version placeholder %r" % version)
    expected = "ws://127.0.0.1:%d" % port
    check(server == expected.ljust(40), name + ": server placeholder %r" % server)


def page_values(entries):
    """Values that came from the page: the peer's own sends are echoed too."""
    return [entry for entry in entries if entry[0] not in (0, 3, 4)]


def screenshot(browser, name):
    """Each page as a PNG to look at, beside the widget gallery."""
    if len(sys.argv) > 1:
        os.makedirs(sys.argv[1], exist_ok=True)
        browser.save_screenshot(os.path.join(sys.argv[1], name + ".png"))


def check_binaural_rate_notice(browser, kind, name, key):
    """The notice row shows only while the processor's key is 1 (its rate has no binaural filters)."""
    check(not control(browser, key).is_displayed(), "%s: binaural notice hidden at first" % name)
    for value, shown in ((1, True), (0, False), (1, True)):
        check(send(kind, key, value), "%s: peer sends %d = %d" % (name, key, value))
        check(wait_until(lambda: control(browser, key).is_displayed() == shown),
              "%s: binaural notice %s for %d" % (name, "shown" if shown else "hidden", value))
    text = control(browser, key).text
    check(text == "Binaural monitoring needs a sample rate of 44.1, 48, 96 or 192 kHz.",
          "%s: binaural notice text %r" % (name, text))
    check(control(browser, key).tag_name == "output", "%s: key %d read-only" % (name, key))


def check_fractional_lists(browser, kind, name, cases):
    """A fractional value on a list key shows the entry the plug-in uses: the integer part."""
    for key, value, shown in cases:
        check(send(kind, key, value), "%s: peer sends %r on list key %d" % (name, value, key))
        check(wait_until(lambda: control(browser, key).get_attribute("value") == shown, 5.0),
              "%s: list key %d shows %r for %r, not %r" % (name, key, control(browser, key).get_attribute("value"),
                                                           value, shown))
    clear(kind)


def converter_checks(browser, port, instance):
    kind = 0
    # A value set before the page loads is shown from the attach replay.
    check(send(kind, 7, -30.0), "converter: send before load")
    # The server relays our value back to our client once it holds it.
    check(wait_until(lambda: (7, -30.0) in log(kind), 5.0), "converter: value before load relayed %r" % log(kind))
    clear(kind)
    check(open_page(browser, port, "converter", instance), "converter: the WebSocket opens")
    check_placeholders(browser, port, instance, "converter")
    check(wait_until(lambda: number_of(browser, 7) == -30.0), "converter: replayed value shown")
    # Both replays (attach and key 0) are applied without sending anything
    # (a fixed wait: it shows that nothing is sent).
    time.sleep(0.5)
    check(log(kind) == [], "converter: nothing sent on load: %r" % log(kind))

    # A drag sends gesture begin, values, gesture end, all on key 5.
    slider = control(browser, 5)
    clear(kind)
    # While it is dragged the slider ignores its key's echoes and values:
    # the peer sends mid-drag, and the slider's values are sampled each frame.
    browser.execute_script(
        "var s = arguments[0]; window.zevSeen = [];"
        "(function sample() { zevSeen.push(Number(s.value)); requestAnimationFrame(sample); })();", slider)
    # The peer sends once the gesture has begun, however late the browser
    # starts the drag on a loaded machine.
    def send_mid_drag():
        if wait_until(lambda: any(entry[0] == 1 for entry in log(kind)), 10.0):
            send(kind, 5, 100.0)
    peer = threading.Thread(target=send_mid_drag)
    peer.start()
    ActionChains(browser).click_and_hold(slider).move_by_offset(20, 0).pause(0.8) \
        .move_by_offset(30, 0).release().perform()
    peer.join()
    check(100.0 not in browser.execute_script("return zevSeen"), "converter: a dragged slider followed an echo")
    check(wait_until(lambda: any(entry[0] == 2 for entry in log(kind))), "converter: drag ends with key 2")
    entries = log(kind)
    check(len(entries) >= 3 and entries[0] == (1, 5.0) and entries[-1] == (2, 5.0), "converter: drag %r" % entries)
    middle = entries[1:-1]
    check(middle and all(entry[0] == 5 for entry in middle), "converter: drag values on key 5 %r" % entries)
    check(middle and abs(middle[-1][1] - number_of(browser, 5)) < 1e-9, "converter: last value is the slider's %r %r" % (entries, number_of(browser, 5)))

    # A value from the peer moves the control; the page sends nothing back.
    clear(kind)
    check(send(kind, 6, 42.5), "converter: peer send")
    check(wait_until(lambda: number_of(browser, 6) == 42.5), "converter: peer value shown")
    check(send(kind, 9, 3), "converter: peer sends the output list")
    check(wait_until(lambda: Select(control(browser, 9)).first_selected_option.get_attribute("value") == "3"),
          "converter: list follows the peer")
    check(wait_until(lambda: (9, 3.0) in log(kind), 5.0), "converter: the peer's own values relayed back %r" % log(kind))
    time.sleep(0.3)  # a fixed wait: shows that the page sends nothing back
    check(log(kind) == [(6, 42.5), (9, 3.0)], "converter: only the peer's own echoes %r" % log(kind))

    # Another replay (key 0 again) changes nothing and sends nothing.
    before = [number_of(browser, key) for key in (5, 6, 7, 8)]
    clear(kind)
    browser.execute_script("zevLink.send(0, 0)")
    time.sleep(0.4)  # a fixed wait: shows that nothing changes and nothing is sent
    check([number_of(browser, key) for key in (5, 6, 7, 8)] == before, "converter: second replay changed values")
    check(log(kind) == [], "converter: second replay made the page send %r" % log(kind))

    # Frames of another instance or kind are dropped by the page.
    browser.execute_script(
        "var b = new ArrayBuffer(14), v = new DataView(b);"
        "v.setUint16(0, 0, true); v.setUint16(2, zevLink.instance + 1, true);"
        "v.setUint16(4, 6, true); v.setFloat64(6, -99, true); zevLink.receive(b);"
        "v.setUint16(0, 1, true); v.setUint16(2, zevLink.instance, true); zevLink.receive(b);")
    check(number_of(browser, 6) == 42.5, "converter: a foreign frame moved a control")

    check_binaural_rate_notice(browser, kind, "converter", 11)
    check_fractional_lists(browser, kind, "converter", [(9, 2.7, "2"), (10, 1.5, "1"), (9, 0.25, "0")])
    screenshot(browser, "converter")
    check(send(kind, 11, 0), "converter: peer sends 11 = 0")
    # The page hides the notice once the value reached it; the relay of our own
    # value may still be on its way to the client, whose log the next checks clear.
    check(wait_until(lambda: not control(browser, 11).is_displayed()), "converter: binaural notice hidden again")
    wait_until(lambda: (11, 0.0) in log(kind), 2.0)
    reach_every_key(browser, kind, "converter", sliders=[5, 6, 7, 8], lists=[9, 10], toggles=[], numbers=[])


def reach_every_key(browser, kind, name, sliders, lists, toggles, numbers):
    for key in sliders:
        clear(kind)
        element = control(browser, key)
        browser.execute_script("arguments[0].scrollIntoView()", element)
        element.send_keys(Keys.ARROW_LEFT if number_of(browser, key) > float(element.get_attribute("min"))
                          else Keys.ARROW_RIGHT)
        check(wait_until(lambda: [e[0] for e in log(kind)] == [1, key, 2]),
              "%s: key %d by keyboard %r" % (name, key, log(kind)))
        check(wait_until(lambda: abs(log(kind)[1][1] - number_of(browser, key)) < 1e-9),
              "%s: key %d value in units" % (name, key))
    for key in lists:
        clear(kind)
        select = Select(control(browser, key))
        current = int(select.first_selected_option.get_attribute("value"))
        target = 1 if current == 0 else 0
        select.select_by_value(str(target))
        check(wait_until(lambda: log(kind) == [(key, float(target))]), "%s: list key %d %r" % (name, key, log(kind)))
    for key in toggles:
        clear(kind)
        element = control(browser, key)
        browser.execute_script("arguments[0].scrollIntoView()", element)
        on = element.is_selected()
        element.click()
        check(wait_until(lambda: log(kind) == [(key, 0.0 if on else 1.0)]),
              "%s: toggle key %d %r" % (name, key, log(kind)))
    for key in numbers:
        clear(kind)
        element = control(browser, key)
        browser.execute_script("arguments[0].scrollIntoView()", element)
        element.clear()
        element.send_keys("-12", Keys.TAB)
        check(wait_until(lambda: log(kind) == [(key, -12.0)]), "%s: number key %d %r" % (name, key, log(kind)))


def controller_checks(browser, port, instance):
    kind = 1
    clear(kind)
    check(open_page(browser, port, "controller", instance), "controller: the WebSocket opens")
    check_placeholders(browser, port, instance, "controller")
    # The server's defaults, shown from the replay.
    defaults = {5: 12.0, 6: 20.0, 7: 18.0, 8: 0.0, 9: 0.8, 14: 90.0}
    check(wait_until(lambda: all(abs(number_of(browser, k) - v) < 1e-9 for k, v in defaults.items())),
          "controller: defaults shown")
    check(control(browser, 16).is_selected() and not control(browser, 24).is_selected(),
          "controller: toggles from defaults")
    check(control(browser, 27).text == "25.00 fps", "controller: frame rate %r" % control(browser, 27).text)
    time.sleep(0.3)  # a fixed wait: shows that nothing is sent
    check(log(kind) == [], "controller: nothing sent on load %r" % log(kind))

    # Key 22 only while the host is Pro Tools (key 23 is 1).
    check(not control(browser, 22).is_displayed(), "controller: key 22 hidden")
    check(send(kind, 23, 1), "controller: peer sends 23")
    check(wait_until(lambda: control(browser, 22).is_displayed()), "controller: key 22 shown for Pro Tools")
    check(send(kind, 27, 29.97), "controller: peer sends 27")
    check(wait_until(lambda: control(browser, 27).text == "29.97 fps"), "controller: frame rate follows")
    # Read-only keys are not inputs.
    for key in (23, 27):
        check(control(browser, key).tag_name == "output", "controller: key %d read-only" % key)

    check_binaural_rate_notice(browser, kind, "controller", 15)
    check_fractional_lists(browser, kind, "controller", [(26, 1.9, "1"), (26, 0.4, "0")])
    screenshot(browser, "controller")
    check(send(kind, 15, 0), "controller: peer sends 15 = 0")
    # The page hides the notice once the value reached it; the relay of our own
    # value may still be on its way to the client, whose log the next checks clear.
    check(wait_until(lambda: not control(browser, 15).is_displayed()), "controller: binaural notice hidden again")
    wait_until(lambda: (15, 0.0) in log(kind), 2.0)
    reach_every_key(browser, kind, "controller",
                    sliders=[5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18],
                    lists=[26], toggles=[16, 19, 20, 22, 24, 25], numbers=[21])
    check(send(kind, 23, 0), "controller: peer sends 23 = 0")
    check(wait_until(lambda: not control(browser, 22).is_displayed()), "controller: key 22 hidden again")


def main():
    hello = sys.stdin.readline().split()
    port, converter, controller = int(hello[1]), int(hello[2]), int(hello[3])
    profile = tempfile.mkdtemp(prefix="zev_chromium_")
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless=new", "--user-data-dir=" + profile, "--no-sandbox", "--disable-gpu",
                 "--disable-background-networking", "--disable-quic", "--no-first-run",
                 "--disable-component-update", "--disable-sync", "--window-size=420,1100"):
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "SEVERE"})
    browser = None
    try:
        browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        browser.set_page_load_timeout(15)
        converter_checks(browser, port, converter)
        controller_checks(browser, port, controller)
        errors = [entry for entry in browser.get_log("browser") if entry.get("level") == "SEVERE"]
        check(not errors, "page errors: %r" % errors)
    except Exception as error:  # a driver or browser failure is a failed check
        check(False, "driver: %r" % error)
    finally:
        if browser is not None:
            browser.quit()
        shutil.rmtree(profile, ignore_errors=True)
        print("DONE", flush=True)
    print("page checks: %d, failed: %d" % (checks[0], len(failures)), file=sys.stderr, flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
