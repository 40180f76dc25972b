"""The parts the two file servers share: the shared stop block, listen settings, checks and the serve loop.

The plug-in creates a 4-byte POSIX shared memory block per server ("/" + its name) holding one 32-bit
signed integer in host byte order: -1 keep serving, 0 stop. A server serves while the block holds -1 and
ends within a second once it holds 0, or once the process that started it is gone.
"""

import mmap
import os
import signal
import socket
import struct
import sys
import time

POLL_SECONDS = 0.2


def _close_inherited():
    """The starting process's sockets and files are not the server's to keep open. Only the open ones are
    visited: the descriptor limit may be in the millions."""
    try:
        fds = [int(name) for name in os.listdir("/proc/self/fd")]
    except OSError:
        fds = range(3, 1024)
    for fd in fds:
        if fd > 2:
            try:
                os.close(fd)
            except OSError:
                pass


_close_inherited()


class StartError(Exception):
    """A reason the server cannot start; printed as one line, then the program exits non-zero."""


def fail(program, text, code=2):
    print(f"{program}: {text}", file=sys.stderr, flush=True)
    sys.exit(code)


class StopBlock:
    def __init__(self, name):
        path = "/dev/shm/" + name
        try:
            fd = os.open(path, os.O_RDWR)
        except OSError as e:
            raise StartError(f"cannot open the shared stop block {path}: {e.strerror}") from None
        try:
            if os.fstat(fd).st_size < 4:
                raise StartError(f"the shared stop block {path} is smaller than 4 bytes")
            self._map = mmap.mmap(fd, 4, mmap.MAP_SHARED, mmap.PROT_READ)
        finally:
            os.close(fd)

    def value(self):
        return struct.unpack("=i", self._map[0:4])[0]


def listen_address(program, variable, default_port):
    """host:port from the environment variable, else every IPv4 address on the standard port."""
    text = os.environ.get(variable, "").strip()
    if not text:
        return "0.0.0.0", default_port
    host, sep, port = text.rpartition(":")
    if not sep or not host or not port.isdigit() or not 0 < int(port) < 65536:
        fail(program, f"{variable}={text!r} is not host:port")
    return host, int(port)


def check_folder(program, folder):
    if not os.path.isdir(folder):
        fail(program, f"the folder {folder!r} does not exist")


def check_port_free(program, host, port, kind):
    """Fails with a clear message when the address is taken; the real server binds it right after."""
    s = socket.socket(socket.AF_INET, kind)
    try:
        if kind == socket.SOCK_STREAM:
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.bind((host, port))
    except OSError as e:
        fail(program, f"cannot listen on {host}:{port}: {e.strerror}")
    finally:
        s.close()


def open_block(program, name):
    try:
        return StopBlock(name)
    except StartError as e:
        fail(program, str(e))


def serve_until_stopped(block, serve_a_while=None):
    """Returns once the block holds 0, the starting process is gone, SIGTERM or SIGINT came, or
    serve_a_while() returns False. serve_a_while serves for about POLL_SECONDS; without it the loop sleeps."""
    signalled = []
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda number, frame: signalled.append(number))
    parent = os.getppid()
    while block.value() == -1 and os.getppid() == parent and not signalled:
        if serve_a_while is None:
            time.sleep(POLL_SECONDS)
        elif not serve_a_while():
            return
