#!/usr/bin/python3
"""A scripted SNMPv2c responder for the browser's tests.

Requests are decoded with pysnmp's v2c codec; responses are encoded here from
bindings pre-encoded at start-up, so that a walk of 100 000 objects stays fast.
It listens on 127.0.0.1 only and prints "READY" once the socket is bound
(nothing else is ever written to stdout; diagnostics go to stderr).

The MIB served (in lexicographic order):
  1.3.6.1.4.1.99999.1.0.<k>.0  k = 1..8, one object per type (TYPED below)
  1.3.6.1.4.1.99999.1.1.<i>.0  i = 1..N (--objects N), OCTET STRING "value-<i>"
The community is not checked; answers carry the request's community.

--scenario takes one or more of (comma-separated):
  normal                      correct Get / GetNext / GetBulk
  no_bindings                 every response has an empty binding list, error-status 0
  end_of_view_middle          GetBulk answers: 3 values, endOfMibView, then 2 more values
  no_such_instance_and_null   a Get answers with two bindings for the first requested
                              OID: noSuchInstance, then NULL
  two_bindings                GetNext answers carry two bindings (the next two objects)
  more_than_ten               GetBulk answers carry 15 bindings (whatever max-repetitions says)
  stop_after=K                answers the first K requests, then stays silent
  error_status=E              responses carry error-status E, error-index 1 and the
                              request's bindings
  wrong_id_first              each answer is preceded by one with request-id + 1
  slow_ms=M                   waits M ms before each answer
  same_oid_after=K            GetNext / GetBulk: after the first K objects, every further
                              object is the K-th again (the same OID over and over)
  backwards_after=K           GetNext / GetBulk: after the first K objects, every further
                              object is the first one again (the OIDs go backwards);
                              also with the two tables below
  short_ipaddress             the IpAddress object (1.3.6.1.4.1.99999.1.0.6.0) is 3 bytes, C0 00 02
  bits_value                  every binding of a response has a BITS value (03 02 00 80),
                              which no SNMPv2 value has
  version_first=V             each answer is preceded by the same answer in message
                              version V, every value replaced by the text "wrong-version"
  exploding_table             instead of the objects above: IF-MIB's ifEntry
                              1.3.6.1.2.1.2.2.1.<c>.<c> = INTEGER c for c = 1..N
                              (--objects N): every object a new column and a new row
  endless_table               instead of the objects above: ifEntry 1.3.6.1.2.1.2.2.1.1.<i>
                              = INTEGER i for every i from 1 on, without end; stderr
                              gets "served N" after every 10th request
  vendor_table                also serves a table no MIB names, 1.3.6.1.4.1.99999.2 (entry .1),
                              with --objects N rows, index i = 1..N: column 1 INTEGER i,
                              2 OCTET STRING "eth<N+1-i>" ("Eth..." for odd i), 3 Counter32
                              i * 1000, 4 IpAddress 10.0.<i // 256>.<i % 256>
  rcv_address_collision       also serves IF-MIB::ifRcvAddressTable (status and type
                              columns) with the rows (ifIndex 1, address 0x10) and
                              (ifIndex 1, the undecodable 10), whose indexes a careless
                              decoder shows alike ("1.10")
  too_big_over=B              a GetBulk whose response would be longer than B bytes is
                              answered tooBig (error-status 1) with the request's bindings
  max_bindings=K              GetBulk answers carry at most K bindings (cut short)
  error_after=K               a GetNext or GetBulk asking after the K-th object or later
                              is answered genErr (error-status 5, error-index 1)
  one_at_a_time               works on one request at a time: what arrives meanwhile
                              (see slow_ms) is dropped; stderr gets "dropped N"
  link_ms=M                   holds each answer M ms without keeping the next request
                              waiting, as a link's delay would; with log_requests,
                              stderr gets "held N" per request: the answers held when
                              it came (the requests in flight before it)
  log_requests                stderr gets a line per request: "getbulk R" (its
                              max-repetitions), "getnext N" (its bindings) or "get N";
                              "ignored" for one that stop_after leaves unanswered
"""

import argparse
import bisect
import heapq
import select
import socket
import sys
import time

from pyasn1.codec.ber import decoder
from pysnmp.proto import api

P = api.protoModules[api.protoVersion2c]

TYPED_PREFIX = (1, 3, 6, 1, 4, 1, 99999, 1, 0)
STRING_PREFIX = (1, 3, 6, 1, 4, 1, 99999, 1, 1)
SUBTREE = (1, 3, 6, 1, 4, 1, 99999)

MAX_MESSAGE = 65000   # stay below the UDP datagram limit
MAX_BINDINGS = 10000  # never more bindings than this in one answer


# ---------------------------------------------------------------- BER encoding

def ber_len(n):
    if n < 0x80:
        return bytes([n])
    out = n.to_bytes((n.bit_length() + 7) // 8, 'big')
    return bytes([0x80 | len(out)]) + out


def tlv(tag, body):
    return bytes([tag]) + ber_len(len(body)) + body


def enc_int(tag, value):
    length = ((value if value >= 0 else ~value).bit_length() + 8) // 8
    return tlv(tag, value.to_bytes(length, 'big', signed=True))


def enc_unsigned(tag, value):
    return tlv(tag, value.to_bytes((value.bit_length() // 8) + 1, 'big'))


def enc_oid(oid):
    oid = tuple(oid)
    if len(oid) < 2:
        oid = oid + (0,) * (2 - len(oid))
    body = bytearray()
    first = oid[0] * 40 + oid[1]
    for arc in (first,) + oid[2:]:
        chunk = [arc & 0x7f]
        arc >>= 7
        while arc:
            chunk.append(0x80 | (arc & 0x7f))
            arc >>= 7
        body.extend(reversed(chunk))
    return tlv(0x06, bytes(body))


NULL = b'\x05\x00'
NO_SUCH_OBJECT = b'\x80\x00'
NO_SUCH_INSTANCE = b'\x81\x00'
END_OF_MIB_VIEW = b'\x82\x00'

SHORT_IPADDRESS = tlv(0x40, bytes([192, 0, 2]))
BITS = b'\x03\x02\x00\x80'
IF_ENTRY = (1, 3, 6, 1, 2, 1, 2, 2, 1)

TYPED = [
    ('Integer32', enc_int(0x02, -42)),
    ('Counter32', enc_unsigned(0x41, 4294967295)),
    ('Gauge32', enc_unsigned(0x42, 123456)),
    ('TimeTicks', enc_unsigned(0x43, 8640000)),
    ('Counter64', enc_unsigned(0x46, 18446744073709551615)),
    ('IpAddress', tlv(0x40, bytes([192, 0, 2, 1]))),
    ('OID', enc_oid((1, 3, 6, 1, 2, 1, 1, 1, 0))),
    ('OCTET STRING', tlv(0x04, b'\x00\x01\x7f\x80\xfe\xff')),
]


def binding(oid, value_bytes):
    return tlv(0x30, enc_oid(oid) + value_bytes)


VENDOR_ENTRY = (1, 3, 6, 1, 4, 1, 99999, 2, 1)


def vendor_value(column, i, rows):
    if column == 1:
        return enc_int(0x02, i)
    if column == 2:
        return tlv(0x04, (b'Eth%d' if i % 2 else b'eth%d') % (rows + 1 - i))
    if column == 3:
        return enc_unsigned(0x41, i * 1000)
    return tlv(0x40, bytes([10, 0, (i // 256) % 256, i % 256]))


RCV_ADDRESS_ENTRY = (1, 3, 6, 1, 2, 1, 31, 1, 4, 1)
# (index arcs, ifRcvAddressStatus, ifRcvAddressType)
RCV_ADDRESS_ROWS = [((1, 1, 0x10), 1, 2), ((1, 10), 2, 1)]


class Mib:
    def __init__(self, objects, sc):
        self.oids = []
        self.encoded = []   # pre-encoded VarBind TLVs, same order as oids
        self.same_after = sc.get('same_oid_after')
        self.back_after = sc.get('backwards_after')
        if sc.get('rcv_address_collision'):
            for column in (2, 3):
                for index, status, kind in sorted(RCV_ADDRESS_ROWS):
                    self.add(RCV_ADDRESS_ENTRY + (column,) + index,
                             enc_int(0x02, status if column == 2 else kind))
        for k, (name, value) in enumerate(TYPED, start=1):
            if name == 'IpAddress' and sc.get('short_ipaddress'):
                value = SHORT_IPADDRESS
            self.add(TYPED_PREFIX + (k, 0), value)
        for i in range(1, objects + 1):
            self.add(STRING_PREFIX + (i, 0), tlv(0x04, b'value-%d' % i))
        if sc.get('vendor_table'):
            for column in (1, 2, 3, 4):
                for i in range(1, objects + 1):
                    self.add(VENDOR_ENTRY + (column, i), vendor_value(column, i, objects))

    def add(self, oid, value):
        self.oids.append(oid)
        self.encoded.append(binding(oid, value))

    def get(self, oid):
        i = bisect.bisect_left(self.oids, oid)
        if i < len(self.oids) and self.oids[i] == oid:
            return self.encoded[i]
        inside = oid[:len(SUBTREE)] == SUBTREE
        return binding(oid, NO_SUCH_INSTANCE if inside else NO_SUCH_OBJECT)

    def next_index(self, oid):
        """Index of the first object after oid (len(oids) past the end)."""
        return bisect.bisect_right(self.oids, oid)

    def entry(self, index, asked):
        if self.same_after is not None and index >= self.same_after:
            index = self.same_after - 1
        if self.back_after is not None and index >= self.back_after:
            index = 0
        if index < len(self.oids):
            return self.encoded[index], self.oids[index]
        return binding(asked, END_OF_MIB_VIEW), asked


# ---------------------------------------------------------------- requests

def parse_scenario(text):
    s = {'stop_after': None, 'error_status': None, 'slow_ms': 0, 'same_oid_after': None,
         'backwards_after': None, 'version_first': None, 'too_big_over': None, 'max_bindings': None,
         'error_after': None, 'link_ms': 0}
    for part in filter(None, (p.strip() for p in text.split(','))):
        name, _, value = part.partition('=')
        if name in ('stop_after', 'error_status', 'slow_ms', 'same_oid_after', 'backwards_after',
                    'version_first', 'too_big_over', 'max_bindings', 'error_after', 'link_ms'):
            s[name] = int(value)
        elif name in ('normal', 'no_bindings', 'end_of_view_middle', 'no_such_instance_and_null',
                      'two_bindings', 'more_than_ten', 'wrong_id_first', 'short_ipaddress', 'bits_value',
                      'exploding_table', 'endless_table', 'rcv_address_collision', 'vendor_table',
                      'one_at_a_time', 'log_requests'):
            s[name] = True
        else:
            raise SystemExit('unknown scenario: %s' % part)
    return s


def getnext_bindings(mib, oids, count=1):
    out = []
    for oid in oids:
        i = mib.next_index(oid)
        for _ in range(count):
            enc, oid = mib.entry(i, oid)
            out.append(enc)
            i += 1
    return out


def getbulk_bindings(mib, oids, non_repeaters, max_repetitions):
    non_repeaters = max(0, min(non_repeaters, len(oids)))
    max_repetitions = max(0, max_repetitions)
    out = getnext_bindings(mib, oids[:non_repeaters])
    repeaters = oids[non_repeaters:]
    if not repeaters:
        return out
    cursors = [(mib.next_index(o), o) for o in repeaters]
    size = sum(len(b) for b in out)
    for _ in range(max_repetitions):
        row = []
        all_ended = True
        next_cursors = []
        for index, asked in cursors:
            enc, oid = mib.entry(index, asked)
            if index < len(mib.oids):
                all_ended = False
            row.append(enc)
            next_cursors.append((index + 1, oid))
        row_size = sum(len(b) for b in row)
        if size + row_size > MAX_MESSAGE or len(out) + len(row) > MAX_BINDINGS:
            break
        out.extend(row)
        size += row_size
        cursors = next_cursors
        if all_ended:
            break
    return out


def response(community, request_id, error_status, error_index, bindings, version=1):
    pdu = (enc_int(0x02, request_id) + enc_int(0x02, error_status) + enc_int(0x02, error_index)
           + tlv(0x30, b''.join(bindings)))
    return tlv(0x30, enc_int(0x02, version) + tlv(0x04, community) + tlv(0xa2, pdu))


class Generated:
    """The objects of exploding_table and endless_table, made on demand."""

    def __init__(self, sc, objects):
        self.exploding = bool(sc.get('exploding_table'))
        self.objects = objects
        self.back_after = sc.get('backwards_after')

    def oid(self, n):
        return IF_ENTRY + ((n, n) if self.exploding else (1, n))

    def number_after(self, oid):
        """n of the first generated object after oid, or None past the last."""
        if oid < self.oid(1):
            return 1
        if oid[:len(IF_ENTRY)] != IF_ENTRY:
            return None
        column, rest = oid[len(IF_ENTRY)], oid[len(IF_ENTRY) + 1:]
        if self.exploding:
            n = max(1, column + 1 if rest >= (column,) else column)
            return n if n <= self.objects else None
        if column > 1:
            return None
        return rest[0] + 1 if column == 1 and rest else 1

    def next_bindings(self, oid, count):
        out = []
        for _ in range(count):
            n = self.number_after(oid)
            if n is not None and self.back_after is not None and n > self.back_after:
                n = 1
            if n is None:
                out.append(binding(oid, END_OF_MIB_VIEW))
                break
            oid = self.oid(n)
            out.append(binding(oid, enc_int(0x02, n)))
        return out


def answer(mib, sc, data):
    """The response datagrams for one request (possibly none)."""
    msg, _ = decoder.decode(data, asn1Spec=P.Message())
    community = bytes(P.apiMessage.getCommunity(msg))
    pdu = P.apiMessage.getPDU(msg)
    request_id = int(P.apiPDU.getRequestID(pdu))
    oids = [tuple(o) for o, _ in P.apiPDU.getVarBinds(pdu)]
    tag = pdu.tagSet
    walking = tag in (P.GetNextRequestPDU.tagSet, P.GetBulkRequestPDU.tagSet)
    if sc.get('log_requests'):
        if tag == P.GetBulkRequestPDU.tagSet:
            sys.stderr.write('getbulk %d\n' % int(P.apiBulkPDU.getMaxRepetitions(pdu)))
        else:
            sys.stderr.write('%s %d\n' % ('getnext' if walking else 'get', len(oids)))
        sys.stderr.flush()

    if sc['error_after'] is not None and walking and oids and len(mib.oids) >= sc['error_after'] \
            and oids[0] >= mib.oids[sc['error_after'] - 1]:
        bindings = [binding(o, NULL) for o in oids]
        status, index = 5, 1
    elif sc['error_status'] is not None:
        bindings = [binding(o, NULL) for o in oids]
        status, index = sc['error_status'], 1
    elif sc.get('generated') and tag in (P.GetNextRequestPDU.tagSet, P.GetBulkRequestPDU.tagSet):
        status, index = 0, 0
        count = 1
        if tag == P.GetBulkRequestPDU.tagSet:
            count = max(1, min(int(P.apiBulkPDU.getMaxRepetitions(pdu)), 100))
        bindings = sc['generated'].next_bindings(oids[0], count) if oids else []
    elif tag == P.GetRequestPDU.tagSet:
        status, index = 0, 0
        if sc.get('no_such_instance_and_null') and oids:
            bindings = [binding(oids[0], NO_SUCH_INSTANCE), binding(oids[0], NULL)]
        else:
            bindings = [mib.get(o) for o in oids]
    elif tag == P.GetNextRequestPDU.tagSet:
        status, index = 0, 0
        bindings = getnext_bindings(mib, oids, 2 if sc.get('two_bindings') else 1)
    elif tag == P.GetBulkRequestPDU.tagSet:
        status, index = 0, 0
        if sc.get('more_than_ten'):
            bindings = getnext_bindings(mib, oids[:1], 15)
        else:
            bindings = getbulk_bindings(mib, oids, int(P.apiBulkPDU.getNonRepeaters(pdu)),
                                        int(P.apiBulkPDU.getMaxRepetitions(pdu)))
        if sc.get('end_of_view_middle'):
            first = mib.next_index(oids[0]) if oids else 0
            rows = [mib.entry(first + k, oids[0] if oids else SUBTREE) for k in range(6)]
            bindings = ([enc for enc, _ in rows[:3]] + [binding(rows[3][1], END_OF_MIB_VIEW)]
                        + [enc for enc, _ in rows[4:6]])
    elif tag == P.SetRequestPDU.tagSet:
        bindings = [binding(o, NULL) for o in oids]
        status, index = 17, 1  # notWritable: the objects are read-only
    else:
        return []

    if sc['max_bindings'] is not None and tag == P.GetBulkRequestPDU.tagSet:
        bindings = bindings[:sc['max_bindings']]
    if sc['too_big_over'] is not None and tag == P.GetBulkRequestPDU.tagSet and status == 0 \
            and len(response(community, request_id, 0, 0, bindings)) > sc['too_big_over']:
        bindings = [binding(o, NULL) for o in oids]
        status, index = 1, 0
    if sc.get('no_bindings'):
        bindings = []
    if sc.get('bits_value'):
        bindings = [binding(o, BITS) for o in oids]
    out = []
    if sc['version_first'] is not None:
        wrong = [binding(o, tlv(0x04, b'wrong-version')) for o in oids]
        out.append(response(community, request_id, status, index, wrong, sc['version_first']))
    if sc.get('wrong_id_first'):
        wrong = request_id + 1 if request_id < 2147483647 else request_id - 1
        out.append(response(community, wrong, status, index, bindings))
    out.append(response(community, request_id, status, index, bindings))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--port', type=int, required=True)
    ap.add_argument('--scenario', default='normal')
    ap.add_argument('--objects', type=int, default=20)
    args = ap.parse_args()

    sc = parse_scenario(args.scenario)
    mib = Mib(args.objects, sc)
    if sc.get('exploding_table') or sc.get('endless_table'):
        sc['generated'] = Generated(sc, args.objects)
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 20)
    sock.bind(('127.0.0.1', args.port))
    sys.stdout.write('READY\n')
    sys.stdout.flush()

    answered = 0
    held = []  # (due, sequence, datagrams, peer): answers on their way back (link_ms)
    while True:
        if held:
            ready, _, _ = select.select([sock], [], [], max(0.0, held[0][0] - time.monotonic()))
            while held and held[0][0] <= time.monotonic():
                _, _, due_datagrams, due_peer = heapq.heappop(held)
                for d in due_datagrams:
                    sock.sendto(d, due_peer)
            if not ready:
                continue
        data, peer = sock.recvfrom(65535)
        if sc['stop_after'] is not None and answered >= sc['stop_after']:
            if sc.get('log_requests'):
                sys.stderr.write('ignored\n')
                sys.stderr.flush()
            continue
        try:
            datagrams = answer(mib, sc, data)
        except Exception as e:  # malformed input: drop it, as an agent would
            sys.stderr.write('dropped a request: %r\n' % (e,))
            continue
        answered += 1
        if sc.get('endless_table') and answered % 10 == 0:
            sys.stderr.write('served %d\n' % answered)
            sys.stderr.flush()
        if sc['slow_ms']:
            time.sleep(sc['slow_ms'] / 1000.0)
        if sc['link_ms']:
            if sc.get('log_requests'):
                sys.stderr.write('held %d\n' % len(held))
                sys.stderr.flush()
            heapq.heappush(held, (time.monotonic() + sc['link_ms'] / 1000.0, answered, datagrams, peer))
            continue
        if sc.get('one_at_a_time'):
            # What came while it worked is dropped before it answers: a
            # request sent on the answer is taken.
            dropped = 0
            sock.setblocking(False)
            try:
                while True:
                    sock.recvfrom(65535)
                    dropped += 1
            except BlockingIOError:
                pass
            sock.setblocking(True)
            if dropped:
                sys.stderr.write('dropped %d\n' % dropped)
                sys.stderr.flush()
        for d in datagrams:
            sock.sendto(d, peer)


if __name__ == '__main__':
    try:
        main()
    except KeyboardInterrupt:
        pass
