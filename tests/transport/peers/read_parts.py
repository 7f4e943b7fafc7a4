#!/usr/bin/env python3
"""An independent reader of the parts of a MIME entity, by Python's email package: a form body kept by the
report server's stand-in ("form FILE") or each message of a Maildir ("mail FOLDER").

Prints, for each part that is not itself multipart, a line "part", then one "header<TAB>name<TAB>value" line
per header the parser found, then "name<TAB>..." and "filename<TAB>..." (the Content-Disposition parameters
as the parser decodes them; a form's names are GBK) and "size<TAB>n". Defects the parser noted are printed
as "defect<TAB>class". Control characters are shown as \\xNN so that every printed item stays on its line.
"""
import mailbox
import sys
from email import message_from_bytes, message_from_string, policy


def show(text):
    return "".join("\\x%02x" % ord(c) if ord(c) < 32 or ord(c) == 127 else c for c in str(text))


def from_gbk(text):
    if text is None:
        return None
    try:
        return text.encode("latin-1").decode("gbk")
    except UnicodeError:
        return text


def print_parts(raw, form):
    # A form's GBK header bytes are read one character a byte and turned into text name by name; the mail is
    # read as mail readers do.
    if form:
        msg = message_from_string(raw.decode("latin-1"), policy=policy.compat32)
    else:
        msg = message_from_bytes(raw, policy=policy.default)
    for defect in msg.defects:
        print("defect\t" + type(defect).__name__)
    for part in msg.walk():
        if part.is_multipart():
            continue
        print("part")
        for defect in part.defects:
            print("defect\t" + type(defect).__name__)
        for key, value in part.items():
            print("header\t%s\t%s" % (show(key), show(from_gbk(value) if form else value)))
        if form:
            name = from_gbk(part.get_param("name", header="content-disposition"))
            filename = from_gbk(part.get_param("filename", header="content-disposition"))
        else:
            name = part.get_param("name", header="content-type")
            filename = part.get_filename()
        if name is not None:
            print("name\t" + show(name))
        if filename is not None:
            print("filename\t" + show(filename))
        data = part.get_payload(decode=True) or b""
        print("size\t%d" % len(data))


if sys.argv[1] == "form":
    with open(sys.argv[2], "rb") as f:
        print_parts(f.read(), True)
else:
    box = mailbox.Maildir(sys.argv[2], create=False)
    for key in sorted(box.keys()):
        with box.get_file(key) as f:
            print_parts(f.read(), False)
