#!/usr/bin/python3
"""Prints how python3-vobject sees each card of a vCard file, as JSON, one object per card."""
import json
import sys

import vobject


def values(card, name):
    return card.contents.get(name, [])


def types(line):
    return sorted(t.lower() for t in line.params.get("TYPE", []))


def main():
    with open(sys.argv[1], encoding="utf-8", newline="") as f:
        text = f.read()
    cards = []
    for card in vobject.readComponents(text, validate=True):
        n = card.n.value
        view = {
            "version": card.version.value,
            "uid": card.uid.value,
            "fn": card.fn.value,
            "family": n.family,
            "given": n.given,
            "tel": sorted([line.value] + types(line) for line in values(card, "tel")),
            "email": sorted([line.value] + types(line) for line in values(card, "email")),
            "adr": [[line.value.street, line.value.city, line.value.code]
                    for line in values(card, "adr")],
            "categories": [c for line in values(card, "categories") for c in line.value],
            "note": [line.value for line in values(card, "note")],
            "bday": [line.value for line in values(card, "bday")],
        }
        cards.append(view)
    json.dump(cards, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
