#!/usr/bin/python3
"""Walks the reader's accessibility tree over AT-SPI, as a screen reader does.

Run inside a private D-Bus session on a virtual display (run_a11y.sh sets both up). Starts the
program, opens each dialog from its menu item, and checks that no control that takes the focus is
without a name, that names carry no mnemonic "&", and that the controls a user meets have their
roles. Every wait is bounded.
"""
import http.server
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

import pyatspi

APP_NAME = "Newsling"
NEWS_TITLE = "Druga wiadomość dnia"


def feed(titles):
    items = "".join(f"<item><title>{title}</title><link>http://127.0.0.1/{n}</link>"
                    f"<description>Treść</description></item>\n" for n, title in enumerate(titles))
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>"
            "<title>Kanał lokalny</title><link>http://127.0.0.1/</link><description>Test</description>\n"
            + items + "</channel></rss>\n").encode("utf-8")


# What the server answers, and how many times it was asked.
served = {"feed": feed(["Pierwsza wiadomość dnia"]), "requests": 0}
failures = []


class FeedHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = served["feed"]
        self.send_response(200)
        self.send_header("Content-Type", "application/rss+xml; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        served["requests"] += 1

    def log_message(self, *args):
        pass


def seed_tree(tool, port):
    """A tree of channels (one on this run's server) without the first-run question."""
    opml = f"""<?xml version="1.0" encoding="UTF-8"?>
<opml version="2.0"><head><title>Kanały</title></head><body>
<outline text="Wiadomości">
<outline type="rss" text="Kanał pierwszy" xmlUrl="http://127.0.0.1:{port}/kanal.xml"/>
</outline></body></opml>
"""
    with tempfile.NamedTemporaryFile("w", suffix=".opml", encoding="utf-8", delete=False) as file:
        file.write(opml)
    try:
        subprocess.run([tool, "--import-opml", file.name], check=True, stdout=subprocess.DEVNULL, timeout=60)
    finally:
        os.unlink(file.name)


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


def check_columns(top, label, tree, expected):
    """A list announces the columns on screen, none of its rows' hidden fields."""
    found = find(top, "tree", tree)
    columns = [acc.name for acc in descendants(found) if acc.getRoleName() == "table column header"] if found else None
    if columns != expected:
        failures.append(f"{label}: {tree} has columns {columns}")


def open_dialog(menu_item, title, checks, close_button="Anuluj", role="dialog", columns=None):
    opener = press("menu item", menu_item, "frame", APP_NAME)
    try:
        dialog = wait_for(title, lambda: window(role, title), 30)
        check_window(dialog, title, checks)
        if columns:
            check_columns(dialog, title, *columns)
        closer = press("push button", close_button, role, title)
        wait_for(title + " to close", lambda: window(role, title) is None, 30)
        closer.wait(30)
    finally:
        try:
            opener.wait(30)
        except subprocess.TimeoutExpired:
            opener.kill()


def notice_told():
    app = application()
    for i in range(app.childCount if app else 0):
        top = app.getChildAtIndex(i)
        if top is not None and top.getRoleName() == "notification" and NEWS_TITLE in top.name and \
                top.getState().contains(pyatspi.STATE_SHOWING):
            return top
    return None


def sync_all(main_window):
    """Runs "Synchronizuj wszystkie" and waits for its end: the server was asked and the
    command, disabled while a synchronisation runs, is enabled again."""
    asked = served["requests"]
    press("push button", "Synchronizuj wszystkie", "frame", APP_NAME).wait(60)
    button = find(main_window, "push button", "Synchronizuj wszystkie")
    wait_for("the synchronisation's end", lambda: served["requests"] > asked and
             button.getState().contains(pyatspi.STATE_ENABLED), 60)


def main(program, tool):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), FeedHandler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    seed_tree(tool, server.server_address[1])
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
            ("tree", "Lista kanałów"),
            ("tree", "Lista nagłówków"),
            ("check box", "Tylko nieprzeczytane"),
        ])
        check_columns(main_window, "main window", "Lista nagłówków", ["Tytuł:", "Data publikacji:", "Autor:", "Załącznik"])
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
        ], columns=("Kanały z listy", ["Nazwa", "Uwierzytelnianie"]))
        open_dialog("Edytuj kanał", "Właściwości kanału:", [
            ("text", "Nazwa:"),
            ("text", "Adres URL:"),
            ("check box", "Aktualizuj automatycznie"),
            ("push button", "OK"),
            ("push button", "Anuluj"),
        ])
        open_dialog("O programie", "O programie", [("push button", "Zamknij")], close_button="Zamknij")

        # The first synchronisation makes the store; the second finds news, and its notice is a
        # notification named with the item.
        sync_all(main_window)
        served["feed"] = feed(["Pierwsza wiadomość dnia", NEWS_TITLE])
        press("push button", "Synchronizuj wszystkie", "frame", APP_NAME).wait(60)
        try:
            wait_for("the notice of the new item", notice_told, 60)
        except TimeoutError as error:
            failures.append(str(error))
            if os.environ.get("A11Y_DUMP"):
                app = application()
                for i in range(app.childCount if app else 0):
                    top = app.getChildAtIndex(i)
                    if top is not None:
                        print("top:", top.getRoleName(), repr(top.name), top.getState().contains(pyatspi.STATE_SHOWING))
    finally:
        server.shutdown()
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
    sys.exit(main(sys.argv[1], sys.argv[2]))
