#!/usr/bin/env python3
"""A pass_persist handler for snmpd that serves objects from a data file.

snmpd runs it as: pass_agent.py DATAFILE PREFIX [SETLOG]
and hands it the GET, GETNEXT and SET requests for the subtree PREFIX. The
data file lists objects, one per line:

    OID TYPE VALUE

TYPE is one of the pass protocol's types (integer, gauge, counter,
counter64, timeticks, ipaddress, objectid, string, octet); "string" takes the
rest of the line as the text, with the double quotes around it removed if it
has them ("" for an empty one), "octet" takes hex bytes. In OIDs and
objectid values, @MAKER and @PARTNER stand for the maker's and the partner's
private arcs. A type written TYPE:w makes the object writable: a SET of the
same type changes it for the life of the agent and, with SETLOG, is appended
to that file as "OID VALUE". Lines starting with # and blank lines are
ignored. Objects outside PREFIX are not served by this instance, so one data
file can describe a whole device.
"""

import sys

ARCS = (("@MAKER", ".1.3.6.1.4.1.62841"), ("@PARTNER", ".1.3.6.1.4.1.62842"))
TYPES = {"integer", "gauge", "counter", "counter64", "timeticks", "ipaddress", "objectid", "string", "octet"}


def expand(text):
    for macro, arc in ARCS:
        text = text.replace(macro, arc)
    return text


def oid_key(oid):
    return tuple(int(part) for part in oid.strip(".").split(".") if part != "")


def oid_text(key):
    return "." + ".".join(str(part) for part in key)


def load(path, prefix):
    objects = {}
    with open(path, encoding="utf-8") as data:
        for number, line in enumerate(data, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            fields = line.split(None, 2)
            if len(fields) < 2:
                raise ValueError("%s:%d: expected OID TYPE VALUE" % (path, number))
            oid, kind = fields[0], fields[1]
            value = fields[2] if len(fields) > 2 else ""
            writable = kind.endswith(":w")
            kind = kind[:-2] if writable else kind
            if kind not in TYPES:
                raise ValueError("%s:%d: unknown type %s" % (path, number, kind))
            if kind == "string" and len(value) >= 2 and value[0] == value[-1] == '"':
                value = value[1:-1]
            if kind == "objectid":
                value = expand(value)
            key = oid_key(expand(oid))
            if key[: len(prefix)] == prefix:
                objects[key] = [kind, value, writable]
    return objects


def reply(*lines):
    sys.stdout.write("".join(line + "\n" for line in lines))
    sys.stdout.flush()


def answer(objects, key):
    kind, value, _ = objects[key]
    reply(oid_text(key), kind, value)


def main():
    if len(sys.argv) not in (3, 4):
        sys.stderr.write("usage: pass_agent.py DATAFILE PREFIX [SETLOG]\n")
        return 2
    set_log = sys.argv[3] if len(sys.argv) == 4 else None
    prefix = oid_key(sys.argv[2])
    objects = load(sys.argv[1], prefix)
    ordered = sorted(objects)
    while True:
        command = sys.stdin.readline()
        if not command:
            return 0
        command = command.strip()
        if command == "PING":
            reply("PONG")
        elif command == "get":
            key = oid_key(sys.stdin.readline())
            if key in objects:
                answer(objects, key)
            else:
                reply("NONE")
        elif command == "getnext":
            key = oid_key(sys.stdin.readline())
            following = [candidate for candidate in ordered if candidate > key]
            if following:
                answer(objects, following[0])
            else:
                reply("NONE")
        elif command == "set":
            key = oid_key(sys.stdin.readline())
            kind, _, value = sys.stdin.readline().strip().partition(" ")
            if key not in objects:
                reply("not-writable")
            elif not objects[key][2]:
                reply("not-writable")
            elif objects[key][0] != kind:
                reply("wrong-type")
            else:
                if kind == "string" and len(value) >= 2 and value[0] == value[-1] == '"':
                    value = value[1:-1]
                objects[key][1] = value
                if set_log:
                    with open(set_log, "a", encoding="utf-8") as log:
                        log.write("%s %s\n" % (oid_text(key), value))
                reply("DONE")
        elif command == "":
            # snmpd ends a set with an empty line; it asks for no answer.
            continue
        else:
            reply("NONE")


if __name__ == "__main__":
    sys.exit(main())
