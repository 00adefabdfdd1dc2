#!/usr/bin/python3
"""Prints the objects of compiled pysnmp modules, one per line, for the test that
checks the built-in table against them:

  MODULE<TAB>name<TAB>dotted OID<TAB>index objects (rows)<TAB>named numbers

Reads the modules through pysnmp's MibBuilder, independently of the table's
generator, except for the one pyasn1 fix that some modules need to load at all.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'mib', 'tools'))
import gen_builtin  # noqa: E402  (only for the pyasn1 fix)

gen_builtin._patch_pyasn1()
from pysnmp.smi import builder  # noqa: E402

b = builder.MibBuilder()
b.addMibSources(builder.DirMibSource('/usr/lib/python3/dist-packages/pysnmp_mibs'))
(MibScalarInstance, MibTableRow) = b.importSymbols('SNMPv2-SMI', 'MibScalarInstance', 'MibTableRow')
for module in sys.argv[1:]:
    b.loadModules(module)
    for sym, obj in sorted(b.mibSymbols[module].items()):
        if isinstance(obj, type) or isinstance(obj, MibScalarInstance) or not callable(getattr(obj, 'getName', None)):
            continue
        try:
            oid = '.'.join(str(int(a)) for a in obj.getName())
        except Exception:
            continue
        if not oid:
            continue
        index = ''
        if isinstance(obj, MibTableRow):
            index = ' '.join('%s::%s' % (m, s) for _, m, s in obj.getIndexNames())
        named = ''
        syntax = getattr(obj, 'getSyntax', None)
        if callable(syntax) and syntax() is not None and getattr(syntax(), 'namedValues', None):
            named = ' '.join('%s(%d)' % (k, v) for k, v in sorted(syntax().namedValues.items(), key=lambda p: p[1]))
        print('\t'.join([module, obj.getLabel() or sym, oid, index, named]))
