#!/usr/bin/env python3
"""HTTPS server on 127.0.0.1 for the updater's tests.

Usage: https_server.py ROOT CERT KEY [HTTPS_PORT [REQUEST_LOG]]. Serves the same routes over plain HTTP on a
second port, so a test can tell whether a client followed a redirect to it. Prints "HTTPS_PORT HTTP_PORT"
on standard output. HTTPS_PORT is a free one when not given or 0; REQUEST_LOG, when given, gets the path of
every request, a line each, as it comes.

Routes:
  /NAME                  the file ROOT/NAME with Content-Length, or 404
  /status/CODE/NAME      the file with the status CODE
  /nolength/NAME         the file without Content-Length, the body ending when the connection closes
  /redirect/N/REST       N redirects in a row, then /REST
  /to-http/REST          a redirect to the plain HTTP server's /REST
  /slow/SECONDS/NAME     the file after a wait of SECONDS
  /stall-head/SECONDS    no answer for SECONDS
  /stall-body/SECONDS    headers announcing 1000000 bytes, 1000 bytes, then nothing for SECONDS
  /trickle/SECONDS[/NAME] headers announcing 1000000 bytes, then 2 bytes a second for SECONDS; a NAME
                         ending in ".minisig" is served as the file NAME, so a signature can be found
  /length/N/NAME         the file, its headers announcing N bytes
"""

import http.server
import os
import shutil
import ssl
import sys
import threading
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def send_file(self, name, status=200, with_length=True):
        path = os.path.join(self.server.root, name)
        if not os.path.isfile(path):
            self.send_response(404)
            self.send_header("Content-Length", "9")
            self.end_headers()
            self.wfile.write(b"not found")
            return
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        if with_length:
            self.send_header("Content-Length", str(os.path.getsize(path)))
        self.end_headers()
        with open(path, "rb") as f:
            shutil.copyfileobj(f, self.wfile, 1 << 20)

    def redirect(self, location):
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        if self.server.request_log:
            with open(self.server.request_log, "a") as log:
                log.write(self.path + "\n")
        parts = self.path.lstrip("/").split("/")
        route = parts[0]
        if route == "status" and len(parts) >= 3:
            self.send_file("/".join(parts[2:]), status=int(parts[1]))
        elif route == "nolength" and len(parts) >= 2:
            self.send_file("/".join(parts[1:]), with_length=False)
        elif route == "redirect" and len(parts) >= 3:
            n = int(parts[1])
            rest = "/".join(parts[2:])
            self.redirect("/redirect/%d/%s" % (n - 1, rest) if n > 1 else "/" + rest)
        elif route == "to-http":
            self.redirect("http://127.0.0.1:%d/%s" % (self.server.plain_port, "/".join(parts[1:])))
        elif route == "slow" and len(parts) >= 3:
            time.sleep(float(parts[1]))
            self.send_file("/".join(parts[2:]))
        elif route == "stall-head":
            time.sleep(float(parts[1]))
        elif route == "stall-body":
            self.send_response(200)
            self.send_header("Content-Length", "1000000")
            self.end_headers()
            self.wfile.write(b"x" * 1000)
            self.wfile.flush()
            time.sleep(float(parts[1]))
        elif route == "trickle" and parts[-1].endswith(".minisig"):
            self.send_file("/".join(parts[2:]))
        elif route == "trickle":
            self.send_response(200)
            self.send_header("Content-Length", "1000000")
            self.end_headers()
            for _ in range(int(parts[1])):
                self.wfile.write(b"xx")
                self.wfile.flush()
                time.sleep(1)
        elif route == "length" and len(parts) >= 3:
            path = os.path.join(self.server.root, "/".join(parts[2:]))
            self.send_response(200)
            self.send_header("Content-Length", parts[1])
            self.end_headers()
            with open(path, "rb") as f:
                shutil.copyfileobj(f, self.wfile, 1 << 20)
        else:
            self.send_file("/".join(parts))


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # clients that give up mid-transfer are part of the tests


def exit_with_parent():
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


def main():
    root, cert, key = sys.argv[1:4]
    port = int(sys.argv[4]) if len(sys.argv) > 4 else 0
    request_log = sys.argv[5] if len(sys.argv) > 5 else None
    threading.Thread(target=exit_with_parent, daemon=True).start()
    plain = Server(("127.0.0.1", 0), Handler)
    server = Server(("127.0.0.1", port), Handler)
    for s in (plain, server):
        s.root = root
        s.plain_port = plain.server_address[1]
        s.request_log = request_log
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=plain.serve_forever, daemon=True).start()
    print(server.server_address[1], plain.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
