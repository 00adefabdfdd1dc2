#!/usr/bin/python3
"""Captures seeds of the response and SNMPv3 fuzzers: real answers of net-snmp's
snmpd, started here on a free 127.0.0.1 port with a config of its own.

SNMPv2c: each request of REQUESTS is written as corpus/v2c/<name>.bin (the
response datagram as received).

SNMPv3: snmpbulkget talks to the agent through a relay on 127.0.0.1 that keeps
the agent's last datagram, written as corpus/v3/<name>.bin behind the mode byte
of v3_message_fuzz. The agent's engine ID and the user "fuzzer" carry the keys
that v3_message_fuzz expects, so its digest checks and decryption pass.

The agent serves LONG_COUNT strings of LONG_SIZE bytes under LONG_BASE
(`override` lines), so a GetBulk of them gives an answer over 8 KiB, and
LONGEST_COUNT more under LONGEST_BASE for an answer close to the largest UDP
payload (65,507 bytes).

Run: /usr/bin/python3 fuzz/capture_corpus.py
"""
import os
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "v2c")
OUT_V3 = os.path.join(HERE, "corpus", "v3")

LONG_BASE = "1.3.6.1.4.1.99999.1"
LONG_COUNT = 10
LONG_SIZE = 1000
LONGEST_BASE = "1.3.6.1.4.1.99999.2"
LONGEST_COUNT = 62
# The user and engine of v3_message_fuzz: net-snmp's "engineID fuzz" gives the
# engine ID 80 00 1F 88 04 'f' 'u' 'z' 'z'. Mode byte: bit 0 picks the harness's
# MD5+DES keys, bit 1 has it re-sign (no time check).
V3_USERS = [
    ("sha_aes_bulk_long", 2, "SHA", "AES", LONG_BASE, LONG_COUNT),
    ("md5_des_bulk_long", 3, "MD5", "DES", LONG_BASE, LONG_COUNT),
    ("sha_aes_bulk_longest", 2, "SHA", "AES", LONGEST_BASE, LONGEST_COUNT),
]


def tlv(tag, body):
    n = len(body)
    if n < 0x80:
        head = bytes([tag, n])
    elif n < 0x100:
        head = bytes([tag, 0x81, n])
    else:
        head = bytes([tag, 0x82, n >> 8, n & 0xFF])
    return head + body


def integer(v):
    return tlv(0x02, v.to_bytes(4, "big", signed=True).lstrip(b"\x00") or b"\x00")


def oid(text):
    arcs = [int(a) for a in text.split(".")]
    out = bytearray([arcs[0] * 40 + arcs[1]])
    for a in arcs[2:]:
        chunk = [a & 0x7F]
        a >>= 7
        while a:
            chunk.insert(0, 0x80 | (a & 0x7F))
            a >>= 7
        out += bytes(chunk)
    return tlv(0x06, bytes(out))


def request(pdu_type, oids, request_id, f1=0, f2=0):
    vbs = b"".join(tlv(0x30, oid(o) + b"\x05\x00") for o in oids)
    pdu = tlv(pdu_type, integer(request_id) + integer(f1) + integer(f2) + tlv(0x30, vbs))
    return tlv(0x30, integer(1) + tlv(0x04, b"public") + pdu)


GET, GETNEXT, GETBULK = 0xA0, 0xA1, 0xA5
REQUESTS = [
    ("get_sysdescr", GET, ["1.3.6.1.2.1.1.1.0"], 0, 0),
    ("get_sysobjectid_uptime", GET, ["1.3.6.1.2.1.1.2.0", "1.3.6.1.2.1.1.3.0"], 0, 0),
    ("get_nosuchobject_nosuchinstance", GET, ["1.3.6.1.2.1.1.99.0", "1.3.6.1.2.1.1.1.0.5"], 0, 0),
    ("getnext_iftable", GETNEXT, ["1.3.6.1.2.1.2.2.1"], 0, 0),
    ("bulk_system", GETBULK, ["1.3.6.1.2.1.1"], 0, 10),
    ("bulk_iftable", GETBULK, ["1.3.6.1.2.1.2.2.1.1"], 0, 10),
    ("bulk_ipaddresses", GETBULK, ["1.3.6.1.2.1.4.20"], 0, 10),
    ("bulk_counter64", GETBULK, ["1.3.6.1.2.1.31.1.1.1.6"], 0, 10),
    ("bulk_end_of_view", GETBULK, ["2.0"], 0, 10),
    ("bulk_long_strings", GETBULK, [LONG_BASE], 0, LONG_COUNT),
    ("bulk_longest", GETBULK, [LONGEST_BASE], 0, LONGEST_COUNT + 1),
]


def long_lines():
    return "".join("override %s.%d.0 octet_str %s\n" % (base, i, chr(ord("a") + i % 26) * LONG_SIZE)
                   for base, count in ((LONG_BASE, LONG_COUNT), (LONGEST_BASE, LONGEST_COUNT + 1))
                   for i in range(1, count + 1))


def free_port():
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    return port


def start_agent(work, port, conf):
    with open(os.path.join(work, "snmpd.conf"), "w") as f:
        f.write(conf)
    env = dict(os.environ, MIBS="", SNMP_PERSISTENT_DIR=work, SNMPCONFPATH=work)
    return subprocess.Popen(
        ["snmpd", "-f", "-C", "-I", "-smux", "-c", os.path.join(work, "snmpd.conf"), "-Lf",
         os.path.join(work, "log"), "-p", os.path.join(work, "pid"), "--persistentDir=" + work,
         "udp:127.0.0.1:%d" % port], env=env)


def capture_v3(name, mode, auth, priv, base, count):
    """One authPriv GetBulk of the long strings through a relay; the agent's last datagram."""
    work = tempfile.mkdtemp(prefix="capture-v3-")
    port = free_port()
    conf = ("engineID fuzz\ncreateUser fuzzer %s fuzz-auth-pass %s fuzz-priv-pass\nrouser fuzzer priv\n"
            % (auth, priv)) + long_lines()
    agent = start_agent(work, port, conf)
    relay = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    relay.bind(("127.0.0.1", 0))
    relay.settimeout(0.2)
    upstream = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    upstream.bind(("127.0.0.1", 0))
    upstream.settimeout(0.2)
    tool = None
    try:
        time.sleep(0.5)
        tool = subprocess.Popen(
            ["snmpbulkget", "-v3", "-l", "authPriv", "-u", "fuzzer", "-a", auth, "-A", "fuzz-auth-pass", "-x",
             priv, "-X", "fuzz-priv-pass", "-Cn0", "-Cr%d" % count, "-r", "5", "-t", "1", "-On",
             "127.0.0.1:%d" % relay.getsockname()[1], base],
            env=dict(os.environ, MIBS="", SNMPCONFPATH=work), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        client = None
        last = None
        while tool.poll() is None:
            try:
                data, client = relay.recvfrom(65536)
                upstream.sendto(data, ("127.0.0.1", port))
            except socket.timeout:
                pass
            try:
                data, _ = upstream.recvfrom(65536)
                last = data
                if client:
                    relay.sendto(data, client)
            except socket.timeout:
                pass
        out, err = tool.communicate()
        if tool.returncode != 0 or last is None or out.count(b"STRING") != count:
            sys.exit("snmpbulkget for %s failed: %s" % (name, err.decode(errors="replace")))
        with open(os.path.join(OUT_V3, name + ".bin"), "wb") as f:
            f.write(bytes([mode]) + last)
        print(name, len(last), "bytes")
    finally:
        if tool and tool.poll() is None:
            tool.kill()
        agent.terminate()
        agent.wait()


def main():
    work = tempfile.mkdtemp(prefix="capture-")
    port = free_port()
    agent = start_agent(work, port, "sysDescr Seed agent\nsysContact seeds@localhost\n"
                        "rocommunity public 127.0.0.1\n" + long_lines())
    try:
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(("127.0.0.1", 0))
        s.settimeout(0.2)
        os.makedirs(OUT, exist_ok=True)
        for i, (name, kind, oids, f1, f2) in enumerate(REQUESTS):
            q = request(kind, oids, 0x4000 + i, f1, f2)
            for _ in range(50):  # the agent may still be starting
                s.sendto(q, ("127.0.0.1", port))
                try:
                    data, _ = s.recvfrom(65536)
                    break
                except socket.timeout:
                    continue
            else:
                sys.exit("no answer to " + name)
            with open(os.path.join(OUT, name + ".bin"), "wb") as f:
                f.write(data)
            print(name, len(data), "bytes")
    finally:
        agent.terminate()
        agent.wait()
    for name, mode, auth, priv, base, count in V3_USERS:
        capture_v3(name, mode, auth, priv, base, count)


if __name__ == "__main__":
    main()
