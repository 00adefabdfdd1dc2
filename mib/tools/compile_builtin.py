#!/usr/bin/python3
"""Compiles the built-in table (mib/data/builtin.txt, written by gen_builtin.py)
into the C++ arrays the store reads as they are: a pool of strings, the nodes
in increasing precedence, and the nodes sorted by OID, by name and by module and
name, so that nothing is parsed, sorted or allocated when the program starts.

  /usr/bin/python3 mib/tools/compile_builtin.py builtin.txt builtin_table.inc

Run by the build; the output is not kept in the sources.
"""

import sys

SYNTAX_CODES = 'iIuCDGTAQSOB'
KINDS = 'nstrcog'


def parse_ranges(text):
    out = []
    for part in filter(None, text.split('|')):
        lo, _, hi = part.partition('..')
        out.append((int(lo), int(hi or lo)))
    return out


def parse_named(text):
    out = []
    for word in text.split():
        label, _, rest = word.partition('(')
        out.append((int(rest[:-1]), label))
    return out


def read(path):
    nodes, conventions = [], []
    module = None
    with open(path, encoding='utf-8') as f:
        for raw in f:
            line = raw.rstrip('\n')
            if len(line) < 2 or line[1] != '\t':
                continue
            kind, fields = line[0], line[2:].split('\t')
            if kind == 'M':
                module = fields[0]
            elif kind == 'N' and module and len(fields) == 14:
                name, oid, k, syntax, tc, access, status, units, fixed, named, index, hint, ranges, sizes = fields
                if not name or k not in KINDS or (syntax and syntax not in SYNTAX_CODES):
                    continue
                implied = False
                idx = []
                for word in index.split():
                    if word.startswith('+'):
                        implied = True
                        word = word[1:]
                    idx.append(word)
                nodes.append({'module': module, 'name': name, 'oid': [int(a) for a in oid.split('.')],
                              'kind': k, 'syntax': syntax, 'tc': tc, 'access': access, 'status': status,
                              'units': units, 'fixed': int(fixed) if fixed else None,
                              'named': parse_named(named), 'index': idx, 'implied': implied, 'hint': hint,
                              'ranges': parse_ranges(ranges), 'sizes': parse_ranges(sizes)})
            elif kind == 'T' and module and len(fields) == 5:
                name, syntax, size, named, hint = fields
                if name and syntax in SYNTAX_CODES:
                    conventions.append({'module': module, 'name': name, 'syntax': syntax, 'size': size,
                                        'named': parse_named(named), 'hint': hint})
    return nodes, conventions


class Pool:
    def __init__(self):
        self.at = {}
        self.data = bytearray()

    def ref(self, text):
        b = text.encode('utf-8')
        if b not in self.at:
            self.at[b] = len(self.data)
            self.data += b
        return '{%d, %d}' % (self.at[b], len(b))


def c_string(data):
    out = []
    for i in range(0, len(data), 100):
        chunk = data[i:i + 100]
        out.append('"' + ''.join(chr(c) if 32 <= c < 127 and chr(c) not in '"\\?' else '\\%03o' % c
                                 for c in chunk) + '"')
    return '\n'.join(out) if out else '""'


def main():
    source, target = sys.argv[1], sys.argv[2]
    nodes, conventions = read(source)
    pool = Pool()
    arcs, named, ranges, index = [], [], [], []
    node_lines = []
    for n in nodes:
        oid_at = len(arcs)
        arcs.extend(n['oid'])
        named_at = len(named)
        named.extend(n['named'])
        ranges_at = len(ranges)
        ranges.extend(n['ranges'])
        sizes_at = len(ranges)
        ranges.extend(n['sizes'])
        index_at = len(index)
        index.extend(n['index'])
        node_lines.append(
            '{%s, %s, %d, %d, %d, %d, %s, %s, %s, %s, %s, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d},' % (
                pool.ref(n['module']), pool.ref(n['name']), oid_at, len(n['oid']), ord(n['kind']),
                ord(n['syntax']) if n['syntax'] else 0, pool.ref(n['tc']), pool.ref(n['access']),
                pool.ref(n['status']), pool.ref(n['units']), pool.ref(n['hint']),
                0 if n['fixed'] is None else n['fixed'] + 1, named_at, len(n['named']), index_at,
                len(n['index']), 1 if n['implied'] else 0, ranges_at, len(n['ranges']), sizes_at,
                len(n['sizes'])))
    conv_lines = []
    for c in conventions:
        named_at = len(named)
        named.extend(c['named'])
        conv_lines.append('{%s, %s, %d, %s, %d, %d, %s},' % (
            pool.ref(c['module']), pool.ref(c['name']), ord(c['syntax']), pool.ref(c['size']), named_at,
            len(c['named']), pool.ref(c['hint'])))
    named_lines = ['{%d, %s},' % (v, pool.ref(label)) for v, label in named]
    index_lines = [pool.ref(i) + ',' for i in index]

    # The orders the store searches: later nodes win, as in the table.
    by_oid = {}
    for i, n in enumerate(nodes):
        by_oid[tuple(n['oid'])] = i
    printed = set(by_oid.values())
    by_name = {}
    for i, n in enumerate(nodes):
        j = by_name.get(n['name'])
        if j is None or i in printed or j not in printed:
            by_name[n['name']] = i
    by_qualified = {}
    for i, n in enumerate(nodes):
        by_qualified[(n['module'].encode(), n['name'].encode())] = i
    oid_order = [by_oid[k] for k in sorted(by_oid)]
    name_order = [by_name[k] for k in sorted(by_name, key=lambda s: s.encode())]
    qualified_order = [by_qualified[k] for k in sorted(by_qualified)]

    def numbers(values, per_line=16):
        values = list(values)
        return '\n'.join(', '.join(str(v) for v in values[i:i + per_line]) + ','
                         for i in range(0, len(values), per_line)) or '0,'

    out = ['// Generated by mib/tools/compile_builtin.py from mib/data/builtin.txt; do not edit.',
           '// Included by mib/src/builtin.cpp only.',
           'namespace compiled {',
           'constexpr char strings[] =\n%s;' % c_string(pool.data),
           'constexpr std::uint32_t arcs[] = {\n%s\n};' % numbers(arcs),
           'constexpr StaticNode nodes[] = {\n%s\n};' % '\n'.join(node_lines),
           'constexpr StaticNamed named[] = {\n%s\n};' % ('\n'.join(named_lines) or '{0, {0, 0}},'),
           'constexpr StaticRange ranges[] = {\n%s\n};' % (
               '\n'.join('{%dLL, %dLL},' % r if r[0] != -2**63 else '{INT64_MIN, %dLL},' % r[1]
                         for r in ranges) or '{0, 0},'),
           'constexpr StaticString index_names[] = {\n%s\n};' % ('\n'.join(index_lines) or '{0, 0},'),
           'constexpr StaticConvention conventions[] = {\n%s\n};' % '\n'.join(conv_lines),
           'constexpr std::uint32_t by_oid[] = {\n%s\n};' % numbers(oid_order),
           'constexpr std::uint32_t by_name[] = {\n%s\n};' % numbers(name_order),
           'constexpr std::uint32_t by_qualified[] = {\n%s\n};' % numbers(qualified_order),
           'constexpr std::size_t counts[] = {%d, %d, %d, %d, %d};' % (
               len(nodes), len(named), len(ranges), len(index), len(conventions)),
           '}  // namespace compiled', '']
    with open(target, 'w', encoding='utf-8') as f:
        f.write('\n'.join(out))


if __name__ == '__main__':
    main()
