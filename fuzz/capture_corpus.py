#!/usr/bin/python3
"""Captures the seed corpus of the response fuzzer: real SNMPv2c responses of
net-snmp's snmpd, started here on a free 127.0.0.1 port with a config of its
own. Each request below is written as corpus/v2c/<name>.bin (the response
datagram as received). Run: /usr/bin/python3 fuzz/capture_corpus.py
"""
import os
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "v2c")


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
]


def main():
    work = tempfile.mkdtemp(prefix="capture-")
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    with open(os.path.join(work, "snmpd.conf"), "w") as f:
        f.write("sysDescr Seed agent\nsysContact seeds@localhost\nrocommunity public 127.0.0.1\n")
    env = dict(os.environ, MIBS="")
    agent = subprocess.Popen(
        ["snmpd", "-f", "-C", "-c", os.path.join(work, "snmpd.conf"), "-Lf", os.path.join(work, "log"),
         "-p", os.path.join(work, "pid"), "--persistentDir=" + work, "udp:127.0.0.1:%d" % port], env=env)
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


if __name__ == "__main__":
    main()
