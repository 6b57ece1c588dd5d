#!/usr/bin/env python3
"""pass_persist handler that makes one snmpd look like a whole printer.

Usage (from snmpd.conf):
  pass_persist BASE /usr/bin/python3 ndq_device.py DATA BASE SETLOG

DATA holds one object per line, "OID TYPE VALUE", with @MAKER and @PARTNER
standing for the maker's and the partner's private arcs; TYPE is one of
snmpd's pass types (integer, gauge, counter, timeticks, ipaddress, objectid,
string, octet). Objects whose line carries the word "writable" after the
value accept a SET of an INTEGER; every accepted SET is appended to SETLOG
as "OID VALUE". Only objects below BASE are answered.
"""

import sys

MAKER = ".1.3.6.1.4.1.62841"
PARTNER = ".1.3.6.1.4.1.62842"


def key(oid):
    return tuple(int(part) for part in oid.strip(".").split(".") if part)


def load(path, base):
    objects = {}
    with open(path, encoding="utf-8") as data:
        for line in data:
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            oid, kind, value = line.split(None, 2)
            oid = oid.replace("@MAKER", MAKER).replace("@PARTNER", PARTNER)
            if kind == "objectid":
                value = value.replace("@MAKER", MAKER).replace("@PARTNER", PARTNER)
            writable = False
            if value.endswith(" writable"):
                writable = True
                value = value[: -len(" writable")]
            if kind == "string" and len(value) >= 2 and value[0] == '"' and value[-1] == '"':
                value = value[1:-1]
            k = key(oid)
            if k[: len(base)] == base:
                objects[k] = (kind, value, writable)
    return objects


def text(k):
    return "." + ".".join(str(part) for part in k)


def main():
    data_path, base_text, set_log = sys.argv[1], sys.argv[2], sys.argv[3]
    base = key(base_text)
    objects = load(data_path, base)
    order = sorted(objects)
    out = sys.stdout
    while True:
        line = sys.stdin.readline()
        if not line:
            return
        command = line.strip()
        if not command:
            # snmpd ends a set with an empty line; it asks for no answer.
            continue
        if command == "PING":
            out.write("PONG\n")
        elif command in ("get", "getnext"):
            k = key(sys.stdin.readline())
            found = None
            if command == "get":
                found = k if k in objects else None
            else:
                for candidate in order:
                    if candidate > k:
                        found = candidate
                        break
            if found is None:
                out.write("NONE\n")
            else:
                kind, value, _ = objects[found]
                out.write("%s\n%s\n%s\n" % (text(found), kind, value))
        elif command == "set":
            k = key(sys.stdin.readline())
            assignment = sys.stdin.readline().split(None, 1)
            entry = objects.get(k)
            if entry is None or not entry[2]:
                out.write("not-writable\n")
            elif assignment[0] != "integer":
                out.write("wrong-type\n")
            else:
                with open(set_log, "a", encoding="utf-8") as log:
                    log.write("%s %s\n" % (text(k), assignment[1].strip()))
                out.write("DONE\n")
        else:
            out.write("NONE\n")
        out.flush()


if __name__ == "__main__":
    main()
