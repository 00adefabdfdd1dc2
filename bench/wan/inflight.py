#!/usr/bin/env python3
"""Counts the SNMP requests in flight on the rig's link while a walk runs.

    inflight.py DEVICE FAR_ADDRESS

Watches DEVICE (the near end's tap) with a packet socket, prints "READY" once
it does, and from then on follows every SNMPv1/v2c request to FAR_ADDRESS
(by port and request id) until its answer comes back. On SIGTERM or SIGINT it
prints "MOST MEAN": the most requests that were in flight at once, and their
mean over the time from the first request to the last answer. A resend is the
same request; a request not answered within 10 s no longer counts.
"""
import select
import signal
import socket
import struct
import sys
import time

ETH_P_ALL = 0x0003  # outgoing frames reach only sockets of every protocol
GIVE_UP = 10.0


def ber_header(data, pos):
    """(tag, content start, content length) of the TLV at pos, or None."""
    if pos + 2 > len(data):
        return None
    tag = data[pos]
    first = data[pos + 1]
    pos += 2
    if first < 0x80:
        return tag, pos, first
    count = first & 0x7F
    if count == 0 or count > 4 or pos + count > len(data):
        return None
    length = int.from_bytes(data[pos:pos + count], 'big')
    return tag, pos + count, length


def request_id(payload):
    """(is a request, request id) of an SNMPv1/v2c message, or None."""
    top = ber_header(payload, 0)
    if not top or top[0] != 0x30:
        return None
    pos = top[1]
    for expected in (0x02, 0x04):  # version, community
        h = ber_header(payload, pos)
        if not h or h[0] != expected:
            return None
        pos = h[1] + h[2]
    pdu = ber_header(payload, pos)
    if not pdu or not 0xA0 <= pdu[0] <= 0xA8:
        return None
    rid = ber_header(payload, pdu[1])
    if not rid or rid[0] != 0x02 or rid[1] + rid[2] > len(payload):
        return None
    value = int.from_bytes(payload[rid[1]:rid[1] + rid[2]], 'big', signed=True)
    return pdu[0] != 0xA2, value


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 64
    device, far = argv[1], socket.inet_aton(argv[2])
    sock = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(ETH_P_ALL))
    sock.bind((device, ETH_P_ALL))
    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
    signal.signal(signal.SIGINT, lambda *_: stop.append(1))
    print('READY', flush=True)

    waiting = {}  # (far port, request id) -> time sent
    most = 0
    area = 0.0   # requests in flight integrated over time
    first = last = changed = None
    while not stop:
        try:
            ready, _, _ = select.select([sock], [], [], 0.2)
        except InterruptedError:
            continue
        if not ready:
            continue
        frame = sock.recv(65535)
        now = time.monotonic()
        if frame[12:14] != b'\x08\x00':
            continue  # not IPv4
        ip = frame[14:]
        if len(ip) < 28 or ip[0] >> 4 != 4 or ip[9] != 17:
            continue
        if struct.unpack('!H', ip[6:8])[0] & 0x1FFF:
            continue  # a later fragment: no UDP header in it
        ihl = (ip[0] & 0x0F) * 4
        src, dst = ip[12:16], ip[16:20]
        sport, dport = struct.unpack('!HH', ip[ihl:ihl + 4])
        found = request_id(ip[ihl + 8:])
        if not found:
            continue
        is_request, rid = found
        for key in [k for k, sent in waiting.items() if now - sent > GIVE_UP]:
            del waiting[key]
        before = len(waiting)
        if is_request and dst == far:
            waiting.setdefault((dport, rid), now)
            if first is None:
                first = now
        elif not is_request and src == far:
            if waiting.pop((sport, rid), None) is not None:
                last = now
        if changed is not None:
            area += before * (now - changed)
        changed = now
        most = max(most, len(waiting))
    span = (last - first) if first is not None and last is not None and last > first else 0.0
    print('%d %.2f' % (most, area / span if span > 0 else 0.0), flush=True)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
