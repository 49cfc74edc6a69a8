#!/usr/bin/env python3
"""Prints the include graph of game/: one line per folder -> folder edge, with the files that
make it. With --check LAYERS (folders bottom first, comma separated; folders side by side joined
by '+', as ads+services) it fails on every edge that points up that order or sideways (a folder
including one above it or beside it), and on a folder in no layer."""
import argparse
import collections
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
INCLUDE = re.compile(r'^\s*#\s*include\s+"game/([^/"]+)/')


def edges():
    found = collections.defaultdict(set)
    for path in sorted((ROOT / "game").rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        rel = path.relative_to(ROOT / "game")
        src = rel.parts[0]
        for line in path.read_text(encoding="utf-8").splitlines():
            m = INCLUDE.match(line)
            if m and m.group(1) != src:
                found[(src, m.group(1))].add(str(rel))
    return found


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--check", metavar="LAYERS")
    ap.add_argument("-v", "--verbose", action="store_true", help="list the files of each edge")
    args = ap.parse_args()
    found = edges()
    for (src, dst), files in sorted(found.items()):
        print(f"{src} -> {dst}  ({len(files)})")
        if args.verbose:
            for f in sorted(files):
                print(f"    {f}")
    if not args.check:
        return 0
    order = args.check.split(",")
    rank = {name: i for i, layer in enumerate(order) for name in layer.split("+")}
    bad = 0
    folders = {p.name for p in (ROOT / "game").iterdir() if p.is_dir()}
    for name in sorted(folders - rank.keys()):
        print(f"game_includes: folder game/{name} is in no layer", file=sys.stderr)
        bad += 1
    for (src, dst), files in sorted(found.items()):
        if src in rank and dst in rank and rank[dst] >= rank[src]:
            print(f"game_includes: edge up or sideways {src} -> {dst}: {', '.join(sorted(files))}",
                  file=sys.stderr)
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
