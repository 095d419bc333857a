#!/usr/bin/python3
"""A second CardDAV client that shares nothing with ours: plain HTTP (python3-requests) and a
vCard reader and writer of its own (python3-vobject). The sync tests use it to read back what
vdx uploaded and to change the address book as a phone would.

    second_client.py read URL USER PASSWORD
        every card of the address book at URL as JSON: href, etag, uid, fn, n (five parts),
        tel/email/adr/url/impp/categories/note/bday (with their TYPE values), x (X- properties)
    second_client.py put URL USER PASSWORD NAME          the vCard on standard input as NAME
    second_client.py edit URL USER PASSWORD UID JSON     changes the card with UID, see below
    second_client.py delete URL USER PASSWORD UID

edit takes {"tel": [[["HOME","VOICE"], "0221 9"]], "note": ["neu"], ...}: each named property
is replaced by the values given (an empty list removes it), the rest of the card stays.
A USER of "-" sends no login.
"""

import json
import sys
import urllib.parse
import xml.etree.ElementTree as ET

import requests
import vobject

DAV = "{DAV:}"
CARDDAV = "{urn:ietf:params:xml:ns:carddav}"
MULTIGET = """<?xml version="1.0" encoding="utf-8"?>
<c:addressbook-multiget xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:carddav">
<d:prop><d:getetag/><c:address-data/></d:prop>{hrefs}</c:addressbook-multiget>"""
PROPFIND = """<?xml version="1.0" encoding="utf-8"?>
<d:propfind xmlns:d="DAV:"><d:prop><d:getetag/><d:resourcetype/></d:prop></d:propfind>"""
XML = {"Content-Type": "application/xml; charset=utf-8"}


def session(user, password):
    s = requests.Session()
    if user != "-":
        s.auth = (user, password)
    return s


def cards(s, url):
    """(href, etag, text) of every card."""
    listing = s.request("PROPFIND", url, data=PROPFIND, headers=dict(XML, Depth="1"))
    listing.raise_for_status()
    base = urllib.parse.urlsplit(url).path
    hrefs = []
    for response in ET.fromstring(listing.content).iter(DAV + "response"):
        href = response.find(DAV + "href").text
        if urllib.parse.unquote(href).rstrip("/") == urllib.parse.unquote(base).rstrip("/"):
            continue
        if response.find(f".//{DAV}resourcetype/{DAV}collection") is not None:
            continue
        hrefs.append(href)
    if not hrefs:
        return []
    body = MULTIGET.format(hrefs="".join(f"<d:href>{h}</d:href>" for h in hrefs))
    answer = s.request("REPORT", url, data=body.encode(), headers=dict(XML, Depth="1"))
    answer.raise_for_status()
    found = []
    for response in ET.fromstring(answer.content).iter(DAV + "response"):
        data = response.find(f".//{CARDDAV}address-data")
        if data is None:
            continue
        found.append((response.find(DAV + "href").text,
                      response.find(f".//{DAV}getetag").text, data.text))
    return found


def types(prop):
    return sorted(t.upper() for value in prop.params.get("TYPE", []) for t in value.split(","))


def described(href, etag, text):
    card = vobject.readOne(text)
    out = {"href": href, "etag": etag, "text": text, "x": {}}
    for prop in card.getChildren():
        name = prop.name.upper()
        if name in ("BEGIN", "END", "VERSION", "PRODID", "REV"):
            continue
        if name == "UID":
            out["uid"] = prop.value
        elif name == "FN":
            out["fn"] = prop.value
        elif name == "N":
            n = prop.value
            out["n"] = [n.family, n.given, n.additional, n.prefix, n.suffix]
        elif name == "ADR":
            a = prop.value
            out.setdefault("adr", []).append(
                [types(prop), [a.box, a.extended, a.street, a.city, a.region, a.code,
                               a.country]])
        elif name == "CATEGORIES":
            out.setdefault("categories", []).extend(prop.value)
        elif name in ("TEL", "EMAIL", "URL", "IMPP", "NOTE", "BDAY", "ORG", "TITLE", "PHOTO"):
            value = prop.value
            if isinstance(value, bytes):
                value = "%d bytes" % len(value)
            elif isinstance(value, list):
                value = ";".join(value)
            out.setdefault(name.lower(), []).append([types(prop), value])
        else:
            out["x"].setdefault(name, []).append(prop.value)
    return out


def find(s, url, uid):
    for href, etag, text in cards(s, url):
        if vobject.readOne(text).uid.value == uid:
            return href, etag, text
    sys.exit(f"no card with UID {uid}")


def main():
    command, url, user, password = sys.argv[1:5]
    s = session(user, password)
    if command == "read":
        json.dump([described(*c) for c in cards(s, url)], sys.stdout, ensure_ascii=False)
    elif command == "put":
        target = urllib.parse.urljoin(url, sys.argv[5])
        r = s.put(target, data=sys.stdin.buffer.read(),
                  headers={"Content-Type": "text/vcard; charset=utf-8", "If-None-Match": "*"})
        r.raise_for_status()
    elif command == "edit":
        href, etag, text = find(s, url, sys.argv[5])
        card = vobject.readOne(text)
        for name, values in json.loads(sys.argv[6]).items():
            for prop in list(card.contents.get(name, [])):
                card.remove(prop)
            for value in values:
                prop = card.add(name)
                if isinstance(value, list):
                    prop.params["TYPE"] = value[0]
                    prop.value = value[1]
                else:
                    prop.value = value
        r = s.put(urllib.parse.urljoin(url, href), data=card.serialize().encode(),
                  headers={"Content-Type": "text/vcard; charset=utf-8", "If-Match": etag})
        r.raise_for_status()
    elif command == "delete":
        href, etag, _ = find(s, url, sys.argv[5])
        r = s.delete(urllib.parse.urljoin(url, href), headers={"If-Match": etag})
        r.raise_for_status()
    else:
        sys.exit(f"unknown command {command}")


if __name__ == "__main__":
    main()
