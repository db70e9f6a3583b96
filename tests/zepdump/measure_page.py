#!/usr/bin/env python3
"""Draws a page in headless Chromium at a given width, as a phone shows it
(mobile emulation: the layout is as wide as the screen only where the page
asks for it with its viewport line), and says how wide the laid-out page is,
then saves a picture of the whole page. Chromium is driven through its
DevTools protocol on a pipe (--remote-debugging-pipe: fd 3 in, fd 4 out, one
JSON message per NUL), so nothing in the page itself measures it.

Usage: measure_page.py CHROMIUM PAGE WIDTH PNG [mobile|desktop]
Prints one line: INNER_WIDTH SCROLL_WIDTH SCROLL_HEIGHT
  INNER_WIDTH   the layout viewport's width in CSS pixels (window.innerWidth)
  SCROLL_WIDTH  the width of the laid-out document (its scrollWidth): more
                than INNER_WIDTH means the page scrolls sideways
"""
import base64
import json
import os
import subprocess
import sys
import tempfile


class Browser:
    def __init__(self, chromium, profile):
        to_chrome_r, self.to_chrome = os.pipe()
        self.from_chrome, from_chrome_w = os.pipe()
        os.set_inheritable(to_chrome_r, True)
        os.set_inheritable(from_chrome_w, True)
        args = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--hide-scrollbars", "--user-data-dir=" + profile,
                "--remote-debugging-pipe"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium's sandbox refuses root

        def fds():
            os.dup2(to_chrome_r, 3)
            os.dup2(from_chrome_w, 4)

        self.proc = subprocess.Popen(args, preexec_fn=fds, pass_fds=(3, 4),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self.next_id = 0
        self.buffer = b""
        self.events = []

    def _read(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.from_chrome, 65536)
            if not chunk:
                sys.exit("chromium closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, session=None, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self.to_chrome, json.dumps(message).encode() + b"\0")
        while True:
            reply = self._read()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    sys.exit(f"{method}: {reply['error']}")
                return reply["result"]
            self.events.append(reply)

    def wait_for(self, method):
        while True:
            for k, event in enumerate(self.events):
                if event.get("method") == method:
                    del self.events[k]
                    return event
            self.events.append(self._read())

    def close(self):
        try:
            self.call("Browser.close")
        except SystemExit:
            pass
        self.proc.wait(timeout=30)


def main():
    if len(sys.argv) not in (5, 6):
        sys.exit(__doc__)
    chromium, page, width, png = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    mobile = len(sys.argv) == 6 and sys.argv[5] == "mobile"
    with tempfile.TemporaryDirectory() as profile:
        browser = Browser(chromium, profile)
        target = browser.call("Target.createTarget", url="about:blank")["targetId"]
        session = browser.call("Target.attachToTarget", targetId=target,
                               flatten=True)["sessionId"]
        browser.call("Page.enable", session)
        browser.call("Emulation.setDeviceMetricsOverride", session, width=width, height=800,
                     deviceScaleFactor=1, mobile=mobile)
        browser.call("Page.navigate", session, url="file://" + os.path.abspath(page))
        browser.wait_for("Page.loadEventFired")

        def value(expression):
            return browser.call("Runtime.evaluate", session, expression=expression,
                                returnByValue=True)["result"]["value"]

        inner = value("window.innerWidth")
        scroll_width = value("document.documentElement.scrollWidth")
        scroll_height = value("document.documentElement.scrollHeight")
        # The whole page in one picture, as wide as the screen.
        browser.call("Emulation.setDeviceMetricsOverride", session, width=width,
                     height=scroll_height, deviceScaleFactor=1, mobile=mobile)
        shot = browser.call("Page.captureScreenshot", session, format="png")["data"]
        with open(png, "wb") as out:
            out.write(base64.b64decode(shot))
        browser.close()
    print(inner, scroll_width, scroll_height)


if __name__ == "__main__":
    main()
