#!/usr/bin/python3
"""A one-shot SNMPv3 Get with pysnmp's manager, for what net-snmp's snmpget cannot
do (triple-DES privacy). Sends to 127.0.0.1 only.

  pysnmp_get.py --port N --user NAME:AUTH:AUTHPASS:PRIV:PRIVPASS OID [OID...]

Protocol names as in v3_agent.py. Prints one "OID = value" line per binding
(value as pysnmp prints it) and exits 0, or prints the error and exits 1.
"""

import argparse
import sys

from pysnmp.hlapi import (ContextData, ObjectIdentity, ObjectType, SnmpEngine, UdpTransportTarget,
                          UsmUserData, getCmd)

sys.path.insert(0, __file__.rsplit('/', 1)[0])
from v3_agent import AUTH, PRIV, parse_user  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--port', type=int, required=True)
    ap.add_argument('--user', type=parse_user, required=True)
    ap.add_argument('--timeout', type=float, default=2.0)
    ap.add_argument('oids', nargs='+')
    args = ap.parse_args()

    u = args.user
    user = UsmUserData(u['name'], u['auth_pass'] or None, u['priv_pass'] or None,
                       authProtocol=AUTH[u['auth']], privProtocol=PRIV[u['priv']])
    target = UdpTransportTarget(('127.0.0.1', args.port), timeout=args.timeout, retries=0)
    error, status, index, bindings = next(
        getCmd(SnmpEngine(), user, target, ContextData(),
               *[ObjectType(ObjectIdentity(o)) for o in args.oids]))
    if error or status:
        print(error or status.prettyPrint())
        return 1
    for oid, value in bindings:
        print('%s = %s' % (oid, value.prettyPrint()))
    return 0


if __name__ == '__main__':
    sys.exit(main())
