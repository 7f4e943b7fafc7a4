#!/usr/bin/env python3
"""A slow link in front of a real server for the transport tests: a TCP relay on 127.0.0.1 (its port written
to --port-file once listening) that passes every connection on to --target-port. In each direction the
first bytes (--fast-down from the server, --fast-up from the client; default all) go at once, the rest at
--rate bytes a second, one byte at a time: a server that trickles a message, or one that takes it at a
trickle. The relay reads what it trickles one byte at a time from a small buffer, so the sender stalls."""
import argparse
import os
import socket
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peer_watch  # noqa: E402


def pump(source, dest, fast, rate):
    sent = 0
    try:
        while True:
            want = 65536 if fast < 0 or sent < fast else 1
            if fast >= 0 and sent < fast:
                want = min(want, fast - sent)
            data = source.recv(want)
            if not data:
                break
            if fast >= 0 and sent >= fast:
                time.sleep(1.0 / rate)
            dest.sendall(data)
            sent += len(data)
    except OSError:
        pass
    for s in (source, dest):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--target-port", type=int, required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--fast-down", type=int, default=-1)
    parser.add_argument("--fast-up", type=int, default=-1)
    parser.add_argument("--rate", type=float, default=5.0)
    args = parser.parse_args()
    peer_watch.exit_with_parent()
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    tmp = args.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.replace(tmp, args.port_file)
    while True:
        client, _ = listener.accept()
        server = socket.create_connection(("127.0.0.1", args.target_port))
        server.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        threading.Thread(target=pump, args=(server, client, args.fast_down, args.rate), daemon=True).start()
        threading.Thread(target=pump, args=(client, server, args.fast_up, args.rate), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
