"""A slow link in front of an HTTP server on 127.0.0.1: a reverse proxy that
holds every connection together to one rate (one token bucket shared by all
of them) and counts the body bytes it serves.

  python3 bench/office/throttle.py UPSTREAM_PORT RATE [--registro FILE]

RATE is in bytes per second. Requests are passed on as they came (method,
path, headers such as Range, If-Range, If-None-Match), one upstream
connection per request; the answer comes back with its status and headers
(ETag, Last-Modified, Content-Range, Content-Length) untouched, its body held
to the shared rate. Once listening it prints "porta N" on its first line.

GET /_bench/bytes answers, neither held nor counted, with "total N" and then
"N PATH" for every path served: the body bytes written to the clients so far
(bytes the client never read because it died count as written, as a server
would count them). --registro appends one line per request: method, path,
status, Range header, body bytes sent.
"""
import argparse
import http.client
import http.server
import sys
import threading
import time

sys.dont_write_bytecode = True

CHUNK = 16 * 1024
# Hop-by-hop headers, which a proxy does not pass on.
HOP_BY_HOP = {"connection", "keep-alive", "proxy-authenticate", "proxy-authorization", "te",
              "trailer", "trailers", "transfer-encoding", "upgrade", "proxy-connection"}
STATS_PATH = "/_bench/bytes"


class Link:
    """One shared budget of RATE bytes per second: each chunk takes the next
    free slot of the link's time, so all connections together never pass
    the rate (beyond a burst of a quarter of a second after a pause)."""

    def __init__(self, rate):
        self.rate = float(rate)
        self.burst = 0.25
        self.next_free = time.monotonic()
        self.lock = threading.Lock()

    def wait_for(self, count):
        with self.lock:
            now = time.monotonic()
            start = max(self.next_free, now - self.burst)
            self.next_free = start + count / self.rate
            delay = self.next_free - now
        if delay > 0:
            time.sleep(delay)


class Counter:
    def __init__(self):
        self.total = 0
        self.by_path = {}
        self.lock = threading.Lock()

    def add(self, path, count):
        with self.lock:
            self.total += count
            self.by_path[path] = self.by_path.get(path, 0) + count

    def text(self):
        with self.lock:
            lines = [f"total {self.total}"]
            lines += [f"{count} {path}" for path, count in sorted(self.by_path.items())]
        return "\n".join(lines) + "\n"


class Log:
    def __init__(self, path):
        self.file = open(path, "a", encoding="utf-8") if path else None
        self.lock = threading.Lock()

    def write(self, *fields):
        if self.file:
            with self.lock:
                self.file.write(" ".join(str(field) for field in fields) + "\n")
                self.file.flush()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    upstream_port = 0
    link = None
    counter = None
    log = None

    def do_GET(self):
        if self.path == STATS_PATH:
            self.stats()
        else:
            self.forward()

    def do_HEAD(self):
        self.forward()

    def stats(self):
        body = self.counter.text().encode("ascii")
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def forward(self):
        headers = {name: value for name, value in self.headers.items()
                   if name.lower() not in HOP_BY_HOP and name.lower() != "host"}
        headers["Host"] = f"127.0.0.1:{self.upstream_port}"
        upstream = http.client.HTTPConnection("127.0.0.1", self.upstream_port, timeout=60)
        self._sent = 0
        answer = None
        try:
            upstream.request(self.command, self.path, headers=headers)
            answer = upstream.getresponse()
            length = answer.getheader("Content-Length")
            self.send_response_only(answer.status, answer.reason)
            for name, value in answer.getheaders():
                if name.lower() not in HOP_BY_HOP:
                    self.send_header(name, value)
            if length is None and self.command != "HEAD":
                # The body ends with the connection.
                self.send_header("Connection", "close")
                self.close_connection = True
            self.end_headers()
            if self.command != "HEAD":
                self.relay(answer)
        except ConnectionError:
            self.close_connection = True
            # The client went away: the rest of the body is read, not sent,
            # so that the upstream server sees its answer taken and the
            # connection closed, not reset.
            try:
                while answer is not None and answer.read(CHUNK):
                    pass
            except (OSError, http.client.HTTPException):
                pass
        finally:
            upstream.close()
            self.log.write(self.command, self.path, getattr(self, "_status", "-"),
                           self.headers.get("Range", "-"), self._sent)

    def send_response_only(self, code, message=None):
        self._status = code
        super().send_response_only(code, message)

    def relay(self, answer):
        while True:
            block = answer.read(CHUNK)
            if not block:
                return
            self.link.wait_for(len(block))
            # A block whose write failed is not counted.
            self.wfile.write(block)
            self._sent += len(block)
            self.counter.add(self.path, len(block))

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A client killed in the middle of a transfer is what the benchmark
        # does on purpose: no traceback for it.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("upstream_port", type=int)
    parser.add_argument("rate", type=float)
    parser.add_argument("--registro")
    parser.add_argument("--porta", type=int, default=0)
    options = parser.parse_args()
    handler = type("Throttled", (Handler,), {
        "upstream_port": options.upstream_port, "link": Link(options.rate),
        "counter": Counter(), "log": Log(options.registro)})
    server = Server(("127.0.0.1", options.porta), handler)
    print("porta", server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
