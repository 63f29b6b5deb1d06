#!/usr/bin/python3
"""morvanti --gallery in a real browser: the demo pack's site and a hostile one opened from
file:// in headless Chromium. Every image loads, every tune has a duration, the console holds
no error (a Content-Security-Policy violation is one), the keys go through the pages, each
piece's picture is --png's byte for byte, every hostile name and SAUCE text shows as text and
no script of theirs runs; tidy finds nothing on any page; an OUTDIR that is not empty is
refused and left as it was.

usage: gallery_browser_test.py MORVANTI DEMO_PACK WORK_DIR
Chromium is found on PATH (chromium, chromium-browser) or in $GALLERY_CHROMIUM, its driver on
PATH (chromedriver) or in $GALLERY_CHROMEDRIVER; without them the test is skipped (status 77).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import headless_chromium  # noqa: E402

SKIPPED = 77
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what, flush=True)
    return condition


def gallery(morvanti, pack, out, *options):
    return subprocess.run([morvanti, "--gallery", *options, pack, out], capture_output=True)


def sauce(title, author, comments):
    """The art's end mark, a comment block and a SAUCE record, as the viewer reads them."""
    def field(text, width, pad=b" "):
        data = text.encode("cp437")[:width]
        return data + pad * (width - len(data))
    block = b"COMNT" + b"".join(field(line, 64) for line in comments) if comments else b""
    record = (b"SAUCE00" + field(title, 35) + field(author, 20) + field("ZENTO", 20) + b"19960614" +
              (0).to_bytes(4, "little") + bytes([1, 1]) + (80).to_bytes(2, "little") + (3).to_bytes(2, "little") +
              bytes(4) + bytes([len(comments), 0]) + field("IBM VGA", 22, b"\0"))
    return b"\x1a" + block + record


HOSTILE_TITLE = "</title><script>pwned=1</script>"
HOSTILE_COMMENT = "<img src=x onerror=pwned=1>"
HOSTILE_NAMES = [
    b"<script>pwned=1<!--.ANS",
    b'" onmouseover="pwned=1" x=".ANS',
    b"'single' & amp;.ASC",
    b"..\\..\\UP.ANS",
    b"ctl\x1b[31m\x07\x01.NFO",
    b"bad utf8 \xff\xfe.TXT",
]


def hostile_pack(work):
    """A directory of hostile names, and a ZIP whose names lead outside the pack."""
    pack = os.path.join(work, "hostile")
    os.makedirs(pack)
    art = b"\x1b[1;33mhostile\x1b[0m art\r\n"
    for name in HOSTILE_NAMES:
        with open(os.path.join(os.fsencode(pack), name), "wb") as f:
            f.write(art)
    with open(os.path.join(pack, "SAUCE.ANS"), "wb") as f:
        f.write(art + sauce(HOSTILE_TITLE, "<b>bold</b>&amp;", [HOSTILE_COMMENT, "second 'line' \"here\""]))
    archive = os.path.join(work, "hostile.zip")
    with zipfile.ZipFile(archive, "w") as z:
        z.writestr("INSIDE.ANS", art)
        z.writestr("../ESCAPE.ANS", art)
        z.writestr("deep/../../ESCAPE2.ANS", art)
    return pack, archive


def tidy_finds_nothing(site):
    tidy = shutil.which("tidy")
    if not check(tidy is not None, "tidy is installed"):
        return
    for page in sorted(p for p in os.listdir(site) if p.endswith(".html")):
        run = subprocess.run([tidy, "-q", "-e", os.path.join(site, page)], capture_output=True, text=True)
        check(run.returncode == 0 and run.stdout + run.stderr == "",
              "tidy finds nothing on %s: %s" % (page, (run.stdout + run.stderr).strip()))


LOADED = """
const done = arguments[arguments.length - 1];
const settled = () => [...document.images].every(i => i.complete) &&
    [...document.querySelectorAll('audio')].every(a => a.readyState >= 1 || a.error);
const report = () => done({
  images: [...document.images].map(i => ({src: i.getAttribute('src'), width: i.naturalWidth, alt: i.alt})),
  audio: [...document.querySelectorAll('audio')].map(a => ({src: a.getAttribute('src'), duration: a.duration})),
  pwned: typeof window.pwned !== 'undefined'});
const start = Date.now();
const wait = () => (settled() || Date.now() - start > 20000) ? report() : setTimeout(wait, 50);
wait();
"""


def open_page(driver, path):
    driver.get("file://" + path)
    state = driver.execute_async_script(LOADED)
    errors = [e for e in driver.get_log("browser") if e.get("level") == "SEVERE"]
    page = os.path.basename(path)
    check(not errors, "no error in the console on %s: %s" % (page, errors))
    check(not state["pwned"], "window.pwned is not set on " + page)
    for image in state["images"]:
        check(image["width"] > 0, "%s loads on %s" % (image["src"], page))
        check(image["alt"] != "", "%s has alt text on %s" % (image["src"], page))
    for audio in state["audio"]:
        duration = audio["duration"]
        check(isinstance(duration, (int, float)) and duration > 0, "%s has a duration on %s (%r)" %
              (audio["src"], page, duration))
    return state


def pages_of(site):
    return sorted(p for p in os.listdir(site) if re.fullmatch(r"piece-\d+\.html", p))


def visit_every_page(driver, site):
    index = open_page(driver, os.path.join(site, "index.html"))
    for page in pages_of(site):
        open_page(driver, os.path.join(site, page))
    return index


def keys_go_through(driver, site):
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
    driver.get("file://" + os.path.join(site, "piece-0001.html"))
    steps = [(Keys.ARROW_RIGHT, "piece-0002.html"), (Keys.ARROW_LEFT, "piece-0001.html"), (Keys.ESCAPE, "index.html")]
    for key, page in steps:
        before = driver.current_url
        ActionChains(driver).send_keys(key).perform()
        for _ in range(100):
            if driver.current_url != before:
                break
            driver.implicitly_wait(0.05)
            driver.execute_script("return 0")
        check(driver.current_url.endswith("/" + page), "the key leads to %s (at %s)" % (page, driver.current_url))


def pictures_are_png_s(driver, morvanti, pack, site, work):
    """Each piece page's picture, as the page names it, against --png of the file of the pack."""
    names = {}
    for page in pages_of(site):
        driver.get("file://" + os.path.join(site, page))
        name = driver.find_element("css selector", "h1").text
        pictures = driver.execute_script("return [...document.querySelectorAll('img.art')].map(i => i.src)")
        if not pictures:
            continue
        picture = pictures[0]
        check(picture.startswith("file://"), "the picture of %s is a file of the site" % page)
        out = os.path.join(work, "png-" + page + ".png")
        run = subprocess.run([morvanti, "--png", os.path.join(pack, name), out], capture_output=True)
        if check(run.returncode == 0, "--png %s: %s" % (name, run.stderr)):
            with open(out, "rb") as a, open(picture[len("file://"):], "rb") as b:
                check(a.read() == b.read(), "the picture of %s is --png's byte for byte" % name)
        names[page] = name
    return names


def demo_checks(driver, morvanti, pack, work):
    site = os.path.join(work, "demo")
    run = gallery(morvanti, pack, site)
    if not check(run.returncode == 0 and run.stderr == b"", "the demo pack's gallery is made: %s" % run.stderr):
        return
    tidy_finds_nothing(site)
    index = visit_every_page(driver, site)
    check(len(index["audio"]) == 2, "the index holds both tunes")
    check(any(i["src"].startswith("pictures/") for i in index["images"]), "FILE_ID.DIZ stands at the top")
    keys_go_through(driver, site)
    driver.get("file://" + os.path.join(site, "index.html"))
    tiles = driver.execute_script("return [...document.querySelectorAll('.tile .name')].map(e => e.textContent)")
    kinds = [t.rsplit(".", 1)[-1] for t in tiles]
    order = ["ZEN", "ANS", "ICE", "ASC", "NFO", "DIZ", "TXT", "GIF", "RIP"]
    check(kinds == sorted(kinds, key=order.index), "the tiles go by kind in the list's order: %s" % tiles)
    check(tiles[0] == "00README.ZEN", "the read-me comes first: %s" % tiles[:1])
    whys = driver.execute_script("return [...document.querySelectorAll('.tile .why')].map(e => e.textContent)")
    check(len(whys) == 2 and any("VECTORIX" in w for w in whys), "the RIP file and the giant picture say why: %s" % whys)
    names = pictures_are_png_s(driver, morvanti, pack, site, work)
    check("NEON.ANS" in names.values() and "AURORA.GIF" in names.values(), "text and pictures were compared")


def hostile_checks(driver, morvanti, work):
    pack, archive = hostile_pack(work)
    site = os.path.join(work, "hostile-site")
    run = gallery(morvanti, pack, site)
    if not check(run.returncode == 0, "the hostile pack's gallery is made: %s" % run.stderr):
        return
    tidy_finds_nothing(site)
    check(all(re.fullmatch(r"[a-z0-9./-]+", os.path.relpath(os.path.join(d, f), site))
              for d, _, files in os.walk(site) for f in files), "the site's own names are plain ASCII")
    visit_every_page(driver, site)
    driver.get("file://" + os.path.join(site, "index.html"))
    tiles = driver.execute_script("return [...document.querySelectorAll('.tile .name')].map(e => e.textContent)")
    for name in HOSTILE_NAMES:
        shown = "".join(chr(b) if 0x20 <= b < 0x7f else "\\x%02x" % b for b in name)
        check(shown in tiles, "the name %r shows as text: %s" % (name, tiles))
    check(not driver.execute_script("return typeof window.pwned !== 'undefined'"), "no name ran a script")
    page = next(p for p in pages_of(site) if "SAUCE.ANS" in open(os.path.join(site, p), encoding="utf-8").read()
                and "<h1>SAUCE.ANS</h1>" in open(os.path.join(site, p), encoding="utf-8").read())
    driver.get("file://" + os.path.join(site, page))
    facts = driver.execute_script("return [...document.querySelectorAll('.sauce dd')].map(e => e.textContent)")
    check(HOSTILE_TITLE in facts, "the SAUCE title shows as text: %s" % facts)
    check(HOSTILE_TITLE in driver.title, "the SAUCE title stays in the page's title: %r" % driver.title)
    check(any(HOSTILE_COMMENT in f for f in facts), "the comment shows as text: %s" % facts)
    check(driver.execute_script("return document.querySelectorAll('img:not(.art)').length") == 0,
          "the comment made no image")
    check(not driver.execute_script("return typeof window.pwned !== 'undefined'"), "no SAUCE text ran a script")

    zip_site = os.path.join(work, "zip-site")
    run = gallery(morvanti, archive, zip_site)
    check(run.returncode == 0 and b"2 names that lead outside the pack" in run.stderr,
          "the archive's names outside are left out and told: %s" % run.stderr)
    check(not os.path.exists(os.path.join(work, "ESCAPE.ANS")) and not os.path.exists(os.path.join(work, "ESCAPE2.ANS")),
          "nothing is written outside OUTDIR")
    visit_every_page(driver, zip_site)


def full_outdir_is_refused(morvanti, pack, work):
    out = os.path.join(work, "full")
    os.makedirs(out)
    with open(os.path.join(out, "keep.txt"), "w") as f:
        f.write("the user's own\n")
    run = gallery(morvanti, pack, out)
    check(run.returncode == 1 and run.stderr.count(b"\n") == 1 and b"is not empty" in run.stderr,
          "a full OUTDIR is refused in one line: %s" % run.stderr)
    check(os.listdir(out) == ["keep.txt"] and open(os.path.join(out, "keep.txt")).read() == "the user's own\n",
          "a full OUTDIR is left as it was")
    check(not [n for n in os.listdir(work) if ".gallery-" in n], "nothing is left beside OUTDIR")


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    morvanti, pack, work = sys.argv[1:]
    chromium, chromedriver = headless_chromium.find_browser()
    try:
        import selenium  # noqa: F401
    except ImportError:
        chromium = None
    if not chromium or not chromedriver:
        print("skipped: headless Chromium with its driver and python3-selenium are needed "
              "(apt-get install chromium chromium-driver python3-selenium)")
        return SKIPPED
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    full_outdir_is_refused(morvanti, pack, work)
    profile = tempfile.mkdtemp(prefix="gallery-chromium-")
    driver = headless_chromium.start(chromium, chromedriver, profile, browser_log=True)
    try:
        demo_checks(driver, morvanti, pack, work)
        hostile_checks(driver, morvanti, work)
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
    if failures:
        print("%d checks failed" % len(failures))
        return 1
    print("every check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
