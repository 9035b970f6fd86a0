#!/usr/bin/env python3
"""No cycle among zolt/'s source files by calls, and no call to a floor above.

A file calls another when its object file needs a symbol the other defines (nm).
Arguments: the zolt folder, the folder holding the object files, the nm to use.
"""
import collections
import os
import re
import subprocess
import sys

FLOORS = "resources views core exchange passphrase pgp keys operations windows zones setup shell".split()


def symbols(nm, path):
    out = subprocess.run([nm, path], capture_output=True, text=True, check=True).stdout
    defined, needed = set(), set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "TDBR":
            defined.add(parts[2])
        elif len(parts) == 2 and parts[0] == "U":
            needed.add(parts[1])
    return defined, needed


def main(zolt, objects, nm):
    owner, needs = {}, {}
    for root, _, names in os.walk(objects):
        for name in names:
            if not name.endswith(".cpp.obj"):
                continue
            source = re.sub(r"^.*?\.dir/", "", os.path.relpath(os.path.join(root, name), objects))[:-4]
            # Objects of files that moved away stay in a build folder.
            if not os.path.exists(os.path.join(zolt, source)):
                continue
            defined, needed = symbols(nm, os.path.join(root, name))
            for symbol in defined:
                owner.setdefault(symbol, source)
            needs[source] = needed
    if not needs:
        print("no object files under", objects)
        return 1
    calls = collections.defaultdict(set)
    for source, needed in needs.items():
        for symbol in needed:
            target = owner.get(symbol)
            if target and target != source:
                calls[source].add(target)

    status = 0
    for source in sorted(calls):
        for target in sorted(calls[source]):
            a, b = source.split("/")[0], target.split("/")[0]
            if a not in FLOORS or b not in FLOORS or FLOORS.index(b) > FLOORS.index(a):
                print(f"{source} calls {target}, a floor above")
                status = 1

    # Tarjan: every strongly connected set of more than one file is a cycle.
    index, low, stack, on, counter = {}, {}, [], set(), [0]
    sys.setrecursionlimit(10000)

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in calls[v]:
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                print("call cycle among:", " ".join(sorted(group)))
                nonlocal_status[0] = 1

    nonlocal_status = [status]
    for v in sorted(needs):
        if v not in index:
            visit(v)
    return nonlocal_status[0]


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
