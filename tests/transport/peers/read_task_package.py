#!/usr/bin/env python3
"""Reads a task package or a server task package on its own, for the tests. Prints the archive kind, the
info text, one line per entry ("D name" for a folder, "F size md5 name" for a file), then a line
"--comment--" and the archive comment; with --extract NAME OUT also writes that entry's bytes to OUT.

usage: read_task_package.py FILE [--extract NAME OUT]
"""
import hashlib
import struct
import sys
import zlib

ZIPFILE_MAGIC = b"zipfile{ID:#%$^&@(!*}\0"
GUID_MAGIC = b"{EB71174D-FD89-468E-B932-42A8286CC745}"


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def cstr(self):
        end = self.data.index(b"\0", self.pos)
        text = self.data[self.pos:end].decode("gbk")
        self.pos = end + 1
        return text

    def take(self, n):
        if self.pos + n > len(self.data):
            raise ValueError("entry cut short")
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk


def options(text):
    """The ';'-separated name=value pairs of a GUID archive item (values not quoted in these tests)."""
    result = {}
    for pair in text.split(";"):
        if "=" in pair:
            name, value = pair.split("=", 1)
            result[name] = value.strip('"')
    return result


def read(path):
    raw = open(path, "rb").read()
    if raw.startswith(ZIPFILE_MAGIC):
        kind, body = "zipfile", raw[len(ZIPFILE_MAGIC):]
    elif raw.startswith(GUID_MAGIC):
        kind, body = "guid", raw[len(GUID_MAGIC):]
    else:
        raise ValueError("not an archive")
    inflater = zlib.decompressobj()
    r = Reader(inflater.decompress(body))
    if not inflater.eof:
        raise ValueError("compressed data cut short")
    comment, info = r.cstr(), r.cstr()
    entries = []
    while r.pos < len(r.data):
        if kind == "zipfile":
            name = r.cstr()
            if not name:
                break
            size, again = struct.unpack("<ii", r.take(8))
            if size != again:
                raise ValueError("sizes disagree")
            entries.append((name, False, r.take(size)))
        else:
            item = options(r.cstr())
            is_dir = item.get("dir") == "true"
            size = int(item.get("sz", "0"))
            entries.append((item["fn"], is_dir, b"" if is_dir else r.take(size)))
    return kind, comment, info, entries


def main():
    kind, comment, info, entries = read(sys.argv[1])
    if len(sys.argv) == 5 and sys.argv[2] == "--extract":
        for name, _, data in entries:
            if name == sys.argv[3]:
                open(sys.argv[4], "wb").write(data)
    lines = ["kind=" + kind, "info=" + info]
    for name, is_dir, data in entries:
        lines.append("D " + name if is_dir else "F %d %s %s" % (len(data), hashlib.md5(data).hexdigest(), name))
    lines += ["--comment--", comment]
    sys.stdout.buffer.write("\n".join(lines).encode("utf-8"))


if __name__ == "__main__":
    main()
