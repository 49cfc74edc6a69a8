#!/usr/bin/env bash
# Serves the browser build (build/web/) on 127.0.0.1 as a host should: cross-origin isolation
# (COOP/COEP, without which the browser gives the program no threads), the precompressed
# copies tools/web.sh made (brotli or gzip, as the browser accepts, with Content-Encoding),
# validators (ETag, Last-Modified: a second visit revalidates the page with 304s), and the
# files named by their hash (?v=...) kept for a year.
#   tools/web-serve.sh [PORT] [DIR]      (default 8080, build/web)
#   WEB_SERVE_PLAIN=1 tools/web-serve.sh  a plain static host: no isolation headers, no
#                                        compression (the service worker must do the rest)
# Extras for tests: POST /analytics is answered 200 and its bodies are kept in memory
# (GET /analytics lists them as JSON lines); GET /served tells the requests and body bytes
# sent so far (POST /served clears them); GET /remote_config.json answers with the file named
# by WEB_SERVE_REMOTE_CONFIG when that is set, and GET /remote_config_slow.json then stalls
# after its first byte.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
port="${1:-8080}"
dir="${2:-$root/build/web}"
[[ -f "$dir/index.html" ]] || { echo "web-serve.sh: no build in $dir (run tools/web.sh)" >&2; exit 1; }
exec python3 -u - "$dir" "$port" <<'PY'
import email.utils, functools, http.server, json, os, sys, threading, time, urllib.parse

directory, port = sys.argv[1], int(sys.argv[2])
plain = os.environ.get('WEB_SERVE_PLAIN') == '1'
posted = []
served = {'requests': 0, 'bytes': 0, 'files': {}}
lock = threading.Lock()
TYPES = {'.wasm': 'application/wasm', '.js': 'text/javascript', '.data': 'application/octet-stream',
         '.html': 'text/html; charset=utf-8', '.json': 'application/json', '.svg': 'image/svg+xml',
         '.png': 'image/png', '.webmanifest': 'application/manifest+json'}

class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def end_headers(self):
        if not plain:
            self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
            self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
            self.send_header('Cross-Origin-Resource-Policy', 'same-origin')
        super().end_headers()

    def answer(self, code, body, ctype='text/plain'):
        self.send_response(code)
        self.send_header('Content-Type', ctype)
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Cache-Control', 'no-store')
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        n = int(self.headers.get('Content-Length') or 0)
        body = self.rfile.read(min(n, 1 << 20))
        route = self.path.split('?')[0]
        if route == '/analytics':
            posted.append(body.decode('utf-8', 'replace'))
            self.answer(200, b'')
        elif route == '/served':
            with lock:
                served.update(requests=0, bytes=0, files={})
            self.answer(200, b'')
        else:
            self.send_error(404)

    def do_HEAD(self):
        self.serve(head=True)

    def do_GET(self):
        route = self.path.split('?')[0]
        if route == '/analytics':
            return self.answer(200, ('\n'.join(posted) + '\n').encode())
        if route == '/served':
            with lock:
                return self.answer(200, json.dumps(served).encode(), 'application/json')
        remote = os.environ.get('WEB_SERVE_REMOTE_CONFIG')
        if remote and route == '/remote_config.json':
            with open(remote, 'rb') as f:
                return self.answer(200, f.read(), 'application/json')
        if remote and route == '/remote_config_slow.json':
            # A server that starts answering and then stalls past any client's deadline.
            self.send_response(200)
            self.send_header('Content-Type', 'application/json')
            self.send_header('Content-Length', '1000')
            self.end_headers()
            try:
                self.wfile.write(b'{')
                self.wfile.flush()
                time.sleep(30)
            except OSError:
                pass
            self.close_connection = True
            return
        self.serve()

    def serve(self, head=False):
        url = urllib.parse.urlsplit(self.path)
        rel = urllib.parse.unquote(url.path).lstrip('/') or 'index.html'
        # Only files directly in the build folder: no way out of it, no listings.
        if '/' in rel or rel.startswith('.') or rel.endswith(('.gz', '.br')):
            return self.send_error(404)
        full = os.path.join(directory, rel)
        if not os.path.isfile(full):
            return self.send_error(404)
        accepts = [e.strip().split(';')[0] for e in (self.headers.get('Accept-Encoding') or '').split(',')]
        encoding, body_path = None, full
        if not plain:
            for enc, ext in (('br', '.br'), ('gzip', '.gz')):
                if enc in accepts and os.path.isfile(full + ext):
                    encoding, body_path = enc, full + ext
                    break
        st = os.stat(body_path)
        etag = '"%x-%x-%s"' % (int(st.st_mtime_ns), st.st_size, encoding or 'identity')
        versioned = 'v' in urllib.parse.parse_qs(url.query)
        if self.headers.get('If-None-Match') == etag:
            self.send_response(304)
            self.send_header('ETag', etag)
            self.send_header('Cache-Control', 'public, max-age=31536000, immutable' if versioned else 'no-cache')
            self.send_header('Vary', 'Accept-Encoding')
            self.end_headers()
            self.count(rel, 0)
            return
        self.send_response(200)
        self.send_header('Content-Type', TYPES.get(os.path.splitext(rel)[1], 'application/octet-stream'))
        self.send_header('Content-Length', str(st.st_size))
        if encoding:
            self.send_header('Content-Encoding', encoding)
        self.send_header('Vary', 'Accept-Encoding')
        self.send_header('ETag', etag)
        self.send_header('Last-Modified', email.utils.formatdate(st.st_mtime, usegmt=True))
        # Named by its hash: never changes. Everything else is asked about on every visit.
        self.send_header('Cache-Control', 'public, max-age=31536000, immutable' if versioned else 'no-cache')
        self.end_headers()
        if head:
            return
        with open(body_path, 'rb') as f:
            try:
                while chunk := f.read(1 << 16):
                    self.wfile.write(chunk)
            except OSError:
                return
        self.count(rel, st.st_size)

    def count(self, rel, n):
        with lock:
            served['requests'] += 1
            served['bytes'] += n
            served['files'][rel] = served['files'].get(rel, 0) + n

    def log_message(self, fmt, *args):
        pass

http.server.ThreadingHTTPServer.allow_reuse_address = True
http.server.ThreadingHTTPServer.daemon_threads = True
server = http.server.ThreadingHTTPServer(('127.0.0.1', port), functools.partial(Handler, directory=directory))
print(f'web-serve.sh: http://127.0.0.1:{port}/ serving {directory}' + (' (plain)' if plain else ''), flush=True)
server.serve_forever()
PY
