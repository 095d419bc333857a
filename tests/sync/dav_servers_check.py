#!/usr/bin/python3
"""The servers scripts/dav-servers started are what the sync tests take them for: Radicale
asks for a password and shows each user only his own collections, its https port has the
certificate whose fingerprint was written down and that no one vouches for, Xandikos has
its address book. Otherwise a test of refused logins or certificates could pass for the
wrong reason.

    dav_servers_check.py DIR/servers.env
"""

import hashlib
import socket
import ssl
import sys
import urllib.parse
import uuid

import requests
import urllib3

urllib3.disable_warnings(urllib3.exceptions.InsecureRequestWarning)

PROPFIND = (b'<?xml version="1.0" encoding="utf-8"?><d:propfind xmlns:d="DAV:">'
            b'<d:prop><d:resourcetype/></d:prop></d:propfind>')
MKCOL = (b'<?xml version="1.0" encoding="utf-8"?><d:mkcol xmlns:d="DAV:" '
         b'xmlns:c="urn:ietf:params:xml:ns:carddav"><d:set><d:prop><d:resourcetype>'
         b'<d:collection/><c:addressbook/></d:resourcetype></d:prop></d:set></d:mkcol>')
XML = {"Content-Type": "application/xml; charset=utf-8"}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def propfind(url, auth=None, depth="0"):
    return requests.request("PROPFIND", url, data=PROPFIND, auth=auth, timeout=30,
                            headers=dict(XML, Depth=depth))


def main():
    with open(sys.argv[1]) as f:
        env = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    users = dict(entry.split(":", 1) for entry in env["RADICALE_USERS"].split())
    erika, hans = ("erika", users["erika"]), ("hans", users["hans"])
    radicale = env["RADICALE_URL"]

    for name in ("RADICALE_URL", "RADICALE_TLS_URL", "XANDIKOS_URL"):
        check(urllib.parse.urlsplit(env[name]).hostname == "127.0.0.1", f"{name} not on loopback")

    check(propfind(radicale, erika).status_code == 207, "Radicale refuses erika")
    check(propfind(radicale, ("erika", "falsch")).status_code == 401,
          "Radicale takes a wrong password")
    check(propfind(radicale).status_code == 401, "Radicale answers without a login")

    collection = f"{radicale}erika/check-{uuid.uuid4().hex}/"
    made = requests.request("MKCOL", collection, data=MKCOL, auth=erika, headers=XML, timeout=30)
    check(made.status_code == 201, f"MKCOL by erika: {made.status_code}")
    check(propfind(collection, hans).status_code in (403, 404),
          "hans sees erika's collection")
    requests.delete(collection, auth=erika, timeout=30)

    tls = urllib.parse.urlsplit(env["RADICALE_TLS_URL"])
    pem = ssl.get_server_certificate((tls.hostname, tls.port))
    check(hashlib.sha256(ssl.PEM_cert_to_DER_cert(pem)).hexdigest() == env["RADICALE_TLS_SHA256"],
          "the TLS certificate is not the one written down")
    try:
        with socket.create_connection((tls.hostname, tls.port), timeout=30) as raw:
            with ssl.create_default_context().wrap_socket(raw, server_hostname=tls.hostname):
                check(False, "the system trusts the test certificate")
    except ssl.SSLCertVerificationError:
        pass
    answer = requests.request("PROPFIND", env["RADICALE_TLS_URL"], data=PROPFIND, auth=erika,
                              headers=dict(XML, Depth="0"), verify=False, timeout=30)
    check(answer.status_code == 207, f"Radicale over https: {answer.status_code}")

    book = propfind(env["XANDIKOS_URL"] + "user/contacts/addressbook/")
    check(book.status_code == 207 and "addressbook" in book.text,
          "Xandikos has no default address book")

    for failure in failures:
        print("FAILED:", failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
