#!/usr/bin/env python3
"""Finds the engine's largest include circle: the largest set of file pairs
(Foo.cpp with Foo.h, or a lone header) in which every pair reaches every
other through #include lines. A circle means none of its pairs can be
understood, built or tested without all the others, so its size is the
measure of how tangled the layers are.

    python3 scripts/include-circles.py            the largest circle
    python3 scripts/include-circles.py --all      every circle of two or more
    python3 scripts/include-circles.py --pairs    ... with the pairs in each

Folders are the directories that hold the circle's pairs; modules are the
first folders below Engine (Engine/Rendering/GL counts as Rendering, a file
of Engine itself as the module of its own).
"""

import argparse
import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)
SOURCE_SUFFIXES = (".cpp", ".h")


def source_files(root, top):
    for folder, _, files in os.walk(os.path.join(root, top)):
        for name in files:
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(folder, name), root)


def pair_of(path):
    """The pair a file belongs to: its path without the suffix."""
    return os.path.splitext(path)[0]


def include_edges(root, files):
    """Pair -> the set of pairs its files include (itself left out)."""
    known = set(files)
    edges = defaultdict(set)
    for path in files:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        source = pair_of(path)
        edges[source]
        for target in INCLUDE.findall(text):
            # <Engine/...> from the top of the tree, "..." beside the file.
            for candidate in (target, os.path.normpath(os.path.join(os.path.dirname(path), target))):
                if candidate in known:
                    if pair_of(candidate) != source:
                        edges[source].add(pair_of(candidate))
                    break
    return edges


def strongly_connected(edges):
    """Tarjan's algorithm, without recursion (the graph has a few hundred
    nodes, but chains of includes can run deep)."""
    index, low, on_stack, stack, result = {}, {}, set(), [], []
    counter = 0
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges[child]))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                result.append(sorted(component))
    return result


def describe(component, show_pairs):
    folders = defaultdict(int)
    for pair in component:
        folders[os.path.dirname(pair)] += 1
    # The first folder below the top (Engine/Rendering/GL is Rendering) is
    # the module: a circle inside one module is that module's own affair.
    modules = {(folder.split("/") + [""])[1] for folder in folders}
    lines = ["%d file pairs over %d folders (%d modules)" % (len(component), len(folders), len(modules))]
    for folder in sorted(folders, key=lambda f: (-folders[f], f)):
        lines.append("  %-40s %d" % (folder, folders[folder]))
    if show_pairs:
        lines.extend("    " + pair for pair in component)
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--top", default="Engine", help="the folder whose files are read (default Engine)")
    parser.add_argument("--all", action="store_true", help="every circle of two pairs or more")
    parser.add_argument("--pairs", action="store_true", help="list the pairs of each circle")
    args = parser.parse_args()

    root = os.path.abspath(args.root)
    files = sorted(source_files(root, args.top))
    if not files:
        sys.exit("no .cpp or .h files below %s" % os.path.join(root, args.top))
    circles = [c for c in strongly_connected(include_edges(root, files)) if len(c) > 1]
    circles.sort(key=lambda c: (-len(c), c))
    if not circles:
        print("no include circles")
        return
    for circle in circles if args.all else circles[:1]:
        print(describe(circle, args.pairs))


if __name__ == "__main__":
    main()
