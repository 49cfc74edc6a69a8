#!/usr/bin/env bash
# Serves the browser build (build/web/) on 127.0.0.1 with the headers it needs: cross-origin
# isolation (COOP/COEP), without which the browser gives the program no threads.
#   tools/web-serve.sh [PORT] [DIR]      (default 8080, build/web)
# Extras for tests: POST /analytics is answered 200 and its bodies are kept in memory
# (GET /analytics lists them as JSON lines); GET /remote_config.json answers with the file
# named by WEB_SERVE_REMOTE_CONFIG when that is set, and GET /remote_config_slow.json then
# stalls after its first byte.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
port="${1:-8080}"
dir="${2:-$root/build/web}"
[[ -f "$dir/index.html" ]] || { echo "web-serve.sh: no build in $dir (run tools/web.sh)" >&2; exit 1; }
exec python3 -u - "$dir" "$port" <<'PY'
import functools, http.server, os, sys, time

directory, port = sys.argv[1], int(sys.argv[2])
posted = []

class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript',
                      '.data': 'application/octet-stream'}

    def end_headers(self):
        self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
        self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
        self.send_header('Cross-Origin-Resource-Policy', 'same-origin')
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

    def do_POST(self):
        n = int(self.headers.get('Content-Length') or 0)
        body = self.rfile.read(min(n, 1 << 20))
        if self.path.split('?')[0] == '/analytics':
            posted.append(body.decode('utf-8', 'replace'))
            self.send_response(200)
            self.send_header('Content-Length', '0')
            self.end_headers()
        else:
            self.send_error(404)

    def do_GET(self):
        if self.path.split('?')[0] == '/analytics':
            out = ('\n'.join(posted) + '\n').encode()
            self.send_response(200)
            self.send_header('Content-Type', 'text/plain')
            self.send_header('Content-Length', str(len(out)))
            self.end_headers()
            self.wfile.write(out)
            return
        remote = os.environ.get('WEB_SERVE_REMOTE_CONFIG')
        if remote and self.path.split('?')[0] == '/remote_config.json':
            out = open(remote, 'rb').read()
            self.send_response(200)
            self.send_header('Content-Type', 'application/json')
            self.send_header('Content-Length', str(len(out)))
            self.end_headers()
            self.wfile.write(out)
            return
        if remote and self.path.split('?')[0] == '/remote_config_slow.json':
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
            return
        super().do_GET()

    def log_message(self, fmt, *args):
        pass

http.server.ThreadingHTTPServer.allow_reuse_address = True
server = http.server.ThreadingHTTPServer(('127.0.0.1', port), functools.partial(Handler, directory=directory))
print(f'web-serve.sh: http://127.0.0.1:{port}/ serving {directory}', flush=True)
server.serve_forever()
PY
