#!/usr/bin/python3
"""Captures the datagrams net-snmp's snmptrap and snmpinform send, as seeds
for notification_fuzz (corpus/notify): each file is the mode byte 00 and one
datagram. The SNMPv3 users are notification_fuzz's own (NAME-auth-pass,
NAME-priv-pass), so the harness's engine authenticates and decrypts the
captured traps. Informs are not answered: only their first datagram (the
discovery probe for SNMPv3) is kept.

    fuzz/capture_notifications.py fuzz/corpus/notify
"""
import os
import socket
import subprocess
import sys
import tempfile

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
state = tempfile.mkdtemp(prefix="capture-notify-")
env = dict(os.environ, SNMP_PERSISTENT_DIR=state, SNMPCONFPATH=state)

sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sock.bind(("127.0.0.1", 0))
sock.settimeout(5)
target = "127.0.0.1:%d" % sock.getsockname()[1]

BINDINGS = ["1.3.6.1.2.1.2.2.1.1.3", "i", "3", "1.3.6.1.2.1.2.2.1.2.3", "s", "eth0",
            "1.3.6.1.2.1.2.2.1.10.3", "c", "4294967295", "1.3.6.1.2.1.2.2.1.5.3", "u", "1000000000",
            "1.3.6.1.2.1.1.2.0", "o", "1.3.6.1.4.1.8072.3.2.10", "1.3.6.1.2.1.1.3.0", "t", "8640000",
            "1.3.6.1.2.1.4.20.1.1.10.0.0.1", "a", "10.0.0.1", "1.3.6.1.2.1.2.2.1.6.3", "x", "00 11 22 33 44 55"]


def v3(user, level, auth="", priv=""):
    args = ["-v3", "-l", level, "-u", user]
    if auth:
        args += ["-a", auth, "-A", user + "-auth-pass"]
    if priv:
        args += ["-x", priv, "-X", user + "-priv-pass"]
    return args


CASES = {
    "v1_cold_start": ["snmptrap", "-v1", "-c", "public", target, "1.3.6.1.4.1.8072.3.2.10", "192.0.2.5", "0", "0", "100"],
    "v1_vendor_trap": ["snmptrap", "-v1", "-c", "public", target, "1.3.6.1.4.1.8072.3.2.10", "192.0.2.5",
                       "6", "17", "200"] + BINDINGS,
    "v2c_link_down": ["snmptrap", "-v2c", "-c", "public", target, "", "1.3.6.1.6.3.1.1.5.3"] + BINDINGS,
    "v2c_inform": ["snmpinform", "-r", "0", "-t", "1", "-v2c", "-c", "public", target, "", "1.3.6.1.6.3.1.1.5.4",
                   "1.3.6.1.2.1.2.2.1.1.3", "i", "3"],
    "v3_md5_des_trap": ["snmptrap", "-e", "0x80001F8880C0FFEE01"] + v3("fuzzmd5des", "authPriv", "MD5", "DES") +
                       [target, "", "1.3.6.1.6.3.1.1.5.3"] + BINDINGS,
    "v3_sha_aes_trap": ["snmptrap", "-e", "0x80001F8880C0FFEE02"] + v3("fuzzshaaes", "authPriv", "SHA", "AES") +
                       [target, "", "1.3.6.1.6.3.1.1.5.4"] + BINDINGS,
    "v3_sha256_trap": ["snmptrap", "-e", "0x80001F8880C0FFEE03"] + v3("fuzzsha256", "authNoPriv", "SHA-256") +
                      [target, "", "1.3.6.1.6.3.1.1.5.1"],
    "v3_plain_trap": ["snmptrap", "-e", "0x80001F8880C0FFEE04"] + v3("fuzzplain", "noAuthNoPriv") +
                     [target, "", "1.3.6.1.6.3.1.1.5.2"] + BINDINGS,
    "v3_inform_probe": ["snmpinform", "-r", "0", "-t", "1"] + v3("fuzzshaaes", "authPriv", "SHA", "AES") +
                       [target, "", "1.3.6.1.6.3.1.1.5.4"],
}

for name, argv in CASES.items():
    sender = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    data, _ = sock.recvfrom(65535)
    sender.wait()
    with open(os.path.join(out, name + ".bin"), "wb") as f:
        f.write(b"\x00" + data)
    print(name, len(data))
