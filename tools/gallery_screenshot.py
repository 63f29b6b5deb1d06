#!/usr/bin/python3
"""The README's picture of the demo pack's gallery, taken in headless Chromium.

usage: gallery_screenshot.py MORVANTI PACK OUT.png
Chromium is found on PATH (chromium, chromium-browser) or in $GALLERY_CHROMIUM, its driver on
PATH (chromedriver) or in $GALLERY_CHROMEDRIVER.
"""
import os
import shutil
import subprocess
import sys
import tempfile

import headless_chromium


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    morvanti, pack, out = sys.argv[1:]
    chromium, chromedriver = headless_chromium.find_browser()
    if not chromium or not chromedriver:
        print("gallery_screenshot: headless Chromium and its driver are needed", file=sys.stderr)
        return 1
    work = tempfile.mkdtemp(prefix="gallery-screenshot-")
    try:
        site = os.path.join(work, "site")
        subprocess.run([morvanti, "--gallery", pack, site], check=True)
        driver = headless_chromium.start(chromium, chromedriver, os.path.join(work, "profile"),
                                         ["--hide-scrollbars", "--window-size=1280,960"])
        try:
            driver.get("file://" + os.path.join(site, "index.html"))
            driver.execute_async_script(
                "const done = arguments[0];"
                "const wait = () => [...document.images].every(i => i.complete) ? done() : setTimeout(wait, 50);"
                "wait();")
            driver.save_screenshot(out)
        finally:
            driver.quit()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
