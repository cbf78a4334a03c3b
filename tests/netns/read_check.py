#!/usr/bin/env python3
"""Compares the JSON of iphlp-dump with what the test network handed out.

usage: read_check.py EXPECTED.json DUMP.json

EXPECTED is written by read_test.sh:
  {"host": {"HostName", "DomainName", "DnsServers", "NodeType", "ScopeId",
            "EnableRouting"},
   "adapters": [{"name", "client", "Index", "Address", "IpAddress", "IpMask",
                 and for DHCP adapters: "Gateway", "DhcpServer", "Wins": [2],
                 "ServerExpiry" (dnsmasq's lease line), "LeaseTime",
                 "StartedAt", "BoundAt" (epoch, around the client's start)}]}
Prints one line per mismatch; exit status 1 if there is any.
"""

import json
import sys

SLACK = 2  # seconds: lease times are whole seconds, stamped by two processes


def check(expected, dump):
    errors = []

    def expect(what, got, want):
        if got != want:
            errors.append(f"{what}: got {got!r}, expected {want!r}")

    host = dump.get("host", {})
    for key, want in expected["host"].items():
        expect(f"host {key}", host.get(key), want)

    adapters = dump.get("adapters", [])
    by_index = {a.get("Index"): a for a in adapters}
    got_indexes = [a.get("Index") for a in adapters]
    want_indexes = [e["Index"] for e in expected["adapters"]]
    if sorted(map(str, got_indexes)) != sorted(map(str, want_indexes)):
        errors.append(f"adapter indexes: got {got_indexes!r}, expected {want_indexes!r} "
                      "(every interface but loopback, once)")
    descriptions = [a.get("Description") for a in adapters]
    if len(set(descriptions)) != len(descriptions):
        errors.append(f"adapter descriptions not unique: {descriptions!r}")
    interface_indexes = [i.get("Index") for i in dump.get("interfaces", [])]

    for e in expected["adapters"]:
        a = by_index.get(e["Index"])
        label = f"adapter {e['name']} ({e['client']})"
        if a is None:
            continue  # already reported with the index list
        description = a.get("Description") or ""
        if not description.startswith(e["name"]):
            errors.append(f"{label} Description: got {description!r}, "
                          f"expected it to start with {e['name']!r}")
        expect(f"{label} Type", a.get("Type"), 6)
        expect(f"{label} AddressLength", a.get("AddressLength"), 6)
        expect(f"{label} Address", a.get("Address"), e["Address"])
        first = (a.get("IpAddresses") or [{}])[0]
        expect(f"{label} IpAddress", first.get("IpAddress"), e["IpAddress"])
        expect(f"{label} IpMask", first.get("IpMask"), e["IpMask"])
        if e["client"] == "static":
            expect(f"{label} DhcpEnabled", a.get("DhcpEnabled"), 0)
            # "0.0.0.0" is how the records say "none" as well as the empty text.
            if any(g not in ("", "0.0.0.0") for g in a.get("Gateways") or []):
                errors.append(f"{label} Gateways: got {a.get('Gateways')!r}, expected none")
            continue

        expect(f"{label} DhcpEnabled", a.get("DhcpEnabled"), 1)
        expect(f"{label} first gateway", (a.get("Gateways") or [None])[0], e["Gateway"])
        expect(f"{label} DhcpServer", a.get("DhcpServer"), e["DhcpServer"])
        expect(f"{label} PrimaryWinsServer", a.get("PrimaryWinsServer"), e["Wins"][0])
        expect(f"{label} SecondaryWinsServer", a.get("SecondaryWinsServer"), e["Wins"][1])
        if "HaveWins" in a and not a["HaveWins"]:
            errors.append(f"{label} HaveWins: got {a['HaveWins']!r} with WINS servers set")
        if interface_indexes.count(e["Index"]) != 1:
            errors.append(f"{label}: Index {e['Index']} appears "
                          f"{interface_indexes.count(e['Index'])} times in interfaces "
                          f"{interface_indexes!r}, expected once")

        obtained, expires = a.get("LeaseObtained"), a.get("LeaseExpires")
        if not isinstance(obtained, int) or not isinstance(expires, int):
            errors.append(f"{label} lease times: got {obtained!r}, {expires!r}")
            continue
        server_obtained = e["ServerExpiry"] - e["LeaseTime"]
        if abs(obtained - server_obtained) > SLACK:
            errors.append(f"{label} LeaseObtained: got {obtained}, the server granted "
                          f"the lease at {server_obtained} ({obtained - server_obtained:+d} s)")
        if not e["StartedAt"] - SLACK <= obtained <= e["BoundAt"] + SLACK:
            errors.append(f"{label} LeaseObtained: got {obtained}, the client bound "
                          f"between {e['StartedAt']:.1f} and {e['BoundAt']:.1f}")
        if abs(expires - e["ServerExpiry"]) > SLACK:
            errors.append(f"{label} LeaseExpires: got {expires}, the server's lease "
                          f"ends at {e['ServerExpiry']} ({expires - e['ServerExpiry']:+d} s)")
        if abs(expires - obtained - e["LeaseTime"]) > SLACK:
            errors.append(f"{label} LeaseExpires - LeaseObtained: got "
                          f"{expires - obtained}, expected {e['LeaseTime']}")
    return errors


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1]) as f:
        expected = json.load(f)
    with open(argv[2]) as f:
        try:
            dump = json.load(f)
        except json.JSONDecodeError as err:
            print(f"dump is not JSON: {err}")
            return 1
    errors = check(expected, dump)
    for line in errors:
        print(line)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
