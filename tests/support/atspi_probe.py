#!/usr/bin/python3
"""Reads and drives a running client over AT-SPI, as a screen reader (Orca) or voice control does.

    atspi_probe.py PID tree                  showing objects: role, name, description, one per line
    atspi_probe.py PID set-text NAME TEXT    EditableText.SetTextContents on the first showing NAME
    atspi_probe.py PID press NAME            its first action (Press)
    atspi_probe.py PID wait-announcement SECONDS
                                             prints "ready", then the first announcement that appears:
                                             "alert\tNAME" (assertive) or "notification\tNAME" (polite)

Exit status 0 when done, 1 when what was asked for is not there, 2 on wrong use.
"""
import sys

import pyatspi
from gi.repository import GLib


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app and app.get_process_id() == pid:
                return app
        except Exception:
            pass
    return None


def showing(root):
    found = []

    def walk(node):
        try:
            if node.getState().contains(pyatspi.STATE_SHOWING):
                found.append(node)
            for child in node:
                walk(child)
        except Exception:
            pass

    walk(root)
    return found


def named(root, name):
    for node in showing(root):
        if node.name == name:
            return node
    return None


def main(argv):
    if len(argv) < 3:
        return 2
    pid, command, args = int(argv[1]), argv[2], argv[3:]
    if command == "wait-announcement":
        loop = GLib.MainLoop()
        heard = []
        kinds = {pyatspi.ROLE_ALERT: "alert", pyatspi.ROLE_NOTIFICATION: "notification"}

        def on_showing(event):
            try:
                if (event.detail1 == 1 and event.source.getRole() in kinds
                        and event.source.get_process_id() == pid):
                    heard.append(kinds[event.source.getRole()] + "\t" + event.source.name)
                    loop.quit()
            except Exception:
                pass

        pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
        GLib.timeout_add(int(float(args[0]) * 1000), loop.quit)
        print("ready", flush=True)
        loop.run()
        if not heard:
            return 1
        print(heard[0], flush=True)
        return 0
    app = application(pid)
    if app is None:
        print("no application with pid %d on the accessibility bus" % pid, flush=True)
        return 1
    if command == "tree":
        for node in showing(app):
            print("%s\t%s\t%s" % (node.getRoleName(), node.name, node.description), flush=True)
        return 0
    node = named(app, args[0])
    if node is None:
        print("nothing showing is named %r" % args[0], flush=True)
        return 1
    if command == "set-text":
        node.queryEditableText().setTextContents(args[1])
        print(node.queryText().getText(0, -1), flush=True)
        return 0
    if command == "press":
        node.queryAction().doAction(0)
        return 0
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
