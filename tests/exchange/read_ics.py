#!/usr/bin/python3
# Reads an iCalendar file with python3-icalendar, a parser that is not ours, and expands each
# event's recurrence with python3-dateutil over the years FIRST..LAST. Prints one JSON object
# per event: uid, summary, dtstart, dtend, and the dates of its occurrences.
#
#   read_ics.py FILE.ics FIRST LAST
import datetime
import json
import sys

from dateutil.rrule import rrulestr
from icalendar import Calendar


def main():
    path, first, last = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    with open(path, "rb") as f:
        calendar = Calendar.from_ical(f.read())
    for key in ("VERSION", "PRODID"):
        if key not in calendar:
            sys.exit("calendar without " + key)
    out = []
    for event in calendar.walk("VEVENT"):
        start = event.decoded("DTSTART")
        if isinstance(start, datetime.datetime):
            sys.exit("DTSTART is not a DATE")
        rule = event.get("RRULE").to_ical().decode()
        midnight = datetime.datetime.combine(start, datetime.time())
        dates = rrulestr(rule, dtstart=midnight).between(
            datetime.datetime(first, 1, 1), datetime.datetime(last, 12, 31), inc=True)
        out.append(json.dumps({
            "uid": str(event.get("UID")),
            "summary": str(event.get("SUMMARY")),
            "dtstart": start.isoformat(),
            "dtend": event.decoded("DTEND").isoformat(),
            "dates": [d.date().isoformat() for d in dates],
        }, ensure_ascii=True))
    print("\n".join(out))


main()
