#!/usr/bin/python3
"""Walks the reader's accessibility tree over AT-SPI, as a screen reader does.

Run inside a private D-Bus session on a virtual display (run_a11y.sh sets both up). Starts the
program, opens each dialog from its menu item, and checks that no control that takes the focus is
without a name, that names carry no mnemonic "&", and that the controls a user meets have their
roles. Every wait is bounded.
"""
import os
import re
import subprocess
import sys
import time

import pyatspi

APP_NAME = "Newsling"
failures = []


def wait_for(what, probe, timeout=30.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            found = probe()
        except Exception:  # the tree changes under us while windows come and go
            found = None
        if found:
            return found
        time.sleep(0.2)
    raise TimeoutError("gave up waiting for " + what)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == APP_NAME:
            return app
    return None


def descendants(acc, depth=0):
    yield acc
    if depth > 40:
        return
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from descendants(child, depth + 1)


def find(root, role, name):
    for acc in descendants(root):
        if acc.getRoleName() == role and acc.name == name:
            return acc
    return None


def window(role, name):
    app = application()
    if app is None:
        return None
    for i in range(app.childCount):
        top = app.getChildAtIndex(i)
        if top is not None and top.getRoleName() == role and top.name == name and \
                top.getState().contains(pyatspi.STATE_SHOWING):
            return top
    return None


def press(role, name, within_role, within_name):
    """Presses a control from another process: the program answers a press that opens a modal
    dialog only when the dialog closes, and this walker must go on meanwhile."""
    return subprocess.Popen([sys.executable, os.path.abspath(__file__), "--press",
                             within_role, within_name, role, name])


def press_here(within_role, within_name, role, name):
    top = wait_for(within_name, lambda: window(within_role, within_name), 20)
    target = wait_for(name, lambda: find(top, role, name), 20)
    try:
        target.queryAction().doAction(0)
    except Exception:
        pass  # the reply to a press that opened a modal dialog comes late or not at all


def dump(top):
    for acc in descendants(top):
        states = acc.getState()
        marks = [n for n, st in (("focusable", pyatspi.STATE_FOCUSABLE), ("showing", pyatspi.STATE_SHOWING))
                 if states.contains(st)]
        print(f"  [{acc.getRoleName()}] {acc.name!r} {acc.description!r} {' '.join(marks)}")


def check_window(top, label, expected_roles):
    if os.environ.get("A11Y_DUMP"):
        print(label)
        dump(top)
    unnamed = []
    for acc in descendants(top):
        states = acc.getState()
        if not (states.contains(pyatspi.STATE_FOCUSABLE) and states.contains(pyatspi.STATE_SHOWING)):
            continue
        role = acc.getRoleName()
        if role in ("table cell", "table column header"):
            continue  # read with their table, by their text
        if not acc.name.strip():
            unnamed.append(role)
        elif re.search(r"&\w", acc.name):
            failures.append(f"{label}: {role} {acc.name!r} keeps the mnemonic's ampersand")
    for role in unnamed:
        failures.append(f"{label}: a focusable {role} has no name")
    for role, name in expected_roles:
        if find(top, role, name) is None:
            failures.append(f"{label}: no {role} named {name!r}")


def open_dialog(menu_item, title, checks, close_button="Anuluj", role="dialog"):
    opener = press("menu item", menu_item, "frame", APP_NAME)
    try:
        dialog = wait_for(title, lambda: window(role, title), 30)
        check_window(dialog, title, checks)
        closer = press("push button", close_button, role, title)
        wait_for(title + " to close", lambda: window(role, title) is None, 30)
        closer.wait(30)
    finally:
        try:
            opener.wait(30)
        except subprocess.TimeoutExpired:
            opener.kill()


def main(program):
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    # The registry first, so the program finds the accessibility bus at its start.
    pyatspi.Registry.getDesktop(0)
    reader = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        main_window = wait_for("the main window", lambda: window("frame", APP_NAME), 60)
        check_window(main_window, "main window", [
            ("push button", "Dodaj nowy kanał"),
            ("page tab", "Kanały informacyjne"),
            ("page tab", "Archiwum"),
        ])
        open_dialog("Konfiguracja", "Ustawienia programu:", [
            ("check box", "Uaktualniaj kanały co:"),
            ("check box", "Używaj Proxy"),
            ("text", "Serwer proxy:"),
            ("password text", "Hasło:"),
            ("push button", "OK"),
            ("push button", "Anuluj"),
        ])
        open_dialog("Dodaj nowy kanał", "Dodaj nowy kanał RSS:", [
            ("push button", "Subskrybuj"),
            ("push button", "Anuluj"),
        ])
        open_dialog("Edytuj kanał", "Właściwości kanału:", [
            ("text", "Nazwa:"),
            ("text", "Adres URL:"),
            ("check box", "Aktualizuj automatycznie"),
            ("push button", "OK"),
            ("push button", "Anuluj"),
        ])
        open_dialog("O programie", "O programie", [("push button", "Zamknij")], close_button="Zamknij")
    finally:
        reader.terminate()
        try:
            reader.wait(30)
        except subprocess.TimeoutExpired:
            reader.kill()
            reader.wait(30)
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) == 6 and sys.argv[1] == "--press":
        press_here(*sys.argv[2:])
        sys.exit(0)
    sys.exit(main(sys.argv[1]))
