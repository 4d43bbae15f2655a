#!/usr/bin/env python3
"""A serial line to a network printer: a pseudo-terminal whose bytes pass unchanged to and
from HOST:PORT (a simulated printer). Prints the terminal's name, then relays until the
connection ends or it is stopped.

    pty_bridge.py HOST PORT
"""
import os
import select
import socket
import sys
import tty


def main():
    host, port = sys.argv[1], int(sys.argv[2])
    master, slave = os.openpty()
    # Raw, so that 0x00, XON/XOFF and line ends pass as they are. The bridge keeps the slave
    # open: a master whose slave has no opener reads EIO.
    tty.setraw(slave)
    printer = socket.create_connection((host, port), timeout=5)
    printer.settimeout(None)
    print(os.ttyname(slave), flush=True)
    while True:
        ready, _, _ = select.select([master, printer], [], [])
        if master in ready:
            try:
                data = os.read(master, 65536)
            except OSError:
                data = b""
            if data:
                printer.sendall(data)
        if printer in ready:
            data = printer.recv(65536)
            if not data:
                return
            os.write(master, data)


if __name__ == "__main__":
    main()
