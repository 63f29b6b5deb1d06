"""Headless Chromium through its driver, for the gallery's browser test and its README picture.

Chromium is found on PATH (chromium, chromium-browser) or in $GALLERY_CHROMIUM, its driver on
PATH (chromedriver) or in $GALLERY_CHROMEDRIVER.
"""
import os
import shutil


def find_program(setting, names):
    if os.environ.get(setting):
        return os.environ[setting]
    return next((shutil.which(n) for n in names if shutil.which(n)), None)


def find_browser():
    """Chromium and its driver, or None for either one that is not there."""
    return (find_program("GALLERY_CHROMIUM", ["chromium", "chromium-browser"]),
            find_program("GALLERY_CHROMEDRIVER", ["chromedriver"]))


def start(chromium, chromedriver, profile, extra_flags=(), browser_log=False):
    """A headless browser with its own profile directory, quiet on the network."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage", "--mute-audio",
                 "--user-data-dir=" + profile, *extra_flags]:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    if browser_log:
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(chromedriver), options=options)
