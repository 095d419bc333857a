#!/usr/bin/python3
"""A server that answers badly on purpose, for the sync tests.

    fake_dav.py --dir DIR [--upstream URL] [--tls CERT KEY]

Listens on 127.0.0.1 (https with --tls) and, as "another host", on 127.0.0.2; writes
DIR/urls ("MAIN=...", "OTHER=...") once both listen. Every request is forwarded to the
upstream server (a real Radicale or Xandikos) unless a rule of DIR/rules.json takes it:

    [{"method": "REPORT", "path": "regex", "times": 1, "action": {...}}, ...]

method, path (searched in the request path) and times (how many requests the rule takes;
unlimited without) are optional. Actions:

    {"status": 500, "body": "text", "headers": {"K": "V"}}  this answer instead
    {"redirect": "URL", "status": 302}  a redirect; "OTHER" in URL stands for the other host
    {"silent": true}                    never answers (until the client gives up)
    {"cut": true}                       the upstream's answer, broken off after half the body
    {"drop": true}                      forwarded, then the connection closes without answer
    {"hang": true}                      forwarded, then no answer ever comes
    {"rewrite": [["regex", "replacement"], ...]}  the upstream's answer with these changes
    {"digest": {"user": U, "password": P, "algorithm": "MD5"}}  a server that takes only
        Digest logins (qop auth): a request without a right one gets a challenge (a new nonce
        after every "nonces" requests, default never); a right one goes upstream under Basic

The rules file is read again whenever it changed. Each request (on both hosts) is appended
to DIR/log as a JSON line: server, method, path, whether it carried Authorization.
"""

import argparse
import base64
import hashlib
import http.client
import http.server
import json
import os
import re
import socket
import ssl
import sys
import threading
import urllib.parse

HOP_HEADERS = {"connection", "keep-alive", "transfer-encoding", "content-length", "host",
               "proxy-connection", "te", "trailer", "upgrade"}


class State:
    def __init__(self, folder, upstream):
        self.folder = folder
        self.upstream = urllib.parse.urlsplit(upstream) if upstream else None
        self.lock = threading.Lock()
        self.rules_text = None
        self.rules = []
        self.used = []
        self.urls = {}
        self.stop = threading.Event()
        self.nonce = 1
        self.digest_uses = 0

    def rule_for(self, method, path):
        with self.lock:
            try:
                with open(os.path.join(self.folder, "rules.json")) as f:
                    text = f.read()
            except OSError:
                text = "[]"
            if text != self.rules_text:
                self.rules_text = text
                self.rules = json.loads(text)
                self.used = [0] * len(self.rules)
            for i, rule in enumerate(self.rules):
                if rule.get("method") and rule["method"] != method:
                    continue
                if rule.get("path") and not re.search(rule["path"], path):
                    continue
                if "times" in rule and self.used[i] >= rule["times"]:
                    continue
                self.used[i] += 1
                return rule["action"]
            return None

    def log(self, entry):
        with self.lock:
            with open(os.path.join(self.folder, "log"), "a") as f:
                f.write(json.dumps(entry) + "\n")


def digest_params(header):
    """The parameters of an Authorization: Digest header."""
    if not header.lower().startswith("digest "):
        return None
    return dict((k.strip().lower(), v.strip().strip('"'))
                for k, v in re.findall(r'([a-zA-Z]+)=("[^"]*"|[^,]*)', header[7:]))


def digest_ok(params, method, path, login, nonce):
    if not params or params.get("nonce") != nonce or params.get("uri") != path:
        return False
    algorithm = login.get("algorithm", "MD5")
    h = (lambda text: hashlib.sha256(text.encode()).hexdigest()) if algorithm == "SHA-256" \
        else (lambda text: hashlib.md5(text.encode()).hexdigest())
    ha1 = h(f"{login['user']}:fake:{login['password']}")
    ha2 = h(f"{method}:{path}")
    expected = h(f"{ha1}:{nonce}:{params.get('nc')}:{params.get('cnonce')}:auth:{ha2}")
    return params.get("response") == expected and params.get("username") == login["user"]


def make_handler(state, name):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def answer(self, status, body=b"", headers=None):
            self.send_response(status)
            for key, value in (headers or {}).items():
                self.send_header(key, value)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def forward(self, body):
            if not state.upstream:
                return 404, {}, b""
            up = state.upstream
            conn = http.client.HTTPConnection(up.hostname, up.port, timeout=60)
            headers = {k: v for k, v in self.headers.items() if k.lower() not in HOP_HEADERS}
            conn.request(self.command, self.path, body=body, headers=headers)
            reply = conn.getresponse()
            data = reply.read()
            out = {k: v for k, v in reply.getheaders() if k.lower() not in HOP_HEADERS}
            conn.close()
            return reply.status, out, data

        def handle_any(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            state.log({"server": name, "method": self.command, "path": self.path,
                       "authorization": "Authorization" in self.headers})
            if name == "other":
                self.answer(207, b'<?xml version="1.0"?><multistatus xmlns="DAV:"/>',
                            {"Content-Type": "application/xml"})
                return
            action = state.rule_for(self.command, self.path)
            if action is None:
                status, headers, data = self.forward(body)
                self.answer(status, data, headers)
            elif "silent" in action:
                state.stop.wait(300)
                self.close_connection = True
            elif "redirect" in action:
                target = action["redirect"].replace("OTHER", state.urls["OTHER"].rstrip("/"))
                self.answer(action.get("status", 302), b"", {"Location": target})
            elif "digest" in action:
                login = action["digest"]
                with state.lock:
                    state.digest_uses += 1
                    if login.get("nonces") and state.digest_uses % login["nonces"] == 0:
                        state.nonce += 1
                    nonce = f"nonce{state.nonce}"
                params = digest_params(self.headers.get("Authorization", ""))
                state.log({"server": name, "scheme": (self.headers.get("Authorization") or
                                                       "none").split(" ")[0].lower()})
                if not digest_ok(params, self.command, self.path, login, nonce):
                    stale = ', stale=true' if params and params.get("nonce") != nonce else ""
                    challenge = (f'Digest realm="fake", nonce="{nonce}", qop="auth", '
                                 f'algorithm={login.get("algorithm", "MD5")}, opaque="op"{stale}')
                    self.answer(401, b"", {"WWW-Authenticate": 'Basic realm="fake", ' + challenge})
                    return
                basic = base64.b64encode(f"{login['user']}:{login['password']}".encode()).decode()
                self.headers.replace_header("Authorization", "Basic " + basic)
                status, headers, data = self.forward(body)
                self.answer(status, data, headers)
            elif "hang" in action:
                self.forward(body)
                state.stop.wait(300)
                self.close_connection = True
            elif "drop" in action:
                self.forward(body)
                self.close_connection = True
                self.connection.shutdown(socket.SHUT_RDWR)
            elif "cut" in action:
                status, headers, data = self.forward(body)
                self.send_response(status)
                for key, value in headers.items():
                    self.send_header(key, value)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data[: len(data) // 2])
                self.wfile.flush()
                self.close_connection = True
                self.connection.shutdown(socket.SHUT_RDWR)
            elif "rewrite" in action:
                status, headers, data = self.forward(body)
                text = data.decode("utf-8")
                for pattern, replacement in action["rewrite"]:
                    text = re.sub(pattern, replacement, text, flags=re.S)
                self.answer(status, text.encode("utf-8"), headers)
            else:
                self.answer(action.get("status", 200), action.get("body", "").encode("utf-8"),
                            action.get("headers", {}))

        do_GET = do_PUT = do_DELETE = do_POST = do_OPTIONS = handle_any
        do_PROPFIND = do_REPORT = do_MKCOL = do_PROPPATCH = do_HEAD = handle_any

    return Handler


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A client that hangs up on a bad answer is what the tests expect.
        if not isinstance(sys.exc_info()[1], (ConnectionError, ssl.SSLError)):
            super().handle_error(request, client_address)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--upstream")
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    args = parser.parse_args()
    state = State(args.dir, args.upstream)

    main_server = Server(("127.0.0.1", 0), make_handler(state, "main"))
    scheme = "http"
    if args.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*args.tls)
        main_server.socket = context.wrap_socket(main_server.socket, server_side=True)
        scheme = "https"
    other_server = Server(("127.0.0.2", 0), make_handler(state, "other"))
    state.urls = {"MAIN": f"{scheme}://127.0.0.1:{main_server.server_address[1]}/",
                  "OTHER": f"http://127.0.0.2:{other_server.server_address[1]}/"}
    threading.Thread(target=other_server.serve_forever, daemon=True).start()
    with open(os.path.join(args.dir, "urls.tmp"), "w") as f:
        f.write("".join(f"{k}={v}\n" for k, v in state.urls.items()))
    os.rename(os.path.join(args.dir, "urls.tmp"), os.path.join(args.dir, "urls"))
    try:
        main_server.serve_forever()
    finally:
        state.stop.set()


if __name__ == "__main__":
    sys.exit(main())
