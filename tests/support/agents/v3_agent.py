#!/usr/bin/python3
"""An SNMPv3 command responder built on pysnmp's engine, for the browser's tests.

It covers the privacy protocols net-snmp's snmpd cannot offer: triple-DES (3DES-EDE)
and AES-192/256 with the triple-DES style key extension (pysnmp's
usmAesCfb192Protocol / usmAesCfb256Protocol, net-snmp's "AES-192-C"/"AES-256-C").
Objects served are pysnmp's default instrumentation (the system group, the SNMP
engine and USM/VACM tables). Listens on 127.0.0.1 only; prints "READY" once bound
and nothing else on stdout.

Users come from --user NAME:AUTH:AUTHPASS:PRIV:PRIVPASS (repeatable; empty fields
for none; pass phrases without ':') and/or --users-json FILE holding a list of
{"name", "auth", "auth_pass", "priv", "priv_pass"} objects. Protocol names are
net-snmp's spellings plus "3DES":
  auth  MD5 SHA SHA-224 SHA-256 SHA-384 SHA-512
  priv  DES 3DES AES AES-192 AES-256 (Blumenthal) AES-192-C AES-256-C (3DES-style)
Every user may read the whole tree at its own security level.
"""

import argparse
import json
import sys

from pysnmp.carrier.asyncore.dgram import udp
from pysnmp.entity import config, engine
from pysnmp.entity.rfc3413 import cmdrsp, context
from pysnmp.proto import rfc1902

AUTH = {
    '': config.usmNoAuthProtocol,
    'MD5': config.usmHMACMD5AuthProtocol,
    'SHA': config.usmHMACSHAAuthProtocol,
    'SHA-224': config.usmHMAC128SHA224AuthProtocol,
    'SHA-256': config.usmHMAC192SHA256AuthProtocol,
    'SHA-384': config.usmHMAC256SHA384AuthProtocol,
    'SHA-512': config.usmHMAC384SHA512AuthProtocol,
}

PRIV = {
    '': config.usmNoPrivProtocol,
    'DES': config.usmDESPrivProtocol,
    '3DES': config.usm3DESEDEPrivProtocol,
    'AES': config.usmAesCfb128Protocol,
    'AES-192': config.usmAesBlumenthalCfb192Protocol,
    'AES-256': config.usmAesBlumenthalCfb256Protocol,
    'AES-192-C': config.usmAesCfb192Protocol,
    'AES-256-C': config.usmAesCfb256Protocol,
}


def parse_user(text):
    parts = text.split(':')
    if len(parts) != 5:
        raise SystemExit('--user wants NAME:AUTH:AUTHPASS:PRIV:PRIVPASS')
    return dict(zip(('name', 'auth', 'auth_pass', 'priv', 'priv_pass'), parts))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--port', type=int, required=True)
    ap.add_argument('--user', action='append', default=[], type=parse_user)
    ap.add_argument('--users-json')
    ap.add_argument('--engine-id', help='snmpEngineID as hex (default: pysnmp picks one)')
    ap.add_argument('--community', default='public', help='also answer SNMPv2c with this community')
    args = ap.parse_args()

    users = list(args.user)
    if args.users_json:
        with open(args.users_json) as f:
            users.extend(json.load(f))

    if args.engine_id:
        snmp_engine = engine.SnmpEngine(snmpEngineID=rfc1902.OctetString(hexValue=args.engine_id))
    else:
        snmp_engine = engine.SnmpEngine()
    config.addTransport(snmp_engine, udp.domainName,
                        udp.UdpTransport().openServerMode(('127.0.0.1', args.port)))

    for u in users:
        auth, priv = u.get('auth', ''), u.get('priv', '')
        if auth not in AUTH or priv not in PRIV or (priv and not auth):
            raise SystemExit('unsupported protocols for user %s: %r/%r' % (u['name'], auth, priv))
        config.addV3User(snmp_engine, u['name'],
                         AUTH[auth], u.get('auth_pass') or None,
                         PRIV[priv], u.get('priv_pass') or None)
        level = 'noAuthNoPriv' if not auth else ('authNoPriv' if not priv else 'authPriv')
        config.addVacmUser(snmp_engine, 3, u['name'], level, readSubTree=(1, 3, 6))

    if args.community:
        config.addV1System(snmp_engine, 'browser-test-area', args.community)
        config.addVacmUser(snmp_engine, 2, 'browser-test-area', 'noAuthNoPriv', readSubTree=(1, 3, 6))

    snmp_context = context.SnmpContext(snmp_engine)
    cmdrsp.GetCommandResponder(snmp_engine, snmp_context)
    cmdrsp.NextCommandResponder(snmp_engine, snmp_context)
    cmdrsp.BulkCommandResponder(snmp_engine, snmp_context)

    snmp_engine.transportDispatcher.jobStarted(1)
    sys.stdout.write('READY\n')
    sys.stdout.flush()
    try:
        snmp_engine.transportDispatcher.runDispatcher()
    finally:
        snmp_engine.transportDispatcher.closeDispatcher()


if __name__ == '__main__':
    try:
        main()
    except KeyboardInterrupt:
        pass
