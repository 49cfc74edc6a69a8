#!/usr/bin/env python3
"""Records a winning script for levels with tools/shot_search and writes it into the level
tests' table (tests/levels/scripts.json), replacing the level's old entry.

  tools/record_scripts.py 3 7        levels 3 and 7
  tools/record_scripts.py --failing  every level whose recorded script no longer wins

Run it after changing a level, the ball or the physics. Needs the release build
(build/release/tools/shot_search, and build/release/tests/test_levels for --failing).
"""
import json
import os
import re
import subprocess
import sys

TOP = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
SCRIPTS = os.path.join(TOP, 'tests', 'levels', 'scripts.json')
SEARCH = os.path.join(TOP, 'build', 'release', 'tools', 'shot_search')
TESTS = os.path.join(TOP, 'build', 'release', 'tests', 'test_levels')


def failing():
    out = subprocess.run([TESTS, '--gtest_filter=EveryLevel/LevelScripts.*', '--gtest_brief=1'],
                         capture_output=True, text=True).stdout
    return sorted({int(n) for n in re.findall(r'FAILED\s+\] EveryLevel/LevelScripts\.\w+/Level(\d+)', out)})


def record(level, jobs):
    # A wider and longer search only for a level the quick one cannot win.
    for extra in ([], ['--shots', '14', '--beam', '6']):
        r = subprocess.run([SEARCH, 'search', str(level), '--jobs', str(jobs)] + extra,
                           capture_output=True, text=True)
        lines = [l.strip() for l in r.stdout.splitlines() if l.strip()]
        if r.returncode == 0 and lines[:3] == ['wait 1', 'tap StartButton', 'wait 0.5'] and len(lines) > 3:
            return lines[3:]
    sys.exit(f'record_scripts: no winning script found for level {level}:\n{r.stderr[-2000:]}')


def save(scripts):
    # One level a line, in level order: a re-recording shows as a one-line change.
    rows = [f'  "{n}": {json.dumps(scripts[n])}' for n in sorted(scripts)]
    with open(SCRIPTS, 'w') as f:
        f.write('{\n' + ',\n'.join(rows) + '\n}\n')


def main(argv):
    jobs = os.cpu_count() or 2
    levels = failing() if argv == ['--failing'] else [int(a) for a in argv]
    if not levels:
        print('record_scripts: nothing to record')
        return
    scripts = {int(k): v for k, v in json.load(open(SCRIPTS)).items()}
    for n in levels:
        scripts[n] = record(n, jobs)
        save(scripts)
        print(f'level {n}: {len(scripts[n]) // 2} shots')


if __name__ == '__main__':
    main(sys.argv[1:])
