"""A one-port HTTP sink on 127.0.0.1 for upload tests.

usage: http_sink.py <status> <record-file>
Prints its port on the first line of standard output, then answers every
POST with <status> and appends one JSON line per request to <record-file>:
the path, the form fields in body order and, when a field "message" holds
JSON, the key order of its objects.
"""
import json
import sys
import urllib.parse
from http.server import BaseHTTPRequestHandler, HTTPServer

status = int(sys.argv[1])
record = sys.argv[2]


def key_order(pairs):
    return [key for key, _ in pairs]


class Sink(BaseHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("utf-8")
        fields = urllib.parse.parse_qsl(body, keep_blank_values=True)
        entry = {"path": self.path, "content_type": self.headers.get("Content-Type", ""),
                 "fields": [name for name, _ in fields], "values": dict(fields)}
        message = dict(fields).get("message")
        if message is not None:
            orders = []
            parsed = json.loads(message, object_pairs_hook=lambda pairs: (orders.append(key_order(pairs)), dict(pairs))[1])
            entry["message"] = parsed
            entry["key_orders"] = orders
        with open(record, "a", encoding="utf-8") as out:
            out.write(json.dumps(entry) + "\n")
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", "2")
        self.end_headers()
        self.wfile.write(b"ok")

    def log_message(self, *args):
        pass


server = HTTPServer(("127.0.0.1", 0), Sink)
print(server.server_address[1], flush=True)
server.serve_forever()
