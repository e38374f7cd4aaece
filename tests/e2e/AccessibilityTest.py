#!/usr/bin/python3
"""The picture as a screen reader hears it, on a private X server and session bus.

A screen reader's side (pyatspi, in a process of its own, as Orca is) listens for windows being
activated and asks the registry for the program's application and its window. Without an
accessibility bus, the program loads nothing of it. Usage: AccessibilityTest.py PROGRAM
(`AccessibilityTest.py --listen` is the screen reader's side).
"""

import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = None
DEADLINE = 60  # seconds, for anything a loaded machine may be slow to do
PRAISE = "よくできました！"
LIBRARIES = ("libdbus-1", "libatspi", "libatk")


def listen():
    """Prints a line for each window of ours that is activated, with what the registry says of
    it, after a line that says the listener is registered."""
    import pyatspi
    from gi.repository import GLib

    def said(accessible):
        return {"name": accessible.name, "description": accessible.description,
                "role": accessible.getRoleName(),
                "states": sorted(str(state).split()[1] for state in accessible.getState().getStates())}

    def on_activate(event):
        application = event.source.getApplication()
        if application is None or application.name != "yokudeki":
            return
        found = [said(app.getChildAtIndex(i)) for app in pyatspi.Registry.getDesktop(0)
                 if app is not None and app.name == "yokudeki" for i in range(app.childCount)]
        print(json.dumps({"activated": said(event.source), "registry": found}), flush=True)

    pyatspi.Registry.registerEventListener(on_activate, "window:activate")
    # A call to the registry after registering: the listener's match is in place by its answer.
    print(json.dumps({"ready": pyatspi.Registry.getDesktop(0).childCount}), flush=True)
    GLib.timeout_add_seconds(DEADLINE * 2, pyatspi.Registry.stop)
    pyatspi.Registry.start()


def read(path):
    with open(path) as file:
        return file.read()


def processor_seconds(pid):
    """The processor time a process has used so far, user and system."""
    fields = read("/proc/%d/stat" % pid).rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def wait_until(predicate, what):
    end = time.monotonic() + DEADLINE
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


class Desktop:
    """An X server with a window manager and a session bus of its own; every process it starts
    is ended when it closes."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="yokudeki-a11y-")
        self.processes = []
        read, write = os.pipe()
        self.start(["Xvfb", "-displayfd", str(write), "-nolisten", "tcp", "-screen", "0",
                    "1024x768x24"], pass_fds=(write,))
        os.close(write)
        self.display = ":" + self.read_line(read, "Xvfb's display number")
        read, write = os.pipe()
        self.start(["dbus-daemon", "--session", "--nofork", "--print-address=" + str(write)],
                   pass_fds=(write,))
        os.close(write)
        self.bus = self.read_line(read, "the session bus's address")
        self.runtime = os.path.join(self.folder, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.env = dict(os.environ, DISPLAY=self.display, DBUS_SESSION_BUS_ADDRESS=self.bus,
                        XDG_RUNTIME_DIR=self.runtime, LANG="C.UTF-8", NO_AT_BRIDGE="0")
        self.env.pop("AT_SPI_BUS", None)
        self.start(["openbox"])
        wait_until(lambda: self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]).find("window id") >= 0,
                   "the window manager")

    def start(self, command, env=None, **options):
        process = subprocess.Popen(command, env=env or getattr(self, "env", None),
                                   stdin=subprocess.DEVNULL, stdout=options.pop("stdout", subprocess.DEVNULL),
                                   stderr=subprocess.DEVNULL, start_new_session=True, **options)
        self.processes.append(process)
        return process

    def read_line(self, descriptor, what):
        text = b""
        end = time.monotonic() + DEADLINE
        while not text.endswith(b"\n"):
            if not select.select([descriptor], [], [], max(0, end - time.monotonic()))[0]:
                raise AssertionError("timed out waiting for " + what)
            more = os.read(descriptor, 256)
            if not more:
                raise AssertionError("no " + what)
            text += more
        os.close(descriptor)
        return text.decode().strip()

    def run(self, command, env=None):
        return subprocess.run(command, env=env or self.env, capture_output=True, text=True,
                              timeout=DEADLINE).stdout

    def close(self):
        # The bus's helpers (the accessibility bus and its registry) are its children: each
        # session is ended whole.
        for process in reversed(self.processes):
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


class AccessibilityTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)

    def start_listener(self):
        listener = self.desktop.start([sys.executable, __file__, "--listen"], stdout=subprocess.PIPE)
        self.lines = listener.stdout
        self.assertIn("ready", self.next_line("the listener"))

    def next_line(self, what):
        if not select.select([self.lines], [], [], DEADLINE)[0]:
            raise AssertionError("timed out waiting for " + what)
        return json.loads(self.lines.readline() or "{}")

    def start_program(self, env=None, *arguments):
        return self.desktop.start([PROGRAM, "--figure", "1", *arguments], env=env)

    def window_shown(self):
        return wait_until(lambda: self.desktop.run(["xdotool", "search", "--name", "^1$"]).split(),
                          "the picture")[0]

    def click_and_expect_zero(self, program, window):
        self.desktop.run(["xdotool", "mousemove", "--window", window, "225", "225", "click", "1"])
        self.assertEqual(program.wait(timeout=DEADLINE), 0)

    def test_a_screen_reader_is_told_of_the_window_and_finds_it_in_either_language(self):
        # The messages in EUC-JP: what goes on the bus is UTF-8 all the same.
        locales = os.path.join(self.desktop.folder, "locales")
        os.mkdir(locales)
        subprocess.run(["localedef", "-i", "ja_JP", "-f", "EUC-JP",
                        os.path.join(locales, "ja_JP.eucJP")], check=True, capture_output=True)
        cases = [({"LANGUAGE": "en"}, "cherry blossom; a click anywhere on the picture closes it",
                  True),
                 ({"LANGUAGE": "ja"}, "桜。絵のどこをクリックしても閉じます", False),
                 ({"LOCPATH": locales, "LC_ALL": "ja_JP.eucJP"}, "桜。絵のどこをクリックしても閉じます",
                  True)]
        for language, description, from_display in cases:
            with self.subTest(str(language)):
                self.start_listener()
                env = dict(self.desktop.env, **language)
                if not from_display:
                    # Only the session bus tells of the accessibility bus now.
                    self.desktop.run(["xprop", "-root", "-remove", "AT_SPI_BUS"])
                program = self.start_program(env)
                window = self.window_shown()
                heard = self.next_line("the window's activation")
                expected = {"name": PRAISE, "description": description, "role": "frame"}
                activated = heard["activated"]
                self.assertEqual({key: activated[key] for key in expected}, expected)
                self.assertIn("ATSPI_STATE_ACTIVE", activated["states"])
                self.assertIn("ATSPI_STATE_FOCUSED", activated["states"])
                self.assertEqual([{key: found[key] for key in expected} for found in heard["registry"]],
                                 [expected])
                self.assertEqual(self.desktop.run(["xdotool", "getwindowname", window]).strip(), "1",
                                 "the title stays the figure's number")
                self.click_and_expect_zero(program, window)

    def test_a_bus_that_never_answers_keeps_the_picture_from_nothing(self):
        # A socket that takes connections and never says a word, as a hung bus would.
        import socket
        hung = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(hung.close)
        path = os.path.join(self.desktop.folder, "hung")
        hung.bind(path)
        hung.listen(8)
        self.desktop.run(["xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS",
                          "unix:path=" + path])
        program = self.start_program(dict(self.desktop.env, DBUS_SESSION_BUS_ADDRESS=""))
        window = self.window_shown()
        wait_until(lambda: "libdbus-1" in read("/proc/%d/maps" % program.pid), "the try")
        # While it waits for the bus, it sleeps: a second of it costs next to no processor time
        # (a loop woken for nothing would take most of a core, even on a loaded machine).
        before = processor_seconds(program.pid)
        time.sleep(1)
        self.assertLess(processor_seconds(program.pid) - before, 0.25)
        self.click_and_expect_zero(program, window)

    def test_without_an_announced_bus_nothing_is_loaded(self):
        unsafe = os.path.join(self.desktop.folder, "ran")
        cases = [
            ("no session bus, nothing on the display", {"DBUS_SESSION_BUS_ADDRESS": ""}, None),
            ("only a command on the display", {"DBUS_SESSION_BUS_ADDRESS": ""},
             "unixexec:path=/usr/bin/touch,argv1=" + unsafe),
        ]
        for name, changes, display_bus in cases:
            with self.subTest(name):
                if display_bus:
                    self.desktop.run(["xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set",
                                      "AT_SPI_BUS", display_bus])
                env = dict(self.desktop.env, **changes)
                log = os.path.join(self.desktop.folder, "trace")
                tracer = self.desktop.start(["strace", "-o", log, "-e", "trace=%file",
                                             PROGRAM, "--figure", "1"], env=env)
                window = self.window_shown()
                # The program looks for the user's bus socket when it decides whether a bus is
                # announced, after the picture is up and its idle work done (or it loads libdbus
                # instead, where it takes the display's address).
                looked_for = os.path.join(self.desktop.runtime, "bus")
                wait_until(lambda: looked_for in read(log) or "libdbus-1" in read(log),
                           "the look for a bus")
                self.assertNotIn("libdbus-1", read(log))
                children = "/proc/%d/task/%d/children" % (tracer.pid, tracer.pid)
                program = int(wait_until(lambda: read(children).split(), "the program")[0])
                maps = read("/proc/%d/maps" % program)
                for library in LIBRARIES:
                    self.assertNotIn(library, maps)
                self.assertFalse(os.path.exists(unsafe), "the display's command ran")
                self.click_and_expect_zero(tracer, window)
                self.desktop.run(["xprop", "-root", "-remove", "AT_SPI_BUS"])


if __name__ == "__main__":
    if sys.argv[1:] == ["--listen"]:
        listen()
    else:
        PROGRAM = sys.argv.pop(1)
        unittest.main()
