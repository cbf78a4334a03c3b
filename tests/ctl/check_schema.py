#!/usr/bin/python3
"""Checks quorvelctl's JSON documents against its schema, and that none holds a stand-in for
nothing (a time in 1970, an address of zeros).

Usage: check_schema.py SCHEMA [DOCUMENT...]   (no DOCUMENT: one document on standard input)
Exits 0 when every document is valid, 1 otherwise (each fault on standard error).
"""
import json
import sys

import jsonschema


def stand_ins(value, path="$"):
    """Yields the paths of values that stand for nothing."""
    if isinstance(value, dict):
        for key, item in value.items():
            yield from stand_ins(item, f"{path}.{key}")
    elif isinstance(value, list):
        for index, item in enumerate(value):
            yield from stand_ins(item, f"{path}[{index}]")
    elif isinstance(value, str) and (value == "0.0.0.0" or value.startswith("1970-")):
        yield f"{path}: {value}"


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    with open(sys.argv[1], encoding="utf-8") as schema_file:
        validator = jsonschema.Draft202012Validator(json.load(schema_file))
    sources = sys.argv[2:] or ["-"]
    faults = 0
    for source in sources:
        # Strict UTF-8: a document with a byte that is not is a fault.
        raw = sys.stdin.buffer.read() if source == "-" else open(source, "rb").read()
        try:
            document = json.loads(raw.decode("utf-8"))
        except (UnicodeDecodeError, json.JSONDecodeError) as error:
            print(f"{source}: not a JSON document: {error}", file=sys.stderr)
            faults += 1
            continue
        for error in validator.iter_errors(document):
            print(f"{source}: {error.json_path}: {error.message}", file=sys.stderr)
            faults += 1
        for where in stand_ins(document):
            print(f"{source}: a stand-in for nothing at {where}", file=sys.stderr)
            faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
