#!/usr/bin/env python3
"""Stamps a browser build in place (tools/web.sh's last step): the build's list of program
files (size and SHA-256, which the page checks each download against) goes into index.html,
page.js and the program files are named by their hash (?v=...), and the service worker gets
this version's name and the files it keeps for offline play.
   tools/web-stage.py OUT_DIR"""
import hashlib
import json
import os
import re
import sys

out = sys.argv[1]
PROGRAM = ['wobblemoor.wasm', 'wobblemoor.data', 'wobblemoor.js', 'wobblemoor.worker.js']


def path(name):
    return os.path.join(out, name)


def sha(name):
    with open(path(name), 'rb') as f:
        return hashlib.sha256(f.read()).hexdigest()


def put(text, marker, value):
    # /*MARKER*/ ... /*END*/ holds the placeholder; the markers stay for the next stamp.
    pattern = r'/\*%s\*/.*?/\*END\*/' % marker
    if not re.search(pattern, text, flags=re.S):
        sys.exit('web-stage.py: no /*%s*/ placeholder' % marker)
    return re.sub(pattern, lambda m: '/*%s*/%s/*END*/' % (marker, value), text, flags=re.S)


files = {n: {'size': os.path.getsize(path(n)), 'sha256': sha(n)} for n in PROGRAM}
page = sha('page.js')
with open(path('index.html')) as f:
    html = f.read()
version = hashlib.sha256((json.dumps(files, sort_keys=True) + page + html).encode()).hexdigest()[:12]
html = put(html, 'WM_BUILD', json.dumps({'version': version, 'files': files}, sort_keys=True))
html = re.sub(r'src="page\.js(\?v=[0-9a-f]*)?"', 'src="page.js?v=%s"' % page[:16], html)
with open(path('index.html'), 'w') as f:
    f.write(html)

kept = ['index.html', 'page.js?v=' + page[:16], 'manifest.webmanifest', 'icon.svg', 'icon-192.png',
        'icon-512.png'] + ['%s?v=%s' % (n, files[n]['sha256'][:16]) for n in PROGRAM]
with open(path('sw.js')) as f:
    sw = f.read()
sw = put(sw, 'WM_VERSION', json.dumps(version))
sw = put(sw, 'WM_FILES', json.dumps(kept))
with open(path('sw.js'), 'w') as f:
    f.write(sw)
print('web-stage.py: version %s' % version)
