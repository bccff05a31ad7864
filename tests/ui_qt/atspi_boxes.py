"""The program as a screen reader meets it, through AT-SPI (run with the
system's python3; FT_APPLICATION is the name the program has for AT-SPI,
its title):
  atspi_boxes.py boxes COUNT OUT ANSWER...
      waits for COUNT boxes of the program, one after another, writes each
      one's tree (role, name, description of every object) to OUT, and
      answers it with the button named in ANSWERS (one name per box)
  atspi_boxes.py press SERIAL
      gives the main window's serial field SERIAL and presses its
      "Firmware erstellen..." (no pointer or keyboard is needed, and Wayland
      gives a test none)"""
import os
import sys
import time

import pyatspi
from gi.repository import GLib


def tree(obj, depth, lines):
    role = obj.getRoleName()
    name = obj.name or ""
    description = obj.description or ""
    lines.append("%s%s | %s | %s" % ("  " * depth, role, name.replace("\n", "\\n"),
                                    description.replace("\n", "\\n")))
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is not None:
            tree(child, depth + 1, lines)


def windows():
    """The program's top-level windows."""
    found = []
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        application = desktop.getChildAtIndex(i)
        if application is None or application.name != os.environ["FT_APPLICATION"]:
            continue
        for j in range(application.childCount):
            window = application.getChildAtIndex(j)
            if window is not None:
                found.append(window)
    return found


def boxes():
    """The program's open boxes: dialogs and alerts that are showing."""
    return [window for window in windows()
            if window.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT)
            and window.getState().contains(pyatspi.STATE_SHOWING)]


def find(obj, role, name):
    """The first object below obj of the role whose name begins with name."""
    if obj.getRole() == role and (obj.name or "").startswith(name):
        return obj
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        hit = find(child, role, name) if child is not None else None
        if hit is not None:
            return hit
    return None


def press(box, label):
    button = find(box, pyatspi.ROLE_PUSH_BUTTON, label)
    if button is None or button.name != label:
        raise SystemExit("no button %r in the box" % label)
    button.queryAction().doAction(0)


def build(serial):
    deadline = time.time() + 30
    while time.time() < deadline:
        for window in windows():
            button = find(window, pyatspi.ROLE_PUSH_BUTTON, "Firmware erstellen")
            field = find(window, pyatspi.ROLE_TEXT, "Seriennummer")
            if button is None or field is None or \
                    not button.getState().contains(pyatspi.STATE_ENABLED):
                continue
            field.queryEditableText().setTextContents(serial)
            time.sleep(0.2)
            button.queryAction().doAction(0)
            return
        time.sleep(0.1)
    raise SystemExit("no Button1 to press")


def watch(count, out, answers):
    seen = set()
    for n in range(count):
        deadline = time.time() + 30
        while True:
            if time.time() > deadline:
                raise SystemExit("box %d did not come" % (n + 1))
            try:
                open_boxes = [other for other in boxes() if other.path not in seen]
                if not open_boxes:
                    time.sleep(0.1)
                    continue
                box = open_boxes[0]
                # Its contents are there once its button is.
                time.sleep(0.3)
                lines = []
                tree(box, 0, lines)
                break
            except GLib.GError:
                # A box that went away while it was read: the one before.
                time.sleep(0.2)
        out.write("=== box %d\n%s\n" % (n + 1, "\n".join(lines)))
        out.flush()
        answered = box.path
        seen.add(answered)
        press(box, answers[n])
        # Until this box has gone (the next may be open already).
        deadline = time.time() + 30
        while time.time() < deadline:
            try:
                if answered not in [other.path for other in boxes()]:
                    break
            except GLib.GError:
                pass
            time.sleep(0.1)
        out.write("=== answered %d\n" % (n + 1))
        out.flush()
    out.close()


if sys.argv[1] == "press":
    build(sys.argv[2])
else:
    watch(int(sys.argv[2]), open(sys.argv[3], "w", encoding="utf-8"), sys.argv[4:])
