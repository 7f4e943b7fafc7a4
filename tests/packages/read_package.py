#!/usr/bin/env python3
"""An independent reader of the data files the package writers produce, for the tests.

It knows the layouts from their description only: a version 3.0 package ("<head>", optional zlib body),
a banner package ("<package>", head line, zlib body) and a unit text data file. It prints one fact per
line, values shown with Python's repr of the decoded text:
    head|<name>|<value>
    structure|<report>|<type>|<field count>
    unit|<id>|<attributes or unit line as name=value pairs joined by ;>
    value|<unit id>|<report>|<row>|<field index>|<repr(value)>
    row|<unit id>|<report>|<row>|<shtag>|<ishj>|<option>
A unit text file has no structure: the names of its list reports follow the file name.
    cell|<unit id>|<report>|<field name>|<length>|<repr(text)>
    datalog|<field count>|<record count>
"""
import sys
import zlib


def take_quoted(text, i):
    """The quoted value that starts at text[i] (a quote), doubled quotes undoubled, and the index of its
    closing quote."""
    j, value = i + 1, []
    while j < len(text):
        if text[j] == '"':
            if j + 1 < len(text) and text[j + 1] == '"':
                value.append('"')
                j += 2
                continue
            break
        value.append(text[j])
        j += 1
    return ''.join(value), j


def split_csv(line):
    """Fields of a comma row; a field that begins with a quote runs to its closing quote."""
    fields, i = [], 0
    while i <= len(line):
        if i < len(line) and line[i] == '"':
            value, j = take_quoted(line, i)
            fields.append(value)
            i = j + 2  # past the quote and the comma
        else:
            j = line.find(',', i)
            if j < 0:
                fields.append(line[i:])
                break
            fields.append(line[i:j])
            i = j + 1
    return fields


def unescape(text, full):
    out, i = bytearray(), 0
    raw = text.encode('gbk', errors='surrogateescape')
    simple = {ord('\\'): ord('\\'), ord('n'): 10, ord('r'): 13}
    if full:
        simple[ord('t')] = 9
    while i < len(raw):
        c = raw[i]
        if c == ord('\\') and i + 1 < len(raw):
            n = raw[i + 1]
            if n in simple:
                out.append(simple[n])
                i += 2
                continue
            if full and n == ord('u') and i + 3 < len(raw):
                try:
                    out.append(int(raw[i + 2:i + 4].decode('ascii'), 16))
                    i += 4
                    continue
                except ValueError:
                    pass
        out.append(c)
        i += 1
    return out.decode('gbk', errors='surrogateescape')


def decode(data):
    return data.decode('gbk', errors='surrogateescape')


def attrs_of(tag):
    """name=value pairs of a tag line separated by blanks; quoted values keep their blanks."""
    body = tag[tag.index(' ') + 1:tag.rindex('>')] if ' ' in tag else ''
    pairs, i = [], 0
    while i < len(body):
        eq = body.index('=', i)
        name = body[i:eq]
        j = eq + 1
        if j < len(body) and body[j] == '"':
            value, k = take_quoted(body, j)
            i = k + 2
        else:
            k = body.find(' ', j)
            k = len(body) if k < 0 else k
            value, i = body[j:k], k + 1
        pairs.append((name, value))
    return pairs


def list_option(line):
    """name=value pairs separated by ";" with quoted values."""
    pairs, i = [], 0
    while i < len(line):
        eq = line.index('=', i)
        name = line[i:eq]
        j = eq + 1
        if j < len(line) and line[j] == '"':
            value, k = take_quoted(line, j)
            pairs.append((name, value))
            i = k + 2
        else:
            k = line.find(';', j)
            k = len(line) if k < 0 else k
            pairs.append((name, line[j:k]))
            i = k + 1
    return pairs


def read_v3(data, out):
    end = data.index(b'</head>\r\n') + len(b'</head>\r\n')
    head = decode(data[:end]).split('\r\n')
    assert head[0] == '<head>' and head[1] == 'ID={8289FDC7-3AA6-4EF6-85FE-5B94A234BA0A}', 'not a 3.0 package'
    fmt = ''
    for line in head[2:]:
        if '=' in line:
            name, value = line.split('=', 1)
            out.append('head|%s|%s' % (name, value))
            if name == 'format':
                fmt = value
        elif line and line != '</head>':
            out.append('headline|%s' % line)
    body = zlib.decompress(data[end:]) if fmt == 'zip' else data[end:]
    lines = body.split(b'\r\n')
    i = 0

    def text(k):
        return decode(lines[k])

    assert text(i) == '<structure>'
    i += 1
    types = {}
    while text(i) != '</structure>':
        attrs = dict(attrs_of(text(i)))
        cells = text(i + 2)[len('cells='):]
        count = len(cells.split(',')) if cells else 0
        types[attrs['name']] = [c.split('/')[1] for c in cells.split(',')] if cells else []
        out.append('structure|%s|%s|%d' % (attrs['name'], attrs['type'], count))
        assert text(i + 1).startswith('hash=') and text(i + 3) == '</report>'
        i += 4
    i += 1
    assert text(i) == '<data>'
    i += 1
    while text(i) != '</data>':
        attrs = attrs_of(text(i))
        uid = dict(attrs)['id']
        out.append('unit|%s|%s' % (uid, ';'.join('%s=%s' % p for p in attrs)))
        i += 1
        while text(i) != '</user>':
            rattrs = dict(attrs_of(text(i)))
            name = rattrs['name']
            i += 1
            row = 0
            while text(i) != '</report>':
                if text(i).startswith('<cell '):
                    cattrs = dict(attrs_of(text(i)))
                    length = int(cattrs['length'])
                    # the text's bytes follow the tag line exactly; find them in the raw body
                    start = sum(len(l) + 2 for l in lines[:i + 1])
                    raw = body[start:start + length]
                    out.append('cell|%s|%s|%s|%d|%r' % (uid, name, cattrs['name'], length, decode(raw)))
                    consumed = raw.count(b'\r\n') + 1
                    i += consumed + 1
                    assert text(i) == '</cell>', text(i)
                    i += 1
                    continue
                fields = split_csv(text(i))
                if rattrs['type'] == 'planar':
                    values, tail = fields[:-3], fields[-3:]
                    out.append('row|%s|%s|%d|%s|%s|%s' % (uid, name, row, tail[0], tail[1], tail[2]))
                else:
                    values = fields[:-1]
                    assert fields[-1] == '', 'a value line ends with a comma'
                for k, v in enumerate(values):
                    out.append('value|%s|%s|%d|%d|%r' % (uid, name, row, k, unescape(v, True)))
                row += 1
                i += 1
            i += 1
        i += 1
    assert i == len(lines) - 2 and lines[-1] == b'', 'nothing after </data>'


def read_v1(data, out):
    lines = data.split(b'\r\n', 2)
    while lines[0] == b'':
        lines = lines[1:2] + lines[2].split(b'\r\n', 1)
    assert lines[0] == b'<package>'
    head = list_option(decode(lines[1]))
    for name, value in head:
        out.append('head|%s|%s' % (name, value))
    assert head[0] == ('id', 'quillstack data package version 1.0')
    body = zlib.decompress(lines[2]) if dict(head)['format'] != 'txt' else lines[2]
    rows = [decode(l) for l in body.split(b'\r\n')]
    assert rows[-1] == '' and rows[-2] == '</package>'
    i = 0
    assert rows[i] == '<structure>'
    i += 1
    kinds = {}
    while rows[i] != '</structure>':
        s = dict(list_option(rows[i]))
        assert s['uniqueIDs'].endswith(',') or s['fieldCount'] == '0'
        assert len(s['fieldNames'].split(',')) - 1 == int(s['fieldCount'])
        kinds[s['reportName'].upper()] = s['reportType']
        out.append('structure|%s|%s|%s' % (s['reportName'], s['reportType'], s['fieldCount']))
        i += 1
    i += 1
    assert rows[i] == '<data>'
    i += 1
    while rows[i] != '</data>':
        unit = list_option(rows[i])
        uid = dict(unit)['userid']
        out.append('unit|%s|%s' % (uid, ';'.join('%s=%s' % p for p in unit)))
        i += 1
        while rows[i] != 'end of ' + uid:
            assert rows[i].startswith('reportName='), rows[i]
            name = rows[i][len('reportName='):]
            i += 1
            fixed = kinds[name.upper()] in ('xxb', 'basic')
            row = 0
            while True:
                if fixed and (rows[i].startswith('reportName=') or rows[i] == 'end of ' + uid):
                    break
                if not fixed and rows[i] == 'end of ' + name:
                    i += 1
                    break
                fields = split_csv(rows[i])
                if fixed:
                    values = fields[:-1]
                else:
                    values = fields[:-3]
                    out.append('row|%s|%s|%d|%s|%s|%s' % (uid, name, row, fields[-3], fields[-2], fields[-1]))
                for k, v in enumerate(values):
                    out.append('value|%s|%s|%d|%d|%r' % (uid, name, row, k, unescape(v, False)))
                row += 1
                i += 1
        i += 1
    i += 1
    if rows[i] == '<datalog>':
        assert rows[i + 1] == '<field>'
        count = len(split_csv(rows[i + 2])) - 1
        assert rows[i + 3] == '</field>' and rows[i + 4] == '<value>'
        i += 5
        records = 0
        while rows[i] != '</value>':
            records += 1
            i += 1
        out.append('datalog|%d|%d' % (count, records))
        i += 2
    assert rows[i] == '</package>'


def read_text(data, out, lists):
    blocks = decode(data).split('\r\n')
    i = 0
    while i < len(blocks) - 1:
        if blocks[i] == '':
            out.append('gap')
            i += 1
            continue
        head = []
        while blocks[i] != '':
            head.append(blocks[i])
            i += 1
        names = [h.split('=', 1)[0] for h in head]
        assert names == ['ID', 'NAME', 'BBQ', 'UPID', 'Btype'], names
        uid = head[0][3:]
        out.append('unit|%s|%s' % (uid, ';'.join(head)))
        i += 1
        rows = {}
        while blocks[i] != '':
            name, rest = blocks[i].split(':', 1)
            fields = split_csv(rest)
            row = rows.get(name, 0)
            rows[name] = row + 1
            if name not in lists:
                values = fields[:-1]
                assert fields[-1] == '', 'a value line ends with a comma'
            else:
                values = fields[:-3]
                out.append('row|%s|%s|%d|%s|%s|%s' % (uid, name, row, fields[-3], fields[-2], fields[-1]))
            for k, v in enumerate(values):
                out.append('value|%s|%s|%d|%d|%r' % (uid, name, row, k, unescape(v, False)))
            i += 1
        i += 1


def main():
    data = open(sys.argv[1], 'rb').read()
    out = []
    if data.startswith(b'<head>'):
        read_v3(data, out)
    elif data.lstrip(b'\r\n').startswith(b'<package>'):
        read_v1(data, out)
    else:
        read_text(data, out, sys.argv[2:])
    sys.stdout.write('\n'.join(out) + '\n')


main()
