#!/usr/bin/python3
"""Writes the table of objects the browser knows with no MIB file.

Reads the compiled standard modules of Debian's python3-pysnmp4-mibs (and the base
modules pysnmp carries itself) through pysnmp's MibBuilder, and every module text
Debian ships (erlang-snmp's IETF modules, net-snmp's own in libsnmp-base) through
libsmi's smidump (smitools); a module's text replaces its compiled form. Writes one
line per object to mib/data/builtin.txt, the table the build compiles into the mib
library. Needs: python3-pysnmp4 python3-pysnmp4-mibs erlang-snmp libsnmp-base smitools.

  /usr/bin/python3 mib/tools/gen_builtin.py [OUTPUT]

The format, one record per line, fields separated by tabs:
  M <module>                      the modules whose objects follow
  N <name> <oid> <kind> <syntax> <textual convention> <access> <status> <units>
    <fixed size> <named numbers> <index> <display hint> <ranges> <sizes>
  T <name> <syntax> <size> <named numbers> <display hint>
                                  a textual convention of the module
kind: n node, s scalar, t table, r row, c column, o notification, g group.
syntax: i INTEGER, I Integer32, u Unsigned32, C Counter32, D Counter64, G Gauge32,
T TimeTicks, A IpAddress, Q Opaque, S OCTET STRING, O OBJECT IDENTIFIER, B BITS;
empty for none. access and status are written out ("read-only", "current").
named numbers: "label(value)" joined by spaces. index: "MODULE::name" joined by
spaces, the last prefixed by "+" when IMPLIED; for a notification its OBJECTS
(a TRAP-TYPE's VARIABLES), "MODULE::name" joined by spaces, in order. size: SMI text, "SIZE (6)".
ranges, sizes: the allowed values of an integer and the allowed lengths of a
string where the MIB narrows them, "lo..hi" or "n" joined by "|".
Empty fields stay empty.
Nodes come in increasing precedence: where two modules define one OID or name,
the later line wins (the SMIv1 RFC modules lose to their successors, obsolete
and deprecated definitions to current ones).

Also usable as a module: objects() yields the same records as dicts, which the
test that cross-checks the table against the compiled modules reads.
"""

import os
import re
import sys

PYSNMP_MIBS = '/usr/lib/python3/dist-packages/pysnmp_mibs'
PYSNMP_BASE = '/usr/lib/python3/dist-packages/pysnmp/smi/mibs'

# pysnmp's own modules for its engine: not standard objects.
LEFT_OUT = {
    'ASN1': 'ASN.1 base types only, no objects',
    'ASN1-ENUMERATION': 'ASN.1 base types only, no objects',
    'ASN1-REFINEMENT': 'ASN.1 base types only, no objects',
    'PYSNMP-MIB': "pysnmp's own private module (enterprise 20408), not a standard one",
    'PYSNMP-SOURCE-MIB': "pysnmp's own private module, not a standard one",
    'PYSNMP-USM-MIB': "pysnmp's own private module, not a standard one",
}

# RFC1155-SMI is not among the compiled modules; its few registration points are
# the same as SNMPv2-SMI's, which win over them.
RFC1155_SMI = [
    ('internet', (1, 3, 6, 1)), ('directory', (1, 3, 6, 1, 1)), ('mgmt', (1, 3, 6, 1, 2)),
    ('experimental', (1, 3, 6, 1, 3)), ('private', (1, 3, 6, 1, 4)),
    ('enterprises', (1, 3, 6, 1, 4, 1)),
]

ACCESS = {
    'notaccessible': 'not-accessible', 'accessiblefornotify': 'accessible-for-notify',
    'readonly': 'read-only', 'readwrite': 'read-write', 'readcreate': 'read-create',
    'writeonly': 'write-only', 'noaccess': 'not-accessible', 'notifyonly': 'accessible-for-notify',
}


def _patch_pyasn1():
    """Debian's pyasn1 refuses namedValues on OCTET STRING subtypes (BITS); carry
    them on a subclass instead so every compiled module loads."""
    from pyasn1.type import base
    original = base.SimpleAsn1Type.subtype

    def subtype(self, value=base.noValue, **kwargs):
        named = None
        if 'namedValues' in kwargs and 'namedValues' not in self.readOnly:
            named = kwargs.pop('namedValues')
        result = original(self, value, **kwargs)
        if named is not None:
            cls = type(result.__class__.__name__, (result.__class__,),
                       {'namedValues': named, '_browser_patched': True})
            result = cls(result._value, **result.readOnly) if result.isValue else cls(**result.readOnly)
        return result

    base.SimpleAsn1Type.subtype = subtype


def _modules():
    names = set()
    for d in (PYSNMP_BASE, PYSNMP_MIBS):
        for f in os.listdir(d):
            if f.endswith('.py') and f != '__init__.py':
                names.add(f[:-3])
    return sorted(n for n in names if n not in LEFT_OUT)


def _syntax(syntax):
    from pyasn1.type import univ
    from pysnmp.proto import rfc1902
    values = getattr(syntax, 'namedValues', None)
    named = list(values.items()) if values else []
    order = [
        (rfc1902.Bits, 'B'), (rfc1902.IpAddress, 'A'), (rfc1902.Opaque, 'Q'),
        (rfc1902.Counter32, 'C'), (rfc1902.Counter64, 'D'), (rfc1902.Gauge32, 'G'),
        (rfc1902.TimeTicks, 'T'), (rfc1902.Unsigned32, 'u'), (rfc1902.Integer, 'i'),
        (rfc1902.Integer32, 'I'), (univ.Integer, 'i'), (univ.OctetString, 'S'),
        (univ.ObjectIdentifier, 'O'),
    ]
    code = ''
    for cls, c in order:
        if isinstance(syntax, cls):
            code = c
            break
    if not code and 'NetworkAddress' in [c.__name__ for c in type(syntax).__mro__]:
        code = 'A'  # SMIv1's NetworkAddress is an IpAddress
    if code == 'I' and named:
        code = 'i'
    return code, named


def _textual_convention(syntax, conventions):
    for cls in type(syntax).__mro__:
        if cls.__dict__.get('_browser_patched'):
            continue
        if cls in conventions:
            return conventions[cls]
    return ''


def _conventions(b):
    """The textual conventions: classes the modules define (SNMPv2-TC's and those
    that older compiled modules give without a TextualConvention base)."""
    from pyasn1.type import base
    found = {}
    for module, symbols in b.mibSymbols.items():
        for sym, obj in symbols.items():
            if not isinstance(obj, type) or not issubclass(obj, base.Asn1Item):
                continue
            where = getattr(obj, '__module__', '') or ''
            if where.startswith('pyasn1') or where.startswith('pysnmp.proto') or sym == 'TextualConvention':
                continue
            found.setdefault(obj, sym)
    return found


def _fixed_size(syntax):
    from pyasn1.type import constraint
    lo, hi = 0, None

    def walk(c):
        nonlocal lo, hi
        if isinstance(c, constraint.ValueSizeConstraint):
            lo = max(lo, c.start)
            hi = c.stop if hi is None else min(hi, c.stop)
        elif isinstance(c, constraint.ConstraintsIntersection):
            for sub in c:
                walk(sub)
    constraints = getattr(syntax, 'subtypeSpec', None)
    if constraints is not None:
        walk(constraints)
    if hi is not None and lo == hi:
        return lo
    return None


INT_FULL = {'i': (-2**31, 2**31 - 1), 'I': (-2**31, 2**31 - 1), 'u': (0, 2**32 - 1), 'G': (0, 2**32 - 1),
            'C': (0, 2**32 - 1), 'T': (0, 2**32 - 1), 'D': (0, 2**64 - 1)}
INT64 = (-2**63, 2**63 - 1)


def _intervals(c, size):
    """The values (or, with size, the lengths) a pysnmp constraint admits, as a
    sorted list of closed intervals, or None where it says nothing of them."""
    from pyasn1.type import constraint
    want = constraint.ValueSizeConstraint if size else constraint.ValueRangeConstraint
    if isinstance(c, want):
        return [(int(c.start), int(c.stop))]
    if isinstance(c, constraint.ConstraintsUnion):
        parts = [_intervals(sub, size) for sub in c]
        if any(p is None for p in parts) or not parts:
            return None
        return _merge([i for p in parts for i in p])
    if isinstance(c, constraint.ConstraintsIntersection):
        out = None
        for sub in c:
            p = _intervals(sub, size)
            if p is None:
                continue
            out = p if out is None else _intersect(out, p)
        return out
    return None


def _merge(intervals):
    out = []
    for lo, hi in sorted(intervals):
        if out and lo <= out[-1][1] + 1:
            out[-1] = (out[-1][0], max(out[-1][1], hi))
        else:
            out.append((lo, hi))
    return out


def _intersect(a, b):
    out = []
    for lo1, hi1 in a:
        for lo2, hi2 in b:
            lo, hi = max(lo1, lo2), min(hi1, hi2)
            if lo <= hi:
                out.append((lo, hi))
    return _merge(out)


def _limits(syntax, code):
    """(ranges, sizes): an integer's allowed values and a string's allowed
    lengths where the MIB narrows them, clamped to int64; empty lists otherwise."""
    constraints = getattr(syntax, 'subtypeSpec', None)
    if constraints is None or not code:
        return [], []
    clamp = lambda r: [(max(lo, INT64[0]), min(hi, INT64[1])) for lo, hi in r]
    if code in INT_FULL:
        r = _intervals(constraints, False) or []
        if r == [INT_FULL[code]] or (r and r[0][0] <= INT_FULL[code][0] and r[-1][1] >= INT_FULL[code][1]
                                       and len(r) == 1):
            r = []
        return clamp(r), []
    if code in 'SQB':
        s = _intervals(constraints, True) or []
        if s == [(0, 65535)]:
            s = []
        return [], clamp(s)
    return [], []


def ranges_text(ranges):
    return '|'.join(str(lo) if lo == hi else '%d..%d' % (lo, hi) for lo, hi in ranges)


def _legacy(module):
    return re.match(r'^RFC\d', module) is not None


STATUS_RANK = {'obsolete': 0, 'deprecated': 1}


def _range_text(syntax):
    """The SIZE or value range of a syntax as SMI text ("SIZE (6)", "(0..255)"), or ''."""
    from pyasn1.type import constraint
    size = []
    values = []

    def walk(c):
        if isinstance(c, constraint.ValueSizeConstraint):
            size.append((c.start, c.stop))
        elif isinstance(c, constraint.ValueRangeConstraint):
            values.append((c.start, c.stop))
        elif isinstance(c, constraint.ConstraintsIntersection):
            for sub in c:
                walk(sub)
    constraints = getattr(syntax, 'subtypeSpec', None)
    if constraints is not None:
        walk(constraints)
    if size:
        lo = max(a for a, _ in size)
        hi = min(b for _, b in size)
        if lo <= hi and (lo, hi) != (0, 65535):
            return 'SIZE (%d)' % lo if lo == hi else 'SIZE (%d..%d)' % (lo, hi)
    return ''


def conventions():
    """The textual conventions of each module: (module, name, syntax code, named
    numbers, size text, display hint)."""
    b = _builder()
    out = []
    for module in _modules():
        for sym, obj in sorted(b.mibSymbols[module].items()):
            if not isinstance(obj, type) or obj not in _CONVENTIONS or _CONVENTIONS[obj] != sym or _OWNER.get(obj) != module:
                continue
            try:
                value = obj()
            except Exception:
                continue
            code, named = _syntax(value)
            if not code:
                continue
            named = sorted(((str(k), int(v)) for k, v in named), key=lambda p: p[1])
            hint = str(getattr(obj, 'displayHint', '') or '')
            out.append((module, sym, code, named, _range_text(value) if code in 'SQ' else '', hint))
    return out


_BUILDER = None
_CONVENTIONS = {}
_OWNER = {}


def _builder():
    global _BUILDER
    if _BUILDER is not None:
        return _BUILDER
    _patch_pyasn1()
    from pysnmp.smi import builder
    b = builder.MibBuilder()
    b.addMibSources(builder.DirMibSource(PYSNMP_MIBS))
    b.loadTexts = True
    for m in _modules():
        b.loadModules(m)
    _CONVENTIONS.update(_conventions(b))
    for module, symbols in b.mibSymbols.items():
        for sym, obj in symbols.items():
            if isinstance(obj, type) and obj in _CONVENTIONS:
                _OWNER.setdefault(obj, module)
    _BUILDER = b
    return b


def objects():
    """Every object of the compiled modules as a dict, in increasing precedence."""
    b = _builder()
    mods = _modules()
    conventions = _CONVENTIONS
    smi = b.importSymbols('SNMPv2-SMI', 'MibIdentifier', 'MibScalar', 'MibTable', 'MibTableRow',
                          'MibTableColumn', 'NotificationType', 'MibScalarInstance', 'ObjectIdentity',
                          'ModuleIdentity')
    (MibIdentifier, MibScalar, MibTable, MibTableRow, MibTableColumn, NotificationType,
     MibScalarInstance, ObjectIdentity, ModuleIdentity) = smi
    conf = b.importSymbols('SNMPv2-CONF', 'ObjectGroup', 'NotificationGroup', 'ModuleCompliance',
                           'AgentCapabilities')
    out = []
    seen = set()
    for module in mods:
        for sym, obj in b.mibSymbols[module].items():
            if isinstance(obj, MibScalarInstance):
                continue
            if not hasattr(obj, 'getName') or not callable(getattr(obj, 'getName')):
                continue
            if isinstance(obj, type):
                continue
            try:
                oid = tuple(int(a) for a in obj.getName())
            except Exception:
                continue
            if not oid or (module, obj.getLabel() or sym, oid) in seen:
                continue
            seen.add((module, obj.getLabel() or sym, oid))
            if isinstance(obj, MibTableColumn):
                kind = 'c'
            elif isinstance(obj, MibTableRow):
                kind = 'r'
            elif isinstance(obj, MibTable):
                kind = 't'
            elif isinstance(obj, MibScalar):
                kind = 's'
            elif isinstance(obj, NotificationType):
                kind = 'o'
            elif isinstance(obj, conf):
                kind = 'g'
            elif isinstance(obj, (MibIdentifier, ObjectIdentity, ModuleIdentity)):
                kind = 'n'
            else:
                continue
            rec = {'module': module, 'name': obj.getLabel() or sym, 'oid': oid, 'kind': kind,
                   'syntax': '', 'tc': '', 'access': '', 'status': '', 'units': '',
                   'fixed': None, 'named': [], 'index': [], 'implied': False,
                   'hint': '', 'ranges': [], 'sizes': []}
            status = getattr(obj, 'getStatus', lambda: '')() or ''
            rec['status'] = str(status)
            if kind in 'sc':
                syntax = obj.getSyntax()
                rec['syntax'], named = _syntax(syntax)
                rec['named'] = sorted(((str(label), int(value)) for label, value in named), key=lambda p: p[1])
                rec['tc'] = _textual_convention(syntax, conventions)
                if not rec['tc'] and 'NetworkAddress' in [c.__name__ for c in type(syntax).__mro__]:
                    rec['tc'] = 'NetworkAddress'  # indexed by its choice before the address
                rec['fixed'] = _fixed_size(syntax) if rec['syntax'] in ('S', 'B') else None
                rec['hint'] = str(getattr(syntax, 'displayHint', '') or '')
                rec['ranges'], rec['sizes'] = _limits(syntax, rec['syntax'])
                if rec['tc'] == 'DateAndTime' and rec['sizes'] == [(8, 11)]:
                    rec['sizes'] = [(8, 8), (11, 11)]  # SNMPv2-TC's SIZE (8 | 11), which pysnmp makes 8..11
            if kind in 'sctr':
                rec['access'] = ACCESS.get(str(obj.getMaxAccess() or ''), str(obj.getMaxAccess() or ''))
                rec['units'] = str(getattr(obj, 'getUnits', lambda: '')() or '')
            if kind == 'r':
                names = obj.getIndexNames()
                rec['index'] = ['%s::%s' % (m, s) for _, m, s in names]
                rec['implied'] = bool(names) and bool(names[-1][0])
            if kind == 'o':
                rec['index'] = ['%s::%s' % (m, s) for m, s in obj.getObjects()]
            out.append(rec)
    for name, oid in RFC1155_SMI:
        out.append({'module': 'RFC1155-SMI', 'name': name, 'oid': oid, 'kind': 'n', 'syntax': '',
                    'tc': '', 'access': '', 'status': '', 'units': '', 'fixed': None, 'named': [],
                    'index': [], 'implied': False, 'hint': '', 'ranges': [], 'sizes': []})
    _by_precedence(out)
    return out


def _by_precedence(recs):
    # Lowest precedence first: SMIv1 RFC modules, then obsolete and deprecated nodes.
    recs.sort(key=lambda r: (not _legacy(r['module']), STATUS_RANK.get(r['status'], 2), r['module'], r['oid']))


# The roots of the OID tree, which no module defines.
ROOTS = [('ccitt', (0,)), ('iso', (1,)), ('joint-iso-ccitt', (2,))]


def table():
    """(records, conventions) of the built-in table: the compiled modules, with
    each module whose text Debian ships read from that text instead."""
    recs = objects()
    convs = conventions()
    text_recs, text_convs = text_objects(convs)
    from_text = {r['module'] for r in text_recs} | {c[0] for c in text_convs}
    recs = [r for r in recs if r['module'] not in from_text] + text_recs
    convs = [c for c in convs if c[0] not in from_text] + text_convs
    rows = {'%s::%s' % (r['module'], r['name']): r for r in recs if r['kind'] == 'r'}
    for r in recs:
        if r['kind'] == 'r' and r['index'] and isinstance(r['index'][0], tuple):
            target = rows.get(r['index'][0][1])
            r['index'] = list(target['index']) if target else []
            r['implied'] = bool(target and target['implied'])
    known = {r['oid'] for r in recs}
    for name, oid in ROOTS:
        if oid not in known:
            recs.append({'module': 'SNMPv2-SMI', 'name': name, 'oid': oid, 'kind': 'n', 'syntax': '', 'tc': '',
                         'access': '', 'status': '', 'units': '', 'fixed': None, 'named': [], 'index': [],
                         'implied': False, 'hint': '', 'ranges': [], 'sizes': []})
    _by_precedence(recs)
    convs.sort(key=lambda c: (c[0], c[1]))
    return recs, convs


# Module texts Debian ships (erlang-snmp's IETF modules, net-snmp's own modules in
# libsnmp-base). Where a module's text is there, it is read (through libsmi's
# smidump, package smitools) in place of the compiled module: the compiled ones
# miss objects (RFC1213-MIB), get index columns' access wrong and lack net-snmp's
# modules.
TEXT_DIRS = [
    ('/usr/lib/erlang/lib', 'mibs', '.mib'),  # erlang-snmp: lib/snmp-<version>/mibs
    ('/usr/lib/erlang/lib', 'mibs/v1', '.mib'),  # and the SMIv1 base modules
    ('/usr/share/snmp/mibs', '', '.txt'),     # libsnmp-base
]
# Erlang's own modules and its SMIv1 copy of the standard ones: not standard objects.
TEXT_LEFT_OUT = {'OTP-REG', 'OTP-SNMPEA-MIB', 'OTP-TC', 'STANDARD-MIB'}


def text_files():
    """{module name: file} for every module text of TEXT_DIRS, by file name."""
    import glob
    found = {}
    for root, sub, ext in TEXT_DIRS:
        if sub:
            pattern = os.path.join(root, 'snmp-*', sub, '*' + ext)
        else:
            pattern = os.path.join(root, '*' + ext)
        for f in sorted(glob.glob(pattern)):
            module = os.path.basename(f)[:-len(ext)]
            if module not in TEXT_LEFT_OUT:
                found.setdefault(module, f)
    return found


def _smidump(path, search):
    import ast
    import subprocess
    env = dict(os.environ, SMIPATH=':'.join(search))
    out = subprocess.run(['smidump', '-f', 'python', '-k', path], env=env, capture_output=True, text=True,
                         check=False).stdout
    tree = ast.parse(out)
    for stmt in tree.body:
        if isinstance(stmt, ast.Assign) and getattr(stmt.targets[0], 'id', '') == 'MIB':
            return ast.literal_eval(stmt.value)
    raise SystemExit('smidump gave nothing for %s' % path)


SMI_TYPES = {
    'Integer32': 'I', 'INTEGER': 'i', 'Unsigned32': 'u', 'Counter32': 'C', 'Counter': 'C', 'Counter64': 'D',
    'Gauge32': 'G', 'Gauge': 'G', 'TimeTicks': 'T', 'IpAddress': 'A', 'NetworkAddress': 'A', 'Opaque': 'Q',
}
BASETYPES = {
    'Integer32': 'I', 'Unsigned32': 'u', 'Integer64': 'i', 'Unsigned64': 'D', 'OctetString': 'S',
    'ObjectIdentifier': 'O', 'Enumeration': 'i', 'Bits': 'B',
}
TEXT_ACCESS = {'noaccess': 'not-accessible', 'notifyonly': 'accessible-for-notify', 'readonly': 'read-only',
               'readwrite': 'read-write', 'writeonly': 'write-only'}
TYPE_KEYS = {'basetype', 'status', 'ranges', 'range', 'format', 'description', 'parent module', 'units',
             'default', 'reference', 'module', 'name'}


def _named(t):
    out = []
    for k, v in t.items():
        if k not in TYPE_KEYS and isinstance(v, dict) and v.get('nodetype') == 'namednumber':
            out.append((k, int(v['number'])))
    return sorted(out, key=lambda p: p[1])


def _ranges(t):
    return [(int(r['min']), int(r['max'])) for r in t.get('ranges', [])]


class TextTypes:
    """The typedefs of the module texts, and of the compiled modules for what no
    text defines, resolved to what a record needs."""

    def __init__(self, typedefs, compiled):
        self.typedefs = typedefs    # {(module, name): typedef dict}
        self.compiled = compiled    # {name: (code, named, size, hint)} of the compiled conventions

    def resolve(self, t, module):
        """(code, tc, hint, named, ranges) of an inline type or a reference."""
        tc, hint, named, ranges, code = '', None, None, None, ''
        seen = 0
        while t is not None and seen < 32:
            seen += 1
            if 'basetype' not in t and 'name' in t:
                # a reference to a named type
                mod, name = t.get('module', ''), t['name']
                if mod in ('SNMPv2-SMI', 'RFC1155-SMI', 'RFC1065-SMI', '') and name in SMI_TYPES:
                    code = code or SMI_TYPES[name]
                    if name == 'NetworkAddress':
                        tc = tc or name  # indexed by its choice before the address
                    break
                td = self.typedefs.get((mod, name))
                if td is None:
                    if mod == '' and name in BASETYPES:
                        code = code or BASETYPES[name]
                        break
                    # an import libsmi could not find: the compiled convention of that name
                    c = self.compiled.get(name)
                    if c is None:
                        break
                    tc = tc or name
                    code = code or c[0]
                    named = named if named is not None else c[1]
                    hint = hint if hint is not None else c[3]
                    break
                if not tc and mod not in ('SNMPv2-SMI', 'RFC1155-SMI'):
                    tc = name
                t = dict(td)
                module = mod
                continue
            if hint is None and t.get('format'):
                hint = t['format']
            if named is None and _named(t):
                named = _named(t)
            if ranges is None and t.get('ranges'):
                ranges = _ranges(t)
            parent = t.get('parent module')
            if parent:
                t = {'module': parent['name'], 'name': parent['type']}
                continue
            code = code or BASETYPES.get(t.get('basetype', ''), '')
            break
        if code == 'I' and named:
            code = 'i'
        if code == 'S' and t is not None and t.get('basetype') == 'Bits':
            code = 'B'
        return code, tc, hint or '', named or [], ranges or []


def text_objects(compiled_conventions):
    """Every object and textual convention of the module texts: (records, conventions)."""
    import tempfile
    files = text_files()
    search = sorted({os.path.dirname(f) for f in files.values()})
    mibs = {}
    for module, path in sorted(files.items()):
        mib = _smidump(path, search)
        mibs[mib['moduleName']] = mib
    # An import no text defines (UCD-SNMP-MIB's CounterBasedGauge64 of HCNUM-TC)
    # comes from a small text made of the compiled module's convention.
    missing = {i['name'] for mib in mibs.values() for i in mib.get('imports', ()) if not i['module']}
    if missing:
        with tempfile.TemporaryDirectory() as stubs:
            _write_stubs(stubs, [c for c in compiled_conventions if c[1] in missing])
            for module, path in sorted(files.items()):
                if any(not i['module'] for i in mibs[module].get('imports', ())):
                    mibs[module] = _smidump(path, search + [stubs])
    typedefs = {}
    for module, mib in mibs.items():
        for name, td in mib.get('typedefs', {}).items():
            typedefs[(module, name)] = td
    compiled = {name: (code, named, size, hint) for _, name, code, named, size, hint in compiled_conventions}
    types = TextTypes(typedefs, compiled)

    records = []
    convs = []
    for module, mib in sorted(mibs.items()):
        v1_status = _v1_status(files.get(module)) if mib.get(mib['moduleName'], {}).get('language') == 'SMIv1' else {}
        own = set(mib.get('nodes', {})) | set(mib.get('notifications', {})) | set(mib.get('groups', {})) | \
            set(mib.get('compliances', {}))
        imports = {i['name']: i['module'] for i in mib.get('imports', ())}

        def qualified(name):
            return '%s::%s' % (module if name in own else imports.get(name, module), name)

        for section, fixed_kind in (('nodes', None), ('notifications', 'o'), ('groups', 'g'),
                                    ('compliances', 'g')):
            for name, n in mib.get(section, {}).items():
                kind = fixed_kind or {'node': 'n', 'scalar': 's', 'table': 't', 'row': 'r',
                                      'column': 'c'}.get(n.get('nodetype'), '')
                if not kind or 'oid' not in n:
                    continue
                rec = {'module': module, 'name': name, 'oid': tuple(int(a) for a in n['oid'].split('.')),
                       'kind': kind, 'syntax': '', 'tc': '', 'access': '',
                       'status': v1_status.get(name, n.get('status', '')),
                       'units': n.get('units', ''), 'fixed': None, 'named': [], 'index': [], 'implied': False,
                       'hint': '', 'ranges': [], 'sizes': []}
                if kind in 'sc' and 'syntax' in n:
                    code, tc, hint, named, ranges = types.resolve(n['syntax']['type'], module)
                    rec.update(syntax=code, tc=tc, hint=hint, named=named)
                    if code in 'SQB':
                        rec['sizes'] = [] if ranges == [(0, 65535)] else ranges
                        if len(ranges) == 1 and ranges[0][0] == ranges[0][1]:
                            rec['fixed'] = ranges[0][0]
                    elif code:
                        rec['ranges'] = ranges
                if kind in 'sctr':
                    access = TEXT_ACCESS.get(n.get('access', ''), n.get('access', ''))
                    if kind in 'tr':
                        access = 'not-accessible'
                    parent_row = None
                    if kind == 'c':
                        parent_row = mib['nodes'].get(_parent_name(mib['nodes'], n['oid']))
                    if access == 'read-write' and parent_row is not None and parent_row.get('create') == 'true':
                        access = 'read-create'
                    rec['access'] = access
                if kind == 'r':
                    index = []
                    for item in n.get('linkage', []):
                        if isinstance(item, str):
                            index.append(qualified(item))
                        else:
                            for mod, related in item.items():
                                index.append(('AUGMENTS', '%s::%s' % (mod, related['relatedNode'])))
                    rec['index'] = index
                    rec['implied'] = n.get('implied') == 'true'
                if kind == 'o':
                    rec['index'] = ['%s::%s' % (o.get('module') or module, name)
                                    for name, o in n.get('objects', {}).items()]
                records.append(rec)
        for name, td in sorted(mib.get('typedefs', {}).items()):
            code, tc, hint, named, ranges = types.resolve(dict(td), module)
            if not code:
                continue
            size = ''
            if code in 'SQ' and ranges and ranges != [(0, 65535)]:
                lo = min(a for a, _ in ranges)
                hi = max(b for _, b in ranges)
                size = 'SIZE (%d)' % lo if lo == hi else 'SIZE (%d..%d)' % (lo, hi)
            convs.append((module, name, code, named, size, hint))
    # AUGMENTS rows are given their index by table(), which knows every row.
    return records, convs


SMI_SYNTAX = {'i': 'Integer32', 'I': 'Integer32', 'u': 'Unsigned32', 'C': 'Counter32', 'D': 'Counter64',
              'G': 'Gauge32', 'T': 'TimeTicks', 'A': 'IpAddress', 'Q': 'Opaque', 'S': 'OCTET STRING',
              'O': 'OBJECT IDENTIFIER', 'B': 'BITS'}


def _write_stubs(directory, convs):
    """Writes a module text per module of the given compiled conventions."""
    by_module = {}
    for c in convs:
        by_module.setdefault(c[0], []).append(c)
    for module, items in by_module.items():
        lines = ['%s DEFINITIONS ::= BEGIN' % module,
                 'IMPORTS TEXTUAL-CONVENTION FROM SNMPv2-TC',
                 '  Integer32, Unsigned32, Counter32, Counter64, Gauge32, TimeTicks, IpAddress, Opaque',
                 '  FROM SNMPv2-SMI;']
        for _, name, code, named, size, hint in items:
            syntax = SMI_SYNTAX[code]
            if named:
                syntax = ('BITS' if code == 'B' else 'INTEGER') + ' { %s }' % ', '.join(
                    '%s(%d)' % p for p in named)
            elif size:
                syntax += ' (%s)' % size
            lines.append('%s ::= TEXTUAL-CONVENTION' % name)
            if hint:
                lines.append('  DISPLAY-HINT "%s"' % hint)
            lines += ['  STATUS current', '  DESCRIPTION " "', '  SYNTAX %s' % syntax]
        lines.append('END')
        with open(os.path.join(directory, module), 'w') as f:
            f.write('\n'.join(lines) + '\n')


def _v1_status(path):
    """An SMIv1 module's own STATUS words by object ("mandatory", "deprecated"),
    which libsmi gives in SMIv2's terms."""
    if not path:
        return {}
    with open(path, encoding='latin-1') as f:
        text = re.sub(r'--[^\n]*', '', f.read())
    return {m.group(1): m.group(2) for m in
            re.finditer(r'([a-z][A-Za-z0-9-]*)\s+OBJECT-TYPE\b.*?\bSTATUS\s+([a-z]+)', text, re.S)}


def _parent_name(nodes, oid):
    parent = oid.rsplit('.', 1)[0]
    for name, n in nodes.items():
        if n.get('oid') == parent:
            return name
    return None


def line(rec):
    def clean(s):
        return str(s).replace('\t', ' ').replace('\n', ' ')
    named = ' '.join('%s(%d)' % (label, value) for label, value in rec['named'])
    index = list(rec['index'])
    if index and rec['implied']:
        index[-1] = '+' + index[-1]
    fields = [rec['name'], '.'.join(map(str, rec['oid'])), rec['kind'], rec['syntax'], rec['tc'],
              rec['access'], rec['status'], rec['units'],
              '' if rec['fixed'] is None else str(rec['fixed']), named, ' '.join(index),
              rec['hint'], ranges_text(rec['ranges']), ranges_text(rec['sizes'])]
    return 'N\t' + '\t'.join(clean(f) for f in fields)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'data', 'builtin.txt')
    recs, convs = table()
    lines = ['# Generated by mib/tools/gen_builtin.py from python3-pysnmp4-mibs and Debian\'s module texts; do not edit.']
    module = None
    for r in recs:
        if r['module'] != module:
            module = r['module']
            lines.append('M\t' + module)
        lines.append(line(r))
    module = None
    for mod, name, code, named, size, hint in convs:
        if mod != module:
            module = mod
            lines.append('M\t' + module)
        lines.append('\t'.join(['T', name, code, size, ' '.join('%s(%d)' % p for p in named),
                                hint.replace('\t', ' ')]))
    with open(target, 'w', encoding='utf-8') as f:
        f.write('\n'.join(lines) + '\n')
    print('%d objects from %d modules -> %s' % (len(recs), len({r['module'] for r in recs}), target))


if __name__ == '__main__':
    main()
