#!/usr/bin/env python3
"""Headless CPU per frame of wobblemoor binaries on the same level files, measured from outside
(so any two versions compare on one file), and the extra cost of one more animal or obstacle.

For each binary and level file: the level is copied into an assets folder of its own (as
level 1), played headless by a fixed script (shots down the track and waits, about 4000
frames) and started-then-quit; CPU per frame = (play - start) / frames, median over rounds
that alternate the binaries. With --extra K, the same file again with K more copies of its
first walking animal, then of its first obstacle (far to the side, 200 m off, so play is
unchanged): the difference over K is the cost of one more.

  tools/frame_cost.py --rounds 5 --extra 20 --level FILE [--level FILE...] BINARY [BINARY...]
"""
import argparse
import copy
import json
import os
import resource
import shutil
import statistics
import subprocess
import tempfile

PLAY = "tap StartButton\nwait 1\n" + "shoot 0.05 1\nwait 3\n" * 20 + "state\nquit\n"
START = "tap StartButton\nwait 1\nstate\nquit\n"


def child_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def run(binary, assets, script):
    with tempfile.TemporaryDirectory(prefix="wm-cost-") as data:
        before = child_cpu()
        out = subprocess.run([binary, "--headless", "--assets", assets, "--data-dir", data,
                              "--seed", "3", "--script", "-"], input=script, text=True,
                             capture_output=True, timeout=600).stdout
        cpu = child_cpu() - before
    frames = 0
    for line in out.splitlines():
        if line.startswith("{"):
            frames = json.loads(line).get("frame", 0)
    return cpu, frames


def walk(node, fn, parent=None):
    if isinstance(node, dict):
        fn(node, parent)
        for v in list(node.values()):
            walk(v, fn, node)
    elif isinstance(node, list):
        for v in list(node):
            walk(v, fn, parent)


def with_extra(level, k, only):
    """The level with k more copies of its first walking animal or its first obstacle."""
    level = copy.deepcopy(level)
    found = {}

    def pick(o, parent):
        kinds = [b.get("type") for b in o.get("behaviours", []) if isinstance(b, dict)]
        if "AnimalsController" in kinds and "animal" not in found:
            found["animal"] = (o, parent)
        if ("Obstacle" in kinds or "Rotation" in kinds) and "obstacle" not in found and \
                o.get("model"):
            found["obstacle"] = (o, parent)

    walk(level, pick)
    found = {n: v for n, v in found.items() if n == only}
    for name, (o, parent) in found.items():
        siblings = parent.get("children") if parent and "children" in parent else level["objects"]
        for i in range(k):
            c = copy.deepcopy(o)
            c["name"] = f"{o.get('name', name)}Extra{i}"
            p = list(c.get("position", [0, 0, 0]))
            p[0] = p[0] + 200 + 3 * i
            c["position"] = p
            siblings.append(c)
    return level, sorted(found)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--extra", type=int, default=0)
    ap.add_argument("--level", action="append", required=True)
    ap.add_argument("binaries", nargs="+")
    a = ap.parse_args()
    work = tempfile.mkdtemp(prefix="wm-cost-assets-")
    cases = []  # (label, assets dir)
    for path in a.level:
        level = json.load(open(path))
        variants = [("", level)]
        if a.extra:
            for kind in ("animal", "obstacle"):
                extra, kinds = with_extra(level, a.extra, kind)
                if kinds:
                    variants.append((f" +{a.extra} {kind}s", extra))
        for suffix, data in variants:
            d = os.path.join(work, str(len(cases)), "Levels")
            os.makedirs(d)
            json.dump(data, open(os.path.join(d, "Level 1.json"), "w"))
            cases.append((os.path.basename(path) + suffix, os.path.dirname(d)))
    per = {}
    for r in range(a.rounds):
        order = a.binaries if r % 2 == 0 else list(reversed(a.binaries))
        for label, assets in cases:
            for b in order:
                play, frames = run(b, assets, PLAY)
                start, _ = run(b, assets, START)
                if frames > 60:
                    per.setdefault((label, b), []).append((play - start) / (frames - 61) * 1e6)
    for label, _ in cases:
        print(label)
        for b in a.binaries:
            v = per.get((label, b), [])
            m = statistics.median(v) if v else float("nan")
            print(f"  {m:8.2f} us/frame (median of {len(v)})  {b}")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
