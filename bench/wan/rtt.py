#!/usr/bin/env python3
"""A UDP echo and a round-trip probe, to check the delay of the rig's link.

    rtt.py serve ADDRESS PORT        echo every datagram back (until killed)
    rtt.py probe ADDRESS PORT COUNT  send COUNT datagrams of 100 bytes, one at
                                     a time, and print "min median max" in ms

A probe waits at most two seconds for each answer; a lost one fails it.
"""
import socket
import sys
import time


def serve(address, port):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((address, port))
    while True:
        data, peer = sock.recvfrom(2048)
        sock.sendto(data, peer)


def probe(address, port, count):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.settimeout(2.0)
    sock.connect((address, port))
    times = []
    for i in range(count):
        payload = i.to_bytes(4, "big") + bytes(96)
        start = time.monotonic()
        sock.send(payload)
        while True:
            if sock.recv(2048) == payload:
                break
        times.append((time.monotonic() - start) * 1000.0)
    times.sort()
    print("%.2f %.2f %.2f" % (times[0], times[len(times) // 2], times[-1]))


def main(argv):
    if len(argv) == 4 and argv[1] == "serve":
        serve(argv[2], int(argv[3]))
    elif len(argv) == 5 and argv[1] == "probe":
        try:
            probe(argv[2], int(argv[3]), int(argv[4]))
        except OSError as err:  # socket.timeout is one
            print("no answer: %s" % err, file=sys.stderr)
            return 1
    else:
        print(__doc__, file=sys.stderr)
        return 64
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
