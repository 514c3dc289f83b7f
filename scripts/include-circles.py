#!/usr/bin/env python3
"""Finds the engine's include circles: strongly connected components of the
graph whose nodes are file pairs (Foo.h with Foo.cpp, or a lone file) and whose
edges are the #include <Engine/...> lines of either file of a pair.

    scripts/include-circles.py [root] [--list]

Prints the largest circle's size in pairs and folders (and, with --list, its
pairs by folder); a circle is what a change to one of its headers rebuilds and
what a test of one of its readers drags in.
"""

import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"](Engine/[^>"]+)[>"]', re.M)


def pairs_of(root):
    """Maps each Engine source file to its pair's name (the path without suffix)."""
    pair = {}
    for folder, _, files in os.walk(os.path.join(root, "Engine")):
        for name in files:
            if name.endswith((".h", ".cpp", ".hpp", ".def", ".inl")):
                path = os.path.relpath(os.path.join(folder, name), root)
                pair[path] = os.path.splitext(path)[0]
    return pair


def edges_of(root, pair):
    edges = defaultdict(set)
    for path, node in pair.items():
        with open(os.path.join(root, path), errors="replace") as source:
            for target in INCLUDE.findall(source.read()):
                if target in pair and pair[target] != node:
                    edges[node].add(pair[target])
    return edges


def components(nodes, edges):
    """Tarjan's algorithm, iterative so that deep chains do not overflow."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in nodes:
        if start in index:
            continue
        work = [(start, iter(sorted(edges[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, successors = work[-1]
            advanced = False
            for successor in successors:
                if successor not in index:
                    index[successor] = low[successor] = counter
                    counter += 1
                    stack.append(successor)
                    on_stack.add(successor)
                    work.append((successor, iter(sorted(edges[successor]))))
                    advanced = True
                    break
                if successor in on_stack:
                    low[node] = min(low[node], index[successor])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                found.append(component)
    return found


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    root = args[0] if args else os.path.join(os.path.dirname(__file__), "..")
    pair = pairs_of(root)
    nodes = sorted(set(pair.values()))
    edges = edges_of(root, pair)
    circles = sorted((c for c in components(nodes, edges) if len(c) > 1), key=len, reverse=True)
    if not circles:
        print("no include circles")
        return
    largest = circles[0]
    folders = defaultdict(list)
    for member in largest:
        folders[os.path.dirname(member)].append(os.path.basename(member))
    modules = {"/".join(folder.split("/")[:2]) for folder in folders}
    print(f"largest circle: {len(largest)} file pairs over {len(folders)} folders"
          f" ({len(modules)} below Engine/)"
          f", {len(circles)} circles in all, sizes {[len(c) for c in circles]}")
    if "--list" in sys.argv:
        for folder in sorted(folders):
            print(f"  {folder}: {' '.join(sorted(folders[folder]))}")


if __name__ == "__main__":
    main()
