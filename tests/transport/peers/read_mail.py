#!/usr/bin/env python3
"""An independent reader of the mails the tests send: prints what Python's email package reads from each
message of a Maildir, one "key<TAB>value" line per field, a blank line after each message."""
import hashlib
import mailbox
import sys
from email import policy

box = mailbox.Maildir(sys.argv[1], create=False)
for key in sorted(box.keys()):
    with box.get_file(key) as f:
        raw = f.read()
    from email import message_from_bytes
    msg = message_from_bytes(raw, policy=policy.default)
    print("subject\t" + str(msg["subject"]))
    print("from\t" + str(msg["from"]))
    print("to\t" + str(msg["to"]))
    print("bcc\t" + str(msg["bcc"]))
    for part in msg.walk():
        if part.is_multipart():
            continue
        name = part.get_filename()
        if name:
            data = part.get_payload(decode=True)
            print("attachment\t%s\t%d\t%s" % (name, len(data), hashlib.md5(data).hexdigest()))
        else:
            print("charset\t" + str(part.get_content_charset()))
            print("body\t" + part.get_content().replace("\r\n", "\\n").replace("\n", "\\n"))
    print()
