"""The demonstration download server's services on 127.0.0.1.

HTTP serves the files of contabilidade/velt8zip/ under the primary server's
layout ("/web/contabilidade/velt8zip/NAME") and the secondary's
("/contabilidade/velt8zip/NAME"), with single byte ranges. Two FTP servers,
one per download server, each accept their own account: the primary's home
holds "/web/contabilidade/velt8zip/", the secondary's "/contabilidade/velt8zip/".
"""
import http.server
import os
import re
import threading
import urllib.parse
from email.utils import formatdate

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

# Demonstration accounts, shaped like the real ones (primary: 9 lower-case
# letters and 22 characters; secondary: 11 characters and 14).
PRIMARY_ACCOUNT = ("demoprima", "DemoPrimario2025Velt8x")
SECONDARY_ACCOUNT = ("demosecund2", "DemoSecund2025")
HTTP_PREFIXES = ("/web/contabilidade/velt8zip/", "/contabilidade/velt8zip/")
CHUNK = 1 << 16


class RequestLog:
    """One line per request, appended to a file (or nowhere)."""

    def __init__(self, path):
        self._file = open(path, "a", encoding="utf-8") if path else None
        self._lock = threading.Lock()

    def write(self, *fields):
        if self._file:
            with self._lock:
                self._file.write(" ".join(str(field) for field in fields) + "\n")
                self._file.flush()


def byte_range(header, size):
    """(first, last) of a single "bytes=" range; None to send the whole
    file; "unsatisfiable" when the range lies outside it."""
    match = re.fullmatch(r"\s*bytes\s*=\s*(\d*)\s*-\s*(\d*)\s*", header or "")
    if not match or match.group(1) == match.group(2) == "":
        return None
    first, last = match.groups()
    if first == "":  # the last N bytes
        count = int(last)
        return (max(size - count, 0), size - 1) if count > 0 and size > 0 else "unsatisfiable"
    first = int(first)
    if last and int(last) < first:  # not a valid range: ignored
        return None
    if first >= size:
        return "unsatisfiable"
    return first, min(int(last) if last else size - 1, size - 1)


class DownloadHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    folder = ""  # the velt8zip folder
    log = RequestLog(None)

    def do_GET(self):
        self.serve(with_body=True)

    def do_HEAD(self):
        self.serve(with_body=False)

    def file_for(self, url_path):
        path = urllib.parse.unquote(urllib.parse.urlsplit(url_path).path)
        for prefix in HTTP_PREFIXES:
            if path.startswith(prefix):
                name = path[len(prefix):]
                if name and not set(name) & {"/", "\0"} and name not in (".", ".."):
                    candidate = os.path.join(self.folder, name)
                    return candidate if os.path.isfile(candidate) else None
        return None

    def serve(self, with_body):
        path = self.file_for(self.path)
        if path is None:
            self.send_error(404)
            return
        size = os.path.getsize(path)
        wanted = byte_range(self.headers.get("Range"), size)
        if wanted == "unsatisfiable":
            self.send_response(416)
            self.send_header("Content-Range", f"bytes */{size}")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        first, last = wanted or (0, size - 1)
        self.send_response(206 if wanted else 200)
        if wanted:
            self.send_header("Content-Range", f"bytes {first}-{last}/{size}")
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(last - first + 1))
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("Last-Modified", formatdate(os.path.getmtime(path), usegmt=True))
        self.end_headers()
        if with_body:
            self.send_bytes(path, first, last - first + 1)

    def send_bytes(self, path, offset, count):
        try:
            with open(path, "rb") as file:
                file.seek(offset)
                while count > 0:
                    block = file.read(min(CHUNK, count))
                    if not block:
                        break
                    self.wfile.write(block)
                    count -= len(block)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    def log_request(self, code="-", size="-"):
        self.log.write("http", self.command, self.path, code, self.headers.get("Range", "-"))

    def log_message(self, *args):
        pass


def start_http(port, folder, log):
    handler = type("Handler", (DownloadHandler,), {"folder": folder, "log": log})
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def ftp_server(name, port, account, home, log):
    """An FTP server with one read-only account confined to home."""
    authorizer = DummyAuthorizer()
    authorizer.add_user(account[0], account[1], home, perm="elr")

    class Handler(FTPHandler):
        def on_file_sent(self, file):
            log.write(name, self.username, "RETR", self.fs.fs2ftp(file))

        def on_login_failed(self, username, password):
            log.write(name, username, "LOGIN-RECUSADO")

    Handler.authorizer = authorizer
    Handler.permit_foreign_addresses = True
    Handler.auth_failed_timeout = 0  # a refused login answers at once
    return FTPServer(("127.0.0.1", port), Handler)
