#!/usr/bin/env python3
"""The demo world's servers: one HTTPS server on loopback that answers as the game's official website and
as the installer host, told apart by the request's Host header, with the certificate that
make_demo_world.py made. The website serves the news feed, its pictures, the server status (online) and
the pages the window's buttons and articles open; the installer host serves the packages at a pace that
lets the progress bar be seen. It writes its port to --port-file once it listens, and logs each request
and each refused TLS handshake on standard error.

    demo_server.py --folder WORLD --port-file FILE [--website-host H] [--installer-host H]
                   [--download-seconds S] [--drop-first-download]"""
import argparse
import html
import json
import os
import socket
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PAGES = {
    "/": ("Tessaryn", "The official website of Tessaryn, as the demo world serves it."),
    "/Account/": ("Create your account", "Accounts are made here on the real website."),
    "/Support/": ("Support", "Help with installing and playing Tessaryn."),
    "/Terms.asp": ("Terms & conditions", "The terms that apply to playing Tessaryn."),
}


def page(title, body):
    return ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + html.escape(title) +
            "</title></head><body><h1>" + html.escape(title) + "</h1>" + body + "</body></html>").encode()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "TessarynDemo/1.0"

    def log_message(self, format, *args):
        print(f"demo server: {self.headers.get('Host', '-')} {format % args}", file=sys.stderr, flush=True)

    def reply(self, status, content_type, body):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        world = self.server.world
        host = (self.headers.get("Host") or "").split(":")[0]
        address = urllib.parse.urlsplit(self.path)
        if host == world.website_host:
            self.website(world, address)
        elif host == world.installer_host:
            self.installer(world, address.path)
        else:
            self.reply(404, "text/plain", b"unknown host\n")

    def website(self, world, address):
        path = address.path
        if path == "/launcher/news.asp":
            self.reply(200, "application/json", world.read("site", "news.json"))
        elif path == "/launcher/server_status.asp":
            self.reply(200, "text/plain", b"online\r\n")
        elif path.startswith("/News/uploads/") and path.endswith(".png") and "/" not in path[14:]:
            picture = world.read("site", "pictures", path[14:])
            self.reply(200 if picture else 404, "image/png", picture or b"")
        elif path == "/News/Article.asp":
            article = world.article(urllib.parse.parse_qs(address.query).get("id", [""])[0])
            if article:
                self.reply(200, "text/html; charset=utf-8", page(article["newsTitle"], article["newsContent"]))
            else:
                self.reply(404, "text/html; charset=utf-8", page("Not found", ""))
        elif path in PAGES:
            title, words = PAGES[path]
            self.reply(200, "text/html; charset=utf-8", page(title, "<p>" + html.escape(words) + "</p>"))
        else:
            self.reply(404, "text/html; charset=utf-8", page("Not found", ""))

    def installer(self, world, path):
        body = world.read("downloads", path.lstrip("/")) if path.count("/") == 1 else None
        if body is None:
            self.reply(404, "text/plain", b"no such package\n")
            return
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        dropping = world.take_drop()
        chunks = max(1, len(body) // 65536)
        for index in range(chunks):
            part = body[index * len(body) // chunks:(index + 1) * len(body) // chunks]
            if dropping and index >= chunks // 2:
                # The connection breaks halfway, as a network failure would.
                self.log_message("dropped the download of %s halfway", path)
                self.close_connection = True
                self.connection.shutdown(socket.SHUT_RDWR)
                return
            self.wfile.write(part)
            self.wfile.flush()
            time.sleep(world.download_seconds / chunks)


class World:
    def __init__(self, options):
        self.folder = options.folder
        self.website_host = options.website_host
        self.installer_host = options.installer_host
        self.download_seconds = options.download_seconds
        self.drops_left = 1 if options.drop_first_download else 0
        self.lock = threading.Lock()

    def read(self, *parts):
        path = os.path.join(self.folder, *parts)
        if any(part in ("", ".", "..") for part in parts) or not os.path.isfile(path):
            return None
        with open(path, "rb") as file:
            return file.read()

    def article(self, identifier):
        feed = json.loads(self.read("site", "news.json"))
        return next((a for a in feed["articles"] if str(a["newsID"]) == identifier), None)

    def take_drop(self):
        with self.lock:
            dropping = self.drops_left > 0
            self.drops_left -= dropping
            return dropping


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, world, tls):
        super().__init__(("127.0.0.1", 0), Handler)
        self.world = world
        self.tls = tls

    def get_request(self):
        connection, address = self.socket.accept()
        # The handshake happens in the request's own thread, so a refused one holds up nobody else.
        return self.tls.wrap_socket(connection, server_side=True, do_handshake_on_connect=False), address

    def handle_error(self, request, client_address):
        error = sys.exc_info()[1]
        if isinstance(error, ssl.SSLError):
            print(f"demo server: TLS handshake refused: {error.reason}", file=sys.stderr, flush=True)
        elif not isinstance(error, (ConnectionError, TimeoutError)):
            super().handle_error(request, client_address)


def main():
    parser = argparse.ArgumentParser(description="The demo world's HTTPS servers.")
    parser.add_argument("--folder", required=True, help="the folder make_demo_world.py filled")
    parser.add_argument("--port-file", required=True, help="where the listening port is written")
    parser.add_argument("--website-host", default="tessaryn.example")
    parser.add_argument("--installer-host", default="downloads.tessaryn.example")
    parser.add_argument("--download-seconds", type=float, default=4.0, help="how long a package download takes")
    parser.add_argument("--drop-first-download", action="store_true", help="break the first download halfway")
    options = parser.parse_args()

    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(os.path.join(options.folder, "authority", "server.pem"),
                        os.path.join(options.folder, "authority", "server.key"))
    server = Server(World(options), tls)
    written = options.port_file + ".partial"
    with open(written, "w") as file:
        file.write(f"{server.server_address[1]}\n")
    os.replace(written, options.port_file)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
