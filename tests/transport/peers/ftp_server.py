#!/usr/bin/env python3
"""The FTP peer of the transport tests: pyftpdlib on a free loopback port, with three accounts.

- "chroot": home is the root folder, which the server shows as "/";
- "boxed": the server shows real paths and refuses to leave the root folder (CDUP there answers 550),
  like a server that starts an account in its own folder;
- "slash": home is "/" of this machine, read only.

Every account has the password given. With --cert and --key the server offers AUTH TLS (explicit).
The chosen port is written to --port-file when the server listens.
"""
import argparse
import os

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer

from peer_watch import exit_with_parent


class BoxedFS(AbstractedFS):
    """Real paths on the wire, confined to the account's folder."""

    def __init__(self, root, cmd_channel):
        self.box = os.path.realpath(root)
        super().__init__("/", cmd_channel)
        self._cwd = self.box

    def validpath(self, path):
        real = os.path.realpath(path)
        return real == self.box or real.startswith(self.box + os.sep)


def main():
    exit_with_parent()
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user("chroot", args.password, args.root, perm="elradfmwMT")
    authorizer.add_user("boxed", args.password, args.root, perm="elradfmwMT")
    authorizer.add_user("slash", args.password, "/", perm="elr")

    base = TLS_FTPHandler if args.cert else FTPHandler

    class TlsDataHandler(TLS_DTPHandler):
        """A client may secure the data connection before it sends the transfer command (libcurl
        does); the stock handler takes such a connection for a dead one and closes it."""

        def readable(self):
            if self._ssl_requested and not self._initialized and not self.receive:
                return self._ssl_want_read or self._ssl_accepting
            return super().readable()

    class Handler(base):
        def handle_auth_success(self, home, password, msg_login):
            super().handle_auth_success(home, password, msg_login)
            if self.username == "boxed":
                self.fs = BoxedFS(home, self)

    Handler.authorizer = authorizer
    Handler.banner = "quillstack test peer ready."
    if args.cert:
        Handler.certfile = args.cert
        Handler.keyfile = args.key
        Handler.tls_control_required = False
        Handler.tls_data_required = False
        Handler.dtp_handler = TlsDataHandler

    server = FTPServer(("127.0.0.1", 0), Handler)
    port = server.address[1]
    tmp = args.port_file + ".tmp"
    with open(tmp, "w") as out:
        out.write(str(port))
    os.rename(tmp, args.port_file)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
