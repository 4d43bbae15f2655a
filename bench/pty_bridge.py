#!/usr/bin/env python3
"""A serial line for palvex_bench's throughput runs: a pseudo-terminal whose far end is
joined to a TCP address (`palvex sim`). Prints the terminal's path, then relays both ways
until ended. A pseudo-terminal carries bytes as fast as they are written, whatever its
baud rate; with --pace the bridge holds the printer's answers to the line's speed at
115200 baud (10 bits a byte: 11520 bytes/s).

    python3 bench/pty_bridge.py HOST:PORT [--pace]
"""
import os
import pty
import select
import socket
import sys
import termios
import time
import tty

LINE_BYTES_PER_S = 115200 / 10


def main():
    host, port = sys.argv[1].rsplit(":", 1)
    pace = "--pace" in sys.argv[2:]
    sent = 0
    start = time.monotonic()
    conn = socket.create_connection((host, int(port)))
    master, slave = pty.openpty()
    tty.setraw(slave)
    attrs = termios.tcgetattr(slave)
    attrs[4] = attrs[5] = termios.B115200
    termios.tcsetattr(slave, termios.TCSANOW, attrs)
    print(os.ttyname(slave), flush=True)
    while True:
        ready, _, _ = select.select([master, conn], [], [])
        if master in ready:
            try:
                data = os.read(master, 65536)
            except OSError:
                data = b""
            if data:
                conn.sendall(data)
        if conn in ready:
            data = conn.recv(1152 if pace else 65536)
            if not data:
                return
            if pace:
                # Not before the line would have carried the bytes so far.
                if sent == 0:
                    start = time.monotonic()
                sent += len(data)
                time.sleep(max(0.0, start + sent / LINE_BYTES_PER_S - time.monotonic()))
            view = memoryview(data)
            while view:
                view = view[os.write(master, view):]


if __name__ == "__main__":
    main()
