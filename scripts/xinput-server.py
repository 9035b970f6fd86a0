#!/usr/bin/env python3
"""Real input for the Windows tests: mouse and keys through the X server (XTest).

The tests run under Wine and cannot reach XTest themselves; they send one line a
request over a loopback socket, such as "mousemove 200 300" or "key Escape", and
get back xdotool's exit code once the X server has the events. Only the verbs that
a person's hands make are taken.

    xinput-server.py PORTFILE    writes the port it listens on into PORTFILE
"""
import os
import socket
import subprocess
import sys
import threading

VERBS = {"mousemove", "mousedown", "mouseup", "click", "key", "keydown", "keyup", "getmouselocation"}


def where_pointer_is():
    done = subprocess.run(["xdotool", "getmouselocation"], capture_output=True, text=True, timeout=20)
    fields = dict(f.split(":", 1) for f in done.stdout.split() if ":" in f)
    return fields.get("x"), fields.get("y")


def run(line):
    words = line.split()
    if not words or words[0] not in VERBS:
        return "2 unknown request\n"
    if words[0] == "mousemove":
        # --sync returns only once the pointer is there, and waits for ever when it
        # is there already.
        if len(words) == 3 and where_pointer_is() == (words[1], words[2]):
            return "0 \n"
        words = ["mousemove", "--sync"] + words[1:]
    done = subprocess.run(["xdotool"] + words, capture_output=True, text=True, timeout=20)
    return "%d %s\n" % (done.returncode, (done.stdout + done.stderr).strip().replace("\n", " "))


def serve(connection):
    with connection, connection.makefile("rw", newline="\n") as stream:
        for line in stream:
            try:
                answer = run(line.strip())
            except Exception as error:  # a hung or missing xdotool: say so, go on
                answer = "3 %s\n" % str(error).replace("\n", " ")
            stream.write(answer)
            stream.flush()


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    portfile = sys.argv[1]
    with open(portfile + ".tmp", "w") as f:
        f.write("%d\n" % listener.getsockname()[1])
    os.replace(portfile + ".tmp", portfile)
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection,), daemon=True).start()


if __name__ == "__main__":
    main()
