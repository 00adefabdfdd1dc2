#!/usr/bin/env python3
"""Writes a large, fixed .snmprec: a core switch with many interfaces.

    make_recording.py [--objects N] FILE

The device has the system group with its sysORTable, ifTable, ifXTable,
ipAddrTable, ipNetToMediaTable (ARP), the bridge's forwarding table
(dot1dTpFdbTable, indexed by MAC address), entPhysicalTable and a small
enterprise subtree. The interface count follows from N (about 65 objects per
interface); the values come from a seeded generator, so every run writes the
same file. Prints the number of objects written.
"""
import argparse
import random
import sys

MIB2 = "1.3.6.1.2.1"
ENTERPRISE = "1.3.6.1.4.1.99999"  # a private number of our own, for the vendor part


def oid_key(oid):
    return tuple(int(p) for p in oid.split("."))


def build(objects):
    rnd = random.Random(42)
    n_if = max(4, objects // 65)
    rows = []

    def add(oid, typ, value):
        rows.append((oid, typ, str(value)))

    def mac(i):
        return "0050%02x%06x" % ((i >> 24) & 0xFF, i & 0xFFFFFF)

    # system
    add(f"{MIB2}.1.1.0", 4, "WAN bench core switch, software 15.2(7)E3, 48-port line cards")
    add(f"{MIB2}.1.2.0", 6, f"{ENTERPRISE}.1.7")
    add(f"{MIB2}.1.3.0", 67, 123456789)
    add(f"{MIB2}.1.4.0", 4, "noc@example.net")
    add(f"{MIB2}.1.5.0", 4, "core-1.bench.example")
    add(f"{MIB2}.1.6.0", 4, "Rack 12, Hall B")
    add(f"{MIB2}.1.7.0", 2, 6)
    add(f"{MIB2}.1.8.0", 67, 0)
    for i in range(1, 11):
        add(f"{MIB2}.1.9.1.2.{i}", 6, f"1.3.6.1.6.3.{i}.3.1")
        add(f"{MIB2}.1.9.1.3.{i}", 4, f"The MIB module number {i}")
        add(f"{MIB2}.1.9.1.4.{i}", 67, i * 7)

    # interfaces
    add(f"{MIB2}.2.1.0", 2, n_if)
    speeds = [1000000000, 4294967295, 100000000]
    high = {1000000000: 1000, 4294967295: 10000, 100000000: 100}
    names = []
    for i in range(1, n_if + 1):
        slot, port = divmod(i - 1, 48)
        names.append(f"GigabitEthernet{slot + 1}/0/{port + 1}")
    ift = f"{MIB2}.2.2.1"
    ifx = f"{MIB2}.31.1.1.1"
    for i in range(1, n_if + 1):
        speed = speeds[i % 3]
        up = rnd.random() < 0.8
        cols = {
            1: (2, i), 2: (4, names[i - 1]), 3: (2, 6), 4: (2, rnd.choice([1500, 9216])), 5: (66, speed),
            6: ("4x", mac(i)), 7: (2, 1 if rnd.random() < 0.9 else 2), 8: (2, 1 if up else 2),
            9: (67, rnd.randrange(0, 10**8)), 10: (65, rnd.randrange(2**32)), 11: (65, rnd.randrange(2**32)),
            12: (65, rnd.randrange(2**24)), 13: (65, rnd.randrange(1000)), 14: (65, rnd.randrange(100)),
            15: (65, 0), 16: (65, rnd.randrange(2**32)), 17: (65, rnd.randrange(2**32)),
            18: (65, rnd.randrange(2**24)), 19: (65, rnd.randrange(1000)), 20: (65, rnd.randrange(100)),
            21: (66, 0), 22: (6, "0.0"),
        }
        for c, (t, v) in cols.items():
            add(f"{ift}.{c}.{i}", t, v)
        xcols = {
            1: (4, names[i - 1].replace("GigabitEthernet", "Gi")), 2: (65, rnd.randrange(2**32)),
            3: (65, rnd.randrange(2**32)), 4: (65, rnd.randrange(2**32)), 5: (65, rnd.randrange(2**32)),
            6: (70, rnd.randrange(2**64)), 7: (70, rnd.randrange(2**64)), 8: (70, rnd.randrange(2**48)),
            9: (70, rnd.randrange(2**48)), 10: (70, rnd.randrange(2**64)), 11: (70, rnd.randrange(2**64)),
            12: (70, rnd.randrange(2**48)), 13: (70, rnd.randrange(2**48)), 14: (2, 1), 15: (66, high[speed]),
            16: (2, 2), 17: (2, 1), 18: (4, "" if rnd.random() < 0.5 else f"uplink to rack {rnd.randrange(1, 99)}"),
            19: (67, 0),
        }
        for c, (t, v) in xcols.items():
            add(f"{ifx}.{c}.{i}", t, v)

    # ip: addresses on a quarter of the interfaces, ARP entries on two per interface
    ipa = f"{MIB2}.4.20.1"
    for k in range(max(1, n_if // 4)):
        ifindex = 1 + k * 4
        addr = f"10.{k // 256}.{k % 256}.1"
        add(f"{ipa}.1.{addr}", 64, addr)
        add(f"{ipa}.2.{addr}", 2, ifindex)
        add(f"{ipa}.3.{addr}", 64, "255.255.255.0")
        add(f"{ipa}.4.{addr}", 2, 1)
        add(f"{ipa}.5.{addr}", 2, 18024)
    arp = f"{MIB2}.4.22.1"
    for k in range(2 * n_if):
        ifindex = 1 + (k % max(1, n_if // 4)) * 4
        addr = f"10.{(k // 250) % 256}.{k % 250}.{2 + k % 250}"
        for c, (t, v) in {1: (2, ifindex), 2: ("4x", mac(0x100000 + k)), 3: (64, addr), 4: (2, 3)}.items():
            add(f"{arp}.{c}.{ifindex}.{addr}", t, v)

    # bridge forwarding table, indexed by MAC address
    fdb = f"{MIB2}.17.4.3.1"
    for k in range(5 * n_if):
        m = mac(0x200000 + k * 37)
        index = ".".join(str(int(m[j:j + 2], 16)) for j in range(0, 12, 2))
        for c, (t, v) in {1: ("4x", m), 2: (2, 1 + rnd.randrange(n_if)), 3: (2, 3)}.items():
            add(f"{fdb}.{c}.{index}", t, v)

    # entities: chassis, one module per 48 ports
    ent = f"{MIB2}.47.1.1.1.1"
    for e in range(1, 2 + (n_if + 47) // 48):
        chassis = e == 1
        for c, (t, v) in {
            2: (4, "Chassis" if chassis else f"48-port line card {e - 1}"), 3: (6, f"{ENTERPRISE}.3.{e}"),
            4: (2, 0 if chassis else 1), 5: (2, 3 if chassis else 9), 6: (2, -1 if chassis else e - 1),
            7: (4, "chassis" if chassis else f"slot {e - 1}"), 11: (4, f"SN{rnd.randrange(10**9):09d}"),
            16: (2, 1 if not chassis else 2),
        }.items():
            add(f"{ent}.{c}.{e}", t, v)

    # vendor part: temperature sensors and a Counter64 per line card
    for e in range(1, 2 + (n_if + 47) // 48):
        add(f"{ENTERPRISE}.2.1.1.2.{e}", 4, f"sensor {e}")
        add(f"{ENTERPRISE}.2.1.1.3.{e}", 66, 30 + rnd.randrange(30))
        add(f"{ENTERPRISE}.2.1.1.4.{e}", 70, rnd.randrange(2**64))

    rows.sort(key=lambda r: oid_key(r[0]))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--objects", type=int, default=30000)
    parser.add_argument("file")
    args = parser.parse_args()
    if args.objects < 100:
        parser.error("--objects must be at least 100")
    rows = build(args.objects)
    with open(args.file, "w", encoding="ascii") as out:
        for oid, typ, value in rows:
            out.write(f"{oid}|{typ}|{value}\n")
    print(len(rows))


if __name__ == "__main__":
    sys.exit(main())
