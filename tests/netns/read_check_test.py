#!/usr/bin/env python3
"""The read check must notice each kind of wrong answer, not only pass a right one."""

import copy
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from read_check import check  # noqa: E402

NOW = 1797228000

EXPECTED = {
    "host": {"HostName": "qv-client", "DomainName": "example.test",
             "DnsServers": ["198.51.100.53", "198.51.100.54"], "NodeType": 8,
             "ScopeId": "QvScope", "EnableRouting": 1},
    "adapters": [
        {"name": "vc0", "client": "dhclient", "Index": 2, "Address": "02-A0-0B-C0-00-D1",
         "IpAddress": "192.168.77.111", "IpMask": "255.255.255.0", "Gateway": "192.168.77.1",
         "DhcpServer": "192.168.77.2", "Wins": ["192.168.77.61", "192.168.77.62"],
         "ServerExpiry": NOW + 120, "LeaseTime": 120, "StartedAt": NOW - 0.1, "BoundAt": NOW + 0.1},
        {"name": "vc1", "client": "dhcpcd", "Index": 3, "Address": "02-A0-0B-C0-01-D1",
         "IpAddress": "192.168.78.140", "IpMask": "255.255.255.0", "Gateway": "192.168.78.1",
         "DhcpServer": "192.168.78.2", "Wins": ["192.168.78.61", "192.168.78.62"],
         "ServerExpiry": NOW + 121, "LeaseTime": 120, "StartedAt": NOW + 0.5, "BoundAt": NOW + 1.2},
        {"name": "vc2", "client": "static", "Index": 4, "Address": "02-A0-0B-C0-02-D1",
         "IpAddress": "192.168.79.10", "IpMask": "255.255.255.0"},
    ],
}


def adapter(e, dhcp=True):
    a = {"AdapterName": e["name"], "Description": e["name"], "Index": e["Index"], "Type": 6,
         "AddressLength": 6, "Address": e["Address"], "DhcpEnabled": 1 if dhcp else 0,
         "IpAddresses": [{"IpAddress": e["IpAddress"], "IpMask": e["IpMask"]}],
         "Gateways": [e.get("Gateway", "")], "DhcpServer": e.get("DhcpServer", ""),
         "HaveWins": 1 if dhcp else 0, "PrimaryWinsServer": e.get("Wins", ["", ""])[0],
         "SecondaryWinsServer": e.get("Wins", ["", ""])[1], "LeaseObtained": 0,
         "LeaseExpires": 0}
    if dhcp:
        a["LeaseObtained"] = e["ServerExpiry"] - e["LeaseTime"]
        a["LeaseExpires"] = e["ServerExpiry"]
    return a


GOOD = {
    "host": dict(EXPECTED["host"], EnableProxy=0, EnableDns=0),
    "adapters": [adapter(EXPECTED["adapters"][0]), adapter(EXPECTED["adapters"][1]),
                 adapter(EXPECTED["adapters"][2], dhcp=False)],
    "interfaces": [{"Index": 2, "Name": "vc0"}, {"Index": 3, "Name": "vc1"},
                   {"Index": 4, "Name": "vc2"}],
}
LOOPBACK = dict(adapter(EXPECTED["adapters"][2], dhcp=False), Index=1, Description="lo",
                Type=24, AddressLength=0, Address="")


def swap_wins(d):
    a = d["adapters"][0]
    a["PrimaryWinsServer"], a["SecondaryWinsServer"] = a["SecondaryWinsServer"], a["PrimaryWinsServer"]


def shift_lease(seconds, which=("LeaseObtained", "LeaseExpires")):
    def f(d):
        for key in which:
            d["adapters"][1][key] += seconds
    return f


# (what goes wrong, change to the good dump, text the report must contain)
CASES = [
    ("DNS servers in the wrong order", lambda d: d["host"]["DnsServers"].reverse(), "DnsServers"),
    ("only the first DNS server", lambda d: d["host"]["DnsServers"].pop(), "DnsServers"),
    ("host name of the machine", lambda d: d["host"].update(HostName="vm"), "HostName"),
    ("no domain", lambda d: d["host"].update(DomainName=""), "DomainName"),
    ("node type not read", lambda d: d["host"].update(NodeType=0), "NodeType"),
    ("scope lost", lambda d: d["host"].update(ScopeId=""), "ScopeId"),
    ("routing of another namespace", lambda d: d["host"].update(EnableRouting=0), "EnableRouting"),
    ("WINS servers swapped", swap_wins, "PrimaryWinsServer"),
    ("router given as DHCP server", lambda d: d["adapters"][1].update(DhcpServer="192.168.78.1"),
     "DhcpServer"),
    ("gateway of the other adapter", lambda d: d["adapters"][0].update(Gateways=["192.168.78.1"]),
     "first gateway"),
    ("no gateway", lambda d: d["adapters"][0].update(Gateways=[]), "first gateway"),
    ("MAC in lower case", lambda d: d["adapters"][0].update(Address="02-a0-0b-c0-00-d1"),
     "Address"),
    ("mask as prefix length", lambda d: d["adapters"][1]["IpAddresses"][0].update(IpMask="24"),
     "IpMask"),
    ("DHCP adapter not DHCP enabled", lambda d: d["adapters"][1].update(DhcpEnabled=0),
     "DhcpEnabled"),
    ("static adapter with a gateway", lambda d: d["adapters"][2].update(Gateways=["192.168.79.1"]),
     "Gateways"),
    ("static adapter DHCP enabled", lambda d: d["adapters"][2].update(DhcpEnabled=1),
     "DhcpEnabled"),
    ("lease times in local time (8 h east)", shift_lease(8 * 3600), "LeaseObtained"),
    ("obtained = time of reading", shift_lease(30, ["LeaseObtained"]), "LeaseObtained"),
    ("expires = obtained", lambda d: d["adapters"][0].update(LeaseExpires=NOW), "LeaseExpires"),
    ("lease times missing", lambda d: d["adapters"][0].pop("LeaseExpires"), "lease times"),
    ("loopback listed", lambda d: d["adapters"].append(copy.deepcopy(LOOPBACK)), "adapter indexes"),
    ("adapter missing", lambda d: d["adapters"].pop(1), "adapter indexes"),
    ("same description twice", lambda d: d["adapters"][1].update(Description="vc0"),
     "Description"),
    ("no interface entry", lambda d: d["interfaces"].pop(0), "interfaces"),
]


def main():
    failures = []
    errors = check(EXPECTED, GOOD)
    if errors:
        failures.append(f"a right dump is rejected: {errors}")
    for what, change, needle in CASES:
        dump = copy.deepcopy(GOOD)
        change(dump)
        errors = check(EXPECTED, dump)
        if not any(needle in e for e in errors):
            failures.append(f"{what}: no report about {needle!r} (got {errors})")
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
