#!/usr/bin/python3
"""Reads the program's accessibility tree as a screen reader does.

Starts a private session bus (dbus-run-session), Xvfb, the AT-SPI bus
launcher and the program in a temporary working directory, then checks with
pyatspi that the controls carry Persian names and the expected roles, and
that Tab walks the search tab and the dock in the expected order.

Usage: atspi_tree.py PROGRAM IMAGE_DIR
Exit status 0 on success, 1 on a failed check, 77 when a tool is missing.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def wait_for(what, probe, seconds=30.0, step=0.2):
    """Polls `probe` until it returns something true; fails after `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            fail("gave up after %.0f s waiting for %s" % (seconds, what))
        time.sleep(step)


def wait_for_bus_name(name, seconds=30.0):
    """Returns once `name` has an owner on the session bus; fails after `seconds`."""
    from gi.repository import Gio, GLib

    loop = GLib.MainLoop()
    owners = []
    timed_out = []

    def appeared(connection, appeared_name, owner):
        owners.append(owner)
        loop.quit()

    def give_up():
        timed_out.append(True)
        loop.quit()
        return False

    # Watched without starting it: the bus would start a launcher of its own.
    watch = Gio.bus_watch_name(Gio.BusType.SESSION, name, Gio.BusNameWatcherFlags.NONE, appeared, None)
    timer = GLib.timeout_add(int(seconds * 1000), give_up)
    loop.run()
    Gio.bus_unwatch_name(watch)
    if not timed_out:
        GLib.source_remove(timer)
    if not owners:
        fail("gave up after %.0f s waiting for %s on the session bus" % (seconds, name))


def persian(text):
    return any("\u0600" <= letter <= "\u06ff" for letter in text or "")


def outer(program, images):
    """Re-runs this script inside a private session bus."""
    for tool in ("dbus-run-session", "Xvfb", "xdotool"):
        if not shutil.which(tool):
            print("SKIP: %s is not installed (scripts/setup.sh installs it)" % tool)
            return SKIP
    if not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
        print("SKIP: at-spi2-core is not installed (scripts/setup.sh installs it)")
        return SKIP
    import importlib.util
    if importlib.util.find_spec("pyatspi") is None:
        print("SKIP: python3-pyatspi is not installed (scripts/setup.sh installs it)")
        return SKIP
    command = ["dbus-run-session", "--", sys.executable, os.path.abspath(__file__), "--inner",
               os.path.abspath(program), os.path.abspath(images)]
    try:
        return subprocess.run(command, timeout=240, start_new_session=True).returncode
    except subprocess.TimeoutExpired:
        fail("the accessibility check did not end within 240 s")


class Processes:
    """Everything started here, ended in reverse order whatever happens."""

    def __init__(self):
        self.started = []

    def start(self, command, **options):
        process = subprocess.Popen(command, start_new_session=True, **options)
        self.started.append(process)
        return process

    def end(self):
        for process in reversed(self.started):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                    process.wait(timeout=5)
                except (ProcessLookupError, subprocess.TimeoutExpired):
                    try:
                        os.killpg(process.pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass


def start_display(processes):
    read_end, write_end = os.pipe()
    # Without -noreset the server resets whenever its last client leaves (the
    # bus launcher, once it has published the bus): a program connecting in
    # that moment is refused, and the published bus address is dropped.
    processes.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x900x24", "-nolisten", "tcp",
                     "-noreset"],
                    pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 20
    while not number.endswith(b"\n"):
        if time.monotonic() > deadline:
            fail("Xvfb did not report its display within 20 s")
        chunk = os.read(read_end, 16)
        if not chunk:
            fail("Xvfb ended before it reported its display")
        number += chunk
    os.close(read_end)
    return ":" + number.decode().strip()


def walk(accessible, depth=0):
    """Every descendant, depth first, bounded against a runaway tree."""
    if accessible is None or depth > 40:
        return
    yield accessible
    try:
        count = min(accessible.childCount, 400)
    except Exception:
        return
    for index in range(count):
        try:
            child = accessible.getChildAtIndex(index)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def describe(accessible):
    try:
        return "%s %r" % (accessible.getRoleName(), accessible.name)
    except Exception:
        return "(gone)"


def inner(program, images):
    processes = Processes()
    work = tempfile.mkdtemp(prefix="sorvand-atspi-")
    try:
        display = start_display(processes)
        environment = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1",
                           QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", XDG_CACHE_HOME=os.path.join(work, "cache"),
                           HOME=work, NO_AT_BRIDGE="0")
        environment.pop("WAYLAND_DISPLAY", None)
        processes.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=environment,
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Until this launcher holds the name, asking for the accessibility
        # bus makes the session bus start another one, without the display:
        # its registry then sends no key to the program.
        wait_for_bus_name("org.a11y.Bus")
        os.environ["DISPLAY"] = display
        import pyatspi

        shutil.copytree(images, os.path.join(work, "images"))
        log = open(os.path.join(work, "program.log"), "w")
        app = processes.start([program], cwd=work, env=environment, stdout=log, stderr=subprocess.STDOUT)

        desktop = pyatspi.Registry.getDesktop(0)

        def find_frame():
            if app.poll() is not None:
                fail("the program ended with status %s; its output:\n%s"
                     % (app.returncode, open(os.path.join(work, "program.log")).read()))
            for index in range(desktop.childCount):
                application = desktop.getChildAtIndex(index)
                if application is None or application.get_process_id() != app.pid:
                    continue
                for child in range(application.childCount):
                    frame = application.getChildAtIndex(child)
                    if frame and frame.getRole() == pyatspi.ROLE_FRAME and \
                            frame.getState().contains(pyatspi.STATE_SHOWING):
                        return frame
            return None

        frame = wait_for("the main window on the accessibility bus", find_frame, seconds=60)
        check_names(pyatspi, frame)
        check_tab_order(pyatspi, frame)
        print("PASS: names, roles and tab order", flush=True)
        return 0
    finally:
        processes.end()
        shutil.rmtree(work, ignore_errors=True)


def find(pyatspi, frame, name, role=None):
    for accessible in walk(frame):
        try:
            if accessible.name == name and (role is None or accessible.getRole() == role):
                return accessible
        except Exception:
            continue
    return None


def showing(pyatspi, accessible):
    try:
        return accessible.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def activate(pyatspi, frame, name, role):
    """Presses a tab or a tool box caption the way a screen reader does."""
    target = wait_for("%s %r" % (role, name), lambda: find(pyatspi, frame, name, role), seconds=10)
    action = target.queryAction()
    names = [action.getName(index).lower() for index in range(action.nActions)]
    # Pressing, not merely focusing: a focusable control offers both.
    for wanted in ("press", "click", "activate", "toggle"):
        if wanted in names:
            action.doAction(names.index(wanted))
            return target
    fail("%s %r offers no action to press it" % (role, name))


def unnamed_controls(pyatspi, frame):
    """Showing controls a user can reach by the keyboard without a Persian name."""
    reachable = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
                 pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT, pyatspi.ROLE_LIST, pyatspi.ROLE_TREE,
                 pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TABLE, pyatspi.ROLE_PAGE_TAB,
                 pyatspi.ROLE_PAGE_TAB_LIST, pyatspi.ROLE_PROGRESS_BAR, pyatspi.ROLE_COMBO_BOX}
    missing = []
    for accessible in walk(frame):
        try:
            state = accessible.getState()
            if accessible.getRole() not in reachable or not state.contains(pyatspi.STATE_SHOWING):
                continue
            if not state.contains(pyatspi.STATE_FOCUSABLE) and accessible.getRole() != pyatspi.ROLE_PAGE_TAB:
                continue
            if not persian(accessible.name):
                missing.append(describe(accessible))
        except Exception:
            continue
    return missing


# The one table of controls: accessible name, role, the page to bring to the
# front first (a tab or a tool box caption), and whether the name must be
# its own (not the visible text) because the control shows only an icon.
TABS = "page tab"
BOX = "tool box"
CONTROLS = [
    # A read-only text comes as a label that offers its text, as Qt gives it.
    ("تصاویر", "ROLE_PAGE_TAB", None),
    ("جستجو", "ROLE_PAGE_TAB", None),
    ("گالری تصاویر", "ROLE_LIST", (TABS, "تصاویر")),
    ("متن مطلب", "ROLE_LABEL", (TABS, None)),
    ("خواندن با صدا", "ROLE_PUSH_BUTTON", (TABS, None)),
    ("مطلب بعدی", "ROLE_PUSH_BUTTON", (TABS, None)),
    ("مطلب قبلی", "ROLE_PUSH_BUTTON", (TABS, None)),
    ("واژه‌های جستجو", "ROLE_TEXT", (TABS, "جستجو")),
    ("جستجو", "ROLE_PUSH_BUTTON", (TABS, "جستجو")),
    ("نتایج جستجو", "ROLE_TABLE", (TABS, "جستجو")),
    ("متن نتیجهٔ جستجو", "ROLE_LABEL", (TABS, "جستجو")),
    ("مطالب", "ROLE_PUSH_BUTTON", None),
    ("درخت کتابخانه", "ROLE_TREE", (BOX, "مطالب")),
    ("فهرست وبلاگها", "ROLE_TREE", (BOX, "وبلاگهای Sorvand")),
    ("به روز رسانی لیست", "ROLE_PUSH_BUTTON", (BOX, "دریافت آخرین فایلهای برنامه ،عکس ها و مطالب")),
    ("فهرست فایلهای قابل دریافت", "ROLE_TREE", (BOX, "دریافت آخرین فایلهای برنامه ،عکس ها و مطالب")),
    ("دانلود انتخاب شدها", "ROLE_PUSH_BUTTON", (BOX, "دریافت آخرین فایلهای برنامه ،عکس ها و مطالب")),
    ("ایجاد مطلب یا کتاب جدید", "ROLE_PUSH_BUTTON", (BOX, "همکاری در توسعه نرم افزار (افزودن وبلاگ،عکس،مطلب)")),
    ("افزودن وبلاگ", "ROLE_PUSH_BUTTON", (BOX, "همکاری در توسعه نرم افزار (افزودن وبلاگ،عکس،مطلب)")),
    ("افزودن عکس", "ROLE_PUSH_BUTTON", (BOX, "همکاری در توسعه نرم افزار (افزودن وبلاگ،عکس،مطلب)")),
    ("نشانک‌ها", "ROLE_LIST", (BOX, "نشانک‌ها")),
]


def roles(pyatspi, accessible_role):
    """Trees may come as tree or tree table, by the bridge's version."""
    role = getattr(pyatspi, accessible_role)
    if role == pyatspi.ROLE_TREE:
        return {pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE}
    return {role}


def bring_to_front(pyatspi, frame, page):
    kind, name = page
    if kind == TABS:
        if name is None:
            # The reading tab's label is the text's name: it is the second tab.
            tabs = [a for a in walk(frame) if a.getRole() == pyatspi.ROLE_PAGE_TAB]
            if len(tabs) < 3:
                fail("the tab bar shows %d tabs, not three" % len(tabs))
            target = tabs[1]
            target.queryAction().doAction(0)
        else:
            activate(pyatspi, frame, name, pyatspi.ROLE_PAGE_TAB)
    else:
        activate(pyatspi, frame, name, pyatspi.ROLE_PUSH_BUTTON)


def check_names(pyatspi, frame):
    problems = []
    seen_pages = set()
    for name, role_name, page in CONTROLS:
        if page:
            bring_to_front(pyatspi, frame, page)
        expected = roles(pyatspi, role_name)

        def found():
            for accessible in walk(frame):
                try:
                    if accessible.name == name and accessible.getRole() in expected and showing(pyatspi, accessible):
                        return accessible
                except Exception:
                    continue
            return None

        deadline = time.monotonic() + 10
        control = found()
        while control is None and time.monotonic() < deadline:
            time.sleep(0.2)
            control = found()
        if control is None:
            near = [describe(a) for a in walk(frame) if a.name == name]
            problems.append("no showing %s named %r (same name: %s)" % (role_name, name, near or "none"))
        if page and page not in seen_pages:
            seen_pages.add(page)
            for missing in unnamed_controls(pyatspi, frame):
                problems.append("on %r: a control without a Persian name: %s" % (page[1], missing))

    # Rows read as their item: the first rows of the library tree, the
    # gallery's tiles and the update list's rows all carry a Persian name.
    bring_to_front(pyatspi, frame, (BOX, "مطالب"))
    tree = find(pyatspi, frame, "درخت کتابخانه")
    # Only the name column is shown; the row's other cells are hidden.
    rows = [a for a in walk(tree) if a.getRole() in (pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_TREE_ITEM)
            and showing(pyatspi, a)][:5]
    if not rows or not all(persian(row.name) for row in rows):
        problems.append("library tree rows: %s" % [describe(row) for row in rows])
    bring_to_front(pyatspi, frame, (TABS, "تصاویر"))
    gallery = find(pyatspi, frame, "گالری تصاویر")
    tiles = [a for a in walk(gallery) if a.getRole() == pyatspi.ROLE_LIST_ITEM]
    if not tiles or not all(tile.name for tile in tiles):
        problems.append("gallery tiles without their picture's title: %s" % [describe(t) for t in tiles[:5]])
    if problems:
        fail("\n  ".join(["accessible names and roles:"] + problems))


def focused(pyatspi, frame):
    # The bus's cache follows the program only while an event loop runs;
    # this script runs none, so it asks afresh.
    frame.clear_cache()
    # The toolkit reports the current page tab as focused wherever the focus
    # is: it counts only when nothing else is focused.
    page_tab = None
    for accessible in walk(frame):
        try:
            if accessible.getState().contains(pyatspi.STATE_FOCUSED) and accessible.getRole() not in (
                    pyatspi.ROLE_FRAME, pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LIST_ITEM):
                if accessible.getRole() != pyatspi.ROLE_PAGE_TAB:
                    return accessible
                page_tab = page_tab or accessible
        except Exception:
            continue
    return page_tab


def check_tab_order(pyatspi, frame):
    # Without a window manager no window is active until it is given the
    # keyboard focus.
    windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(frame.get_process_id())],
                             capture_output=True, text=True, timeout=20).stdout.split()
    if not windows:
        fail("xdotool finds no window of the program")
    for window in windows:
        subprocess.run(["xdotool", "windowfocus", window], timeout=20, stderr=subprocess.DEVNULL)
    wait_for("the main window to be active", lambda: frame.getState().contains(pyatspi.STATE_ACTIVE), seconds=10)
    bring_to_front(pyatspi, frame, (TABS, "جستجو"))
    field = wait_for("the search field", lambda: find(pyatspi, frame, "واژه‌های جستجو", pyatspi.ROLE_TEXT))
    field.queryComponent().grabFocus()
    wait_for("focus in the search field",
             lambda: (lambda at: at is not None and at.name == "واژه‌های جستجو")(focused(pyatspi, frame)))
    # Right to left: the field, its button, the order of the hits (read by
    # the order chosen), the hits, the hit's text; then the dock at the left.
    expected = ["جستجو", "ترتیب کتابخانه", "نتایج جستجو", "متن نتیجهٔ جستجو"]
    walked = ["واژه‌های جستجو"]
    for name in expected:
        now = tab_on(pyatspi, frame, walked)
        walked.append(now.name)
        if now.name != name:
            fail("Tab walked %s; expected %r next" % (walked, name))
    # Onwards, every stop the bus reports as focused has a Persian name, and
    # Tab comes round to the search field. (Which dock controls it passes on
    # the way is checked inside the program by test_readaloud: under Xvfb the
    # bus does not report the focus on the tool box captions.)
    for _ in range(30):
        now = tab_on(pyatspi, frame, walked)
        walked.append(now.name)
        if not persian(now.name):
            fail("Tab reached a control without a Persian name: %s (walk: %s)" % (describe(now), walked))
        if now.name == "واژه‌های جستجو":
            return
    fail("Tab did not come round to the search field: %s" % walked)


def tab_on(pyatspi, frame, walked):
    """Presses Tab until the focus leaves the control it is on.

    A text with links keeps the focus for one Tab per link before it lets
    it go, so a few presses may be needed; a control that keeps it for
    more is a trap."""
    tab = 23  # the X key code of Tab
    before = focused(pyatspi, frame)
    for _ in range(12):
        pyatspi.Registry.generateKeyboardEvent(tab, None, pyatspi.KEY_PRESSRELEASE)
        deadline = time.monotonic() + 2
        while time.monotonic() < deadline:
            now = focused(pyatspi, frame)
            if now is not None and now != before:
                return now
            time.sleep(0.1)
    fail("Tab does not leave %s (walk so far: %s)" % (describe(before), walked))


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--inner":
        sys.exit(inner(sys.argv[2], sys.argv[3]))
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(outer(sys.argv[1], sys.argv[2]))
