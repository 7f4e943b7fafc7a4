#!/usr/bin/env python3
"""The SMTP peer of the mail tests: aiosmtpd on a loopback port, delivering every message into a Maildir
per recipient (<maildir>/<address>/), the way a mail server hands mail to its mailboxes.

With --user and --password it takes AUTH LOGIN (and PLAIN) for that account only; with --cert and --key it
offers STARTTLS, and authentication is then taken only over TLS. The port is written to --port-file once
the server listens.
"""
import argparse
import mailbox
import os
import signal
import ssl

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

from peer_watch import exit_with_parent


class PerRecipientMaildir:
    def __init__(self, root):
        self.root = root

    async def handle_DATA(self, server, session, envelope):
        for rcpt in envelope.rcpt_tos:
            folder = os.path.join(self.root, rcpt.lower())
            box = mailbox.Maildir(folder, create=True)
            box.add(envelope.original_content or envelope.content)
        with open(os.path.join(self.root, "transactions.log"), "a") as log:
            log.write(envelope.mail_from + "\t" + ",".join(envelope.rcpt_tos) + "\n")
        return "250 Message accepted for delivery"


def main():
    exit_with_parent()
    parser = argparse.ArgumentParser()
    parser.add_argument("--maildir", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()

    def authenticator(server, session, envelope, mechanism, auth_data):
        if isinstance(auth_data, LoginPassword) and args.user is not None:
            if auth_data.login.decode() == args.user and auth_data.password.decode() == args.password:
                return AuthResult(success=True)
        return AuthResult(success=False, handled=False)

    options = {}
    if args.user is not None:
        options["authenticator"] = authenticator
        options["auth_required"] = True
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
        options["tls_context"] = context
        options["auth_require_tls"] = True
    else:
        options["auth_require_tls"] = False
    controller = Controller(PerRecipientMaildir(args.maildir), hostname="127.0.0.1", port=args.port, **options)
    controller.start()
    tmp = args.port_file + ".tmp"
    with open(tmp, "w") as out:
        out.write(str(args.port))
    os.rename(tmp, args.port_file)
    signal.sigwait({signal.SIGTERM, signal.SIGINT})
    controller.stop()


if __name__ == "__main__":
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM, signal.SIGINT})
    main()
