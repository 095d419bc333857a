#!/usr/bin/python3
"""A CardDAV address book that answers at once, for the sync benchmark: the time of a real
server (Radicale takes seconds for 10,000 cards) is not the client's, so the client's own
work is measured against this.

    sync_server.py --cards N --port-file FILE

Serves one address book at /book/ on 127.0.0.1 with N made-up cards: PROPFIND (depth 0 and
1), REPORT sync-collection (everything for an empty token, nothing for the one it hands out)
and addressbook-multiget. Writes its port to FILE once it listens.
"""

import argparse
import http.server
import os
import re

BOOK = "/book/"
TOKEN = "http://bench/sync/1"
STREETS = ["Hauptstraße", "Bahnhofstr.", "Am Markt", "Lindenweg", "Schillerplatz"]
TOWNS = ["50667 Köln", "10115 Berlin", "80331 München", "20095 Hamburg", "01067 Dresden"]


def make_card(i):
    lines = [
        "BEGIN:VCARD", "VERSION:3.0", f"UID:card-{i}", f"N:Name{i};Vorname{i % 97};;;",
        f"FN:Vorname{i % 97} Name{i}",
        f"ADR;TYPE=HOME:;;{STREETS[i % 5]} {i % 200};{TOWNS[i % 5][6:]};;{TOWNS[i % 5][:5]};",
        f"TEL;TYPE=HOME,VOICE:0221 {i:06d}", f"TEL;TYPE=CELL:0171 {i:07d}",
        f"EMAIL;TYPE=INTERNET,HOME:person{i}@example.org",
        f"CATEGORIES:{['Privat', 'Geschäftlich', 'Familie'][i % 3]}",
    ]
    if i % 3 == 0:
        lines.append(f"BDAY:19{50 + i % 50}-{1 + i % 12:02d}-{1 + i % 28:02d}")
    if i % 4 == 0:
        lines.append(f"NOTE:Notiz zu Nummer {i}\\, mit Komma")
    lines.append("END:VCARD")
    return "\r\n".join(lines) + "\r\n"


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    cards = {}

    def log_message(self, *args):
        pass

    def answer(self, status, body):
        data = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_PROPFIND(self):
        self.rfile.read(int(self.headers.get("Content-Length") or 0))
        self.answer(207, '<?xml version="1.0"?><d:multistatus xmlns:d="DAV:" '
                         'xmlns:c="urn:ietf:params:xml:ns:carddav"><d:response>'
                         f'<d:href>{BOOK}</d:href><d:propstat><d:prop><d:resourcetype>'
                         '<d:collection/><c:addressbook/></d:resourcetype>'
                         '<d:displayname>Bank</d:displayname></d:prop>'
                         '<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>'
                         '</d:multistatus>')

    def do_REPORT(self):
        body = self.rfile.read(int(self.headers.get("Content-Length") or 0)).decode()
        out = ['<?xml version="1.0"?><d:multistatus xmlns:d="DAV:" '
               'xmlns:c="urn:ietf:params:xml:ns:carddav">']
        if "sync-collection" in body:
            if f"<d:sync-token>{TOKEN}</d:sync-token>" not in body:
                for href, (etag, _) in self.cards.items():
                    out.append(f'<d:response><d:href>{href}</d:href><d:propstat><d:prop>'
                               f'<d:getetag>{etag}</d:getetag></d:prop>'
                               '<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>')
            out.append(f"<d:sync-token>{TOKEN}</d:sync-token>")
        else:
            for href in re.findall(r"<d:href>([^<]*)</d:href>", body):
                etag, text = self.cards[href]
                out.append(f'<d:response><d:href>{href}</d:href><d:propstat><d:prop>'
                           f'<d:getetag>{etag}</d:getetag><c:address-data>{escape(text)}'
                           '</c:address-data></d:prop><d:status>HTTP/1.1 200 OK</d:status>'
                           '</d:propstat></d:response>')
        out.append("</d:multistatus>")
        self.answer(207, "".join(out))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cards", type=int, required=True)
    parser.add_argument("--port-file", required=True)
    args = parser.parse_args()
    Handler.cards = {f"{BOOK}card-{i}.vcf": (f'"e{i}"', make_card(i)) for i in range(args.cards)}
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    with open(args.port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(args.port_file + ".tmp", args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
