#!/usr/bin/python3
"""Reads the accessibility bus (AT-SPI) as a screen reader does, for the end-to-end tests.

  accessible_tree.py tree PID   prints the tree of the application with process id PID, one object
                                a line: depth, object path, role (its value, which stays while
                                its name changes between versions of libatspi), name,
                                description, states, actions and, for text objects, their text,
                                separated by tabs; exits with 1 while no such application is on
                                the bus
  accessible_tree.py events     prints "listening" once it listens, then one line per change of
                                any object's checked state ("checked", path, 0 or 1) or name
                                ("name", path, the new name), until it is stopped

Tabs, line breaks and backslashes inside a field are written as \\t, \\n and \\\\.
"""

import sys

import pyatspi


def field(value):
    text = "" if value is None else str(value)
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def states(accessible):
    return ",".join(sorted(pyatspi.stateToString(s) for s in accessible.getState().getStates()))


def actions(accessible):
    try:
        action = accessible.queryAction()
    except NotImplementedError:
        return ""
    return ",".join(action.getName(i) for i in range(action.nActions))


def text(accessible):
    try:
        return accessible.queryText().getText(0, -1)
    except NotImplementedError:
        return ""


def dump(accessible, depth, lines):
    lines.append("\t".join([str(depth)] + [field(f) for f in (
        accessible.path, int(accessible.getRole()), accessible.name, accessible.description,
        states(accessible), actions(accessible), text(accessible))]))
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            dump(child, depth + 1, lines)


def tree(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is not None and application.get_process_id() == pid:
            lines = []
            dump(application, 0, lines)
            print("\n".join(lines))
            return 0
    return 1


def events():
    def changed(event):
        if event.type.startswith("object:state-changed:checked"):
            print("checked\t%s\t%d" % (field(event.source.path), event.detail1), flush=True)
        else:
            # The toolkit sends the object with the change rather than its new name.
            print("name\t%s\t%s" % (field(event.source.path), field(event.source.name)),
                  flush=True)

    pyatspi.Registry.registerEventListener(
        changed, "object:state-changed:checked", "object:property-change:accessible-name")
    print("listening", flush=True)
    pyatspi.Registry.start()
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "tree":
        sys.exit(tree(int(sys.argv[2])))
    if len(sys.argv) == 2 and sys.argv[1] == "events":
        sys.exit(events())
    sys.exit(__doc__)
