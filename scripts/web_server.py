"""A static server for the browser build, on localhost only.

With --isolated it sends the two headers that make a page cross-origin
isolated (the game's threads need shared memory); without, it behaves like
a plain static host, where the site's service worker adds them. Prints
"serving http://127.0.0.1:PORT/" once it listens (PORT 0 picks a free one).
"""
import argparse
import functools
import http.server
import sys

ISOLATION_HEADERS = {
    "Cross-Origin-Opener-Policy": "same-origin",
    "Cross-Origin-Embedder-Policy": "require-corp",
}


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
    }
    isolated = True

    def end_headers(self):
        if self.isolated:
            for name, value in ISOLATION_HEADERS.items():
                self.send_header(name, value)
        # Each run of the build replaces the files; never serve stale ones.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        pass


class SiteServer(http.server.ThreadingHTTPServer):
    # A browser that navigates away drops the files it was still loading.
    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=8015)
    parser.add_argument("--isolated", action="store_true")
    parser.add_argument("folder")
    args = parser.parse_args()
    SiteHandler.isolated = args.isolated
    handler = functools.partial(SiteHandler, directory=args.folder)
    server = SiteServer(("127.0.0.1", args.port), handler)
    print(f"serving http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
