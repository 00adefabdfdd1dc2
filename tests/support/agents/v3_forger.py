#!/usr/bin/python3
"""A scripted SNMPv3 peer for the browser's tests: it plays an agent that
someone else talks over.

It listens on 127.0.0.1 only and prints "READY" once the socket is bound
(nothing else is ever written to stdout; diagnostics go to stderr).

The discovery probe (no user name, no authentication) is answered as an agent
would: an unauthenticated Report of usmStatsUnknownEngineIDs.0 with the engine
ID 80001f8880feedface, boots 1 and time 100. Every authenticated request is
then answered with an unauthenticated Report that repeats only what travels
in clear (the msgID), with msgFlags 0, an empty user name, request-id 0 and
one binding, as a stranger on the path could send it:

  --scenario forge           the binding is sysName.0 = "forged-by-a-stranger";
                             nothing else is sent
  --scenario forge_answer    the same forged Report, then the genuine Response
                             (authNoPriv only: HMAC-SHA-96 with --auth-pass for
                             --user), whose binding is the requested OID =
                             "genuine-answer"
  --scenario counter=OID     the binding is OID (Counter32 1), for the error
                             counters an agent may report without authentication

With --forward PORT it stands in front of the real agent on 127.0.0.1:PORT:
every request goes on to that agent and its answers come back, but each
authenticated request is first answered with the forged Report of --scenario
(counter=OID), as a stranger racing the agent would.
"""

import argparse
import hashlib
import hmac
import select
import socket
import sys

ENGINE_ID = bytes.fromhex('80001f8880feedface')
BOOTS = 1
TIME = 100
SYS_NAME = (1, 3, 6, 1, 2, 1, 1, 5, 0)
UNKNOWN_ENGINE_IDS = (1, 3, 6, 1, 6, 3, 15, 1, 1, 4, 0)

FLAG_AUTH = 0x01
REPORT = 0xa8
RESPONSE = 0xa2


# ---------------------------------------------------------------- BER

def ber_len(n):
    if n < 0x80:
        return bytes([n])
    out = n.to_bytes((n.bit_length() + 7) // 8, 'big')
    return bytes([0x80 | len(out)]) + out


def tlv(tag, body):
    return bytes([tag]) + ber_len(len(body)) + body


def enc_int(value, tag=0x02):
    length = ((value if value >= 0 else ~value).bit_length() + 8) // 8
    return tlv(tag, value.to_bytes(length, 'big', signed=True))


def enc_oid(oid):
    body = bytearray()
    for arc in (oid[0] * 40 + oid[1],) + tuple(oid[2:]):
        chunk = [arc & 0x7f]
        arc >>= 7
        while arc:
            chunk.append(0x80 | (arc & 0x7f))
            arc >>= 7
        body.extend(reversed(chunk))
    return tlv(0x06, bytes(body))


def dec_oid(body):
    arcs, sub = [], 0
    for b in body:
        sub = (sub << 7) | (b & 0x7f)
        if not b & 0x80:
            arcs.append(sub)
            sub = 0
    first = arcs[0]
    top = 0 if first < 40 else 1 if first < 80 else 2
    return (top, first - 40 * top) + tuple(arcs[1:])


def read_tlv(data, pos):
    """(tag, body, next position) of the element at pos."""
    tag = data[pos]
    length = data[pos + 1]
    pos += 2
    if length & 0x80:
        n = length & 0x7f
        length = int.from_bytes(data[pos:pos + n], 'big')
        pos += n
    return tag, data[pos:pos + length], pos + length


def elements(body):
    out, pos = [], 0
    while pos < len(body):
        tag, inner, pos = read_tlv(body, pos)
        out.append((tag, inner))
    return out


# ---------------------------------------------------------------- USM

def sha1_key(password, engine_id):
    """RFC 3414 A.2.2: the pass phrase stretched to 1 MiB, then localized."""
    stretched = (password * (1048576 // len(password) + 1))[:1048576]
    ku = hashlib.sha1(stretched).digest()
    return hashlib.sha1(ku + engine_id + ku).digest()


def message(msg_id, flags, user, scoped, auth_key=None):
    auth_placeholder = b'\x00' * 12 if auth_key else b''
    boots, time_ = BOOTS, TIME

    def build(auth_params):
        security = tlv(0x30, tlv(0x04, ENGINE_ID) + enc_int(boots) + enc_int(time_) + tlv(0x04, user)
                       + tlv(0x04, auth_params) + tlv(0x04, b''))
        header = tlv(0x30, enc_int(msg_id) + enc_int(65507) + tlv(0x04, bytes([flags])) + enc_int(3))
        return tlv(0x30, enc_int(3) + header + tlv(0x04, security) + scoped)

    whole = build(auth_placeholder)
    if auth_key:
        whole = build(hmac.new(auth_key, whole, hashlib.sha1).digest()[:12])
    return whole


def scoped_pdu(pdu_tag, request_id, oid, value):
    binding = tlv(0x30, enc_oid(oid) + value)
    pdu = enc_int(request_id) + enc_int(0) + enc_int(0) + tlv(0x30, binding)
    return tlv(0x30, tlv(0x04, ENGINE_ID) + tlv(0x04, b'') + tlv(pdu_tag, pdu))


def parse_request(data):
    """msgID, flags, user name and, for a plaintext ScopedPDU, the request id
    and the first OID (None for an encrypted one)."""
    _, msg, _ = read_tlv(data, 0)
    parts = elements(msg)
    header = elements(parts[1][1])
    msg_id = int.from_bytes(header[0][1], 'big', signed=True)
    flags = header[2][1][0]
    _, sec, _ = read_tlv(parts[2][1], 0)
    user = elements(sec)[3][1]
    request_id, oid = None, None
    if parts[3][0] == 0x30:
        scoped = elements(parts[3][1])
        pdu = elements(scoped[2][1])
        request_id = int.from_bytes(pdu[0][1], 'big', signed=True)
        bindings = elements(pdu[3][1])
        if bindings:
            oid = dec_oid(elements(bindings[0][1])[0][1])
    return msg_id, flags, user, request_id, oid


def answers(args, data):
    msg_id, flags, user, request_id, oid = parse_request(data)
    counter = lambda: enc_int(1, 0x41)  # Counter32 1
    if not user:  # the discovery probe
        return [message(msg_id, 0, b'', scoped_pdu(REPORT, request_id or 0, UNKNOWN_ENGINE_IDS, counter()))]

    scenario, _, arg = args.scenario.partition('=')
    if scenario == 'counter':
        arcs = tuple(int(a) for a in arg.strip('.').split('.'))
        return [message(msg_id, 0, b'', scoped_pdu(REPORT, 0, arcs, counter()))]
    forged = message(msg_id, 0, b'', scoped_pdu(REPORT, 0, SYS_NAME, tlv(0x04, b'forged-by-a-stranger')))
    if scenario == 'forge':
        return [forged]
    if scenario == 'forge_answer' and request_id is not None and flags & FLAG_AUTH:
        key = sha1_key(args.auth_pass.encode(), ENGINE_ID)
        genuine = message(msg_id, FLAG_AUTH, user,
                          scoped_pdu(RESPONSE, request_id, oid or SYS_NAME, tlv(0x04, b'genuine-answer')), key)
        return [forged, genuine]
    return [forged]


def forged_only(args, data):
    """The forged Report for an authenticated request, or nothing."""
    msg_id, flags, user, _, _ = parse_request(data)
    if not user or not flags & FLAG_AUTH:
        return []
    return answers(args, data)


def relay(args, sock):
    upstream = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    upstream.bind(('127.0.0.1', 0))
    agent = ('127.0.0.1', args.forward)
    client = None
    while True:
        ready, _, _ = select.select([sock, upstream], [], [])
        if sock in ready:
            data, client = sock.recvfrom(65535)
            try:
                out = forged_only(args, data)
            except Exception as e:  # malformed input: forward it as it is
                sys.stderr.write('not forged for: %r\n' % (e,))
                out = []
            for d in out:
                sock.sendto(d, client)
            upstream.sendto(data, agent)
        if upstream in ready:
            data, _ = upstream.recvfrom(65535)
            if client is not None:
                sock.sendto(data, client)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--port', type=int, required=True)
    ap.add_argument('--scenario', default='forge')
    ap.add_argument('--auth-pass', default='')
    ap.add_argument('--forward', type=int, default=0)
    args = ap.parse_args()

    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(('127.0.0.1', args.port))
    sys.stdout.write('READY\n')
    sys.stdout.flush()
    if args.forward:
        relay(args, sock)
        return
    while True:
        data, peer = sock.recvfrom(65535)
        try:
            out = answers(args, data)
        except Exception as e:  # malformed input: drop it, as an agent would
            sys.stderr.write('dropped a request: %r\n' % (e,))
            continue
        for d in out:
            sock.sendto(d, peer)


if __name__ == '__main__':
    try:
        main()
    except KeyboardInterrupt:
        pass
