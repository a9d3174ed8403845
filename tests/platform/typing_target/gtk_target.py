#!/usr/bin/env python3
"""A GTK 3 text view in its own process; the typing test and benchmark type into it.

Prints "ready" once it has the keyboard focus, or "unavailable: <why>" when GTK 3
for Python is not installed. On stdin: "text" answers "text:<Base64 of the UTF-8
text>", "clear" empties the view (after the key events it had received) and
answers "cleared", "expect <Base64 of a
UTF-8 text>" answers "arrived <CLOCK_MONOTONIC in ns>" as soon as the view shows
that text (and, until then, "progress <characters>" twice a second while its
text changes), "preedit" answers "preedit:<Base64 of the UTF-8 text an input
method is composing>", "quit" answers the text and quits.
--slow: one long unwrapped line that is laid out again, whole, on every insertion.
--size WxH: the window's size (600x300 without it).
"""
import base64
import os
import sys
import time

try:
    import gi
    gi.require_version("Gdk", "3.0")
    gi.require_version("Gtk", "3.0")
    from gi.repository import Gdk, GLib, Gtk
except (ImportError, ValueError) as error:
    print("unavailable: GTK 3 for Python (python3-gi, gir1.2-gtk-3.0): %s" % error, flush=True)
    sys.exit(3)

slow = "--slow" in sys.argv

window = Gtk.Window(title="gtk typing target")
size = sys.argv[sys.argv.index("--size") + 1].split("x") if "--size" in sys.argv else ("600", "300")
window.set_default_size(int(size[0]), int(size[1]))
view = Gtk.TextView()
buffer = view.get_buffer()
if slow:
    view.set_wrap_mode(Gtk.WrapMode.NONE)

    def lay_out_again(changed):
        layout = view.create_pango_layout(changed.get_text(changed.get_start_iter(), changed.get_end_iter(), True))
        layout.get_pixel_size()

    buffer.connect("changed", lay_out_again)
else:
    view.set_wrap_mode(Gtk.WrapMode.WORD_CHAR)
scroller = Gtk.ScrolledWindow()
scroller.add(view)
window.add(scroller)
window.connect("destroy", Gtk.main_quit)
window.show_all()
window.present()
view.grab_focus()


def text():
    return buffer.get_text(buffer.get_start_iter(), buffer.get_end_iter(), True)


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


expected = None


def check_arrival(changed=None):
    global expected
    # The count first: comparing the whole text on every key would slow the view down.
    if expected is None or buffer.get_char_count() != len(expected) or text() != expected:
        return
    expected = None
    say("arrived %d" % time.monotonic_ns())


buffer.connect("changed", check_arrival)
preedit = ""


def on_preedit(_view, composing):
    global preedit
    preedit = composing


view.connect("preedit-changed", on_preedit)
reported = -1


def report_progress():
    global reported
    if expected is not None and buffer.get_char_count() != reported:
        reported = buffer.get_char_count()
        say("progress %d" % reported)
    return True


GLib.timeout_add(500, report_progress)


ready = False


def check_focus():
    global ready
    if window.is_active() and view.has_focus():
        ready = True
        say("ready")
        return False
    window.present()
    view.grab_focus()
    return True


GLib.timeout_add(50, check_focus)

pending = b""


def on_input(fd, condition):
    global pending, expected
    data = os.read(fd, 4096)
    if not data:
        say("text:" + base64.b64encode(text().encode("utf-8")).decode("ascii"))
        Gtk.main_quit()
        return False
    pending += data
    while b"\n" in pending:
        line, pending = pending.split(b"\n", 1)
        line = line.strip()
        if line == b"text":
            say("text:" + base64.b64encode(text().encode("utf-8")).decode("ascii"))
        elif line == b"clear":
            # The key events the server sent so far first, so none comes in after the clear.
            Gdk.Display.get_default().sync()
            while Gtk.events_pending():
                Gtk.main_iteration_do(False)
            buffer.set_text("")
            say("cleared")
        elif line == b"preedit":
            say("preedit:" + base64.b64encode(preedit.encode("utf-8")).decode("ascii"))
        elif line.startswith(b"expect "):
            expected = base64.b64decode(line[7:]).decode("utf-8")
            check_arrival()
        elif line == b"quit":
            say("text:" + base64.b64encode(text().encode("utf-8")).decode("ascii"))
            Gtk.main_quit()
            return False
    return True


GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, on_input)
Gtk.main()
