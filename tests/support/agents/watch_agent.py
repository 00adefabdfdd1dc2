#!/usr/bin/python3
"""An SNMPv1/v2c agent whose values follow a plan, for the watch tests.

Each Get request (a new request-id; a resend of the same one gets the same
treatment) takes the next step of the plan; after the last step the last one
repeats. It listens on 127.0.0.1 only and prints "READY" once bound; each
step taken is logged to stderr as "step K".

--plan is JSON:
  {"objects": [[OID, TYPE], ...],        TYPE: Counter32, Counter64, Gauge32,
                                          Integer32, TimeTicks, OctetString
   "steps": [STEP, ...],
   "max_bindings": N}                     optional: a Get with more bindings is
                                          answered tooBig (and takes no step)
STEP is "silent" (no answer at all), or
  {"uptime": TICKS, "values": [VALUE, ...]}
with one VALUE per object: a number (a string for OctetString), or null for
noSuchInstance. sysUpTime.0 answers "uptime" (a step without it: noSuchObject);
every other OID answers noSuchObject (v2c) or noSuchName (v1).
"""

import argparse
import json
import socket
import sys

from pyasn1.codec.ber import decoder
from pysnmp.proto import api

# The BER encoding of the tests' other scripted agent (beside this script).
from scripted_agent import enc_int, enc_oid, enc_unsigned, tlv

SYS_UP_TIME = (1, 3, 6, 1, 2, 1, 1, 3, 0)
TAGS = {'Counter32': 0x41, 'Gauge32': 0x42, 'TimeTicks': 0x43, 'Counter64': 0x46, 'Integer32': 0x02,
        'OctetString': 0x04}


def enc_value(kind, value):
    tag = TAGS[kind]
    if kind == 'OctetString':
        return tlv(tag, value.encode())
    if kind == 'Integer32':
        return enc_int(tag, value)
    return enc_unsigned(tag, value)


def parse_oid(text):
    return tuple(int(a) for a in text.strip('.').split('.'))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--port', type=int, required=True)
    ap.add_argument('--plan', required=True)
    args = ap.parse_args()
    plan = json.loads(args.plan)
    objects = [(parse_oid(o), kind) for o, kind in plan['objects']]
    steps = plan['steps']
    max_bindings = plan.get('max_bindings')

    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(('127.0.0.1', args.port))
    sys.stdout.write('READY\n')
    sys.stdout.flush()

    taken = {}   # request-id -> step index
    next_step = 0
    while True:
        data, peer = sock.recvfrom(65535)
        try:
            version = int(api.decodeMessageVersion(data))
            p = api.protoModules[version]
            msg, _ = decoder.decode(data, asn1Spec=p.Message())
            community = bytes(p.apiMessage.getCommunity(msg))
            pdu = p.apiMessage.getPDU(msg)
            if pdu.tagSet != p.GetRequestPDU.tagSet:
                continue
            request_id = int(p.apiPDU.getRequestID(pdu))
            oids = [tuple(o) for o, _ in p.apiPDU.getVarBinds(pdu)]
        except Exception as e:  # not a request of ours: drop it
            sys.stderr.write('dropped: %r\n' % (e,))
            continue

        status, index, bindings = 0, 0, []
        if max_bindings is not None and len(oids) > max_bindings:
            status = 1
        else:
            if request_id not in taken:
                taken[request_id] = min(next_step, len(steps) - 1)
                next_step += 1
                # The tests read this to know a request has arrived.
                sys.stderr.write('step %d\n' % taken[request_id])
                sys.stderr.flush()
            step = steps[taken[request_id]]
            if step == 'silent':
                continue
            for k, oid in enumerate(oids):
                value = None
                if oid == SYS_UP_TIME and 'uptime' in step:
                    value = enc_unsigned(0x43, step['uptime'])
                for i, (known, kind) in enumerate(objects):
                    if oid == known:
                        v = step['values'][i]
                        value = b'\x81\x00' if v is None else enc_value(kind, v)
                if value is None:
                    if version == api.protoVersion1:
                        status, index = 2, k + 1
                        value = b'\x05\x00'
                    else:
                        value = b'\x80\x00'
                bindings.append(tlv(0x30, enc_oid(oid) + value))
        pdu_body = enc_int(0x02, request_id) + enc_int(0x02, status) + enc_int(0x02, index) + tlv(0x30, b''.join(bindings))
        sock.sendto(tlv(0x30, enc_int(0x02, version) + tlv(0x04, community) + tlv(0xa2, pdu_body)), peer)


if __name__ == '__main__':
    try:
        main()
    except KeyboardInterrupt:
        pass
