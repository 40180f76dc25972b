"""The parts the two file servers share: their stderr lines, the shared stop block, listen settings, checks
and the serve loop.

The plug-in creates a 4-byte POSIX shared memory block per server and names it in EDC_STOP_BLOCK. It holds
one 32-bit signed integer in host byte order: -1 keep serving, 0 stop. A server serves while the block holds
-1 and ends within a second once it holds 0, once the process that started it is gone, or on SIGTERM,
SIGINT or SIGHUP.

The starter reads stderr and puts every line into the host's log, so every line written here starts with
the program's name, holds no control characters (names come from clients) and is one line.
"""

import errno
import ipaddress
import mmap
import os
import signal
import socket
import stat
import struct
import sys
import time
import warnings

POLL_SECONDS = 0.2
REFUSALS_REPORTED = 100


def _close_inherited():
    """The starting process's sockets and files are not the server's to keep open. Only the open ones are
    visited: the descriptor limit may be in the millions. stderr stays: the starter may read it."""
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

# Taken at the start: a stop asked for, or a parent gone, while the server still starts up ends it as
# cleanly as later.
_parent = os.getppid()
_signalled = []
for _sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    signal.signal(_sig, lambda number, frame: _signalled.append(number))

program = os.path.basename(sys.argv[0]) if sys.argv and sys.argv[0] else "edc-file-server"


def clean(text):
    """text with everything that is not printable (line breaks, escapes, undecodable bytes) written as an
    escape, so that a client's name cannot start a line of its own in the host's log."""
    out = []
    for ch in text:
        if ch == " " or ch.isprintable():
            out.append(ch)
        elif 0xDC80 <= ord(ch) <= 0xDCFF:  # a byte that was not UTF-8, kept by surrogateescape
            out.append(f"\\x{ord(ch) - 0xDC00:02x}")
        elif ord(ch) < 0x100:
            out.append(f"\\x{ord(ch):02x}")
        else:
            out.append(f"\\u{ord(ch):04x}" if ord(ch) < 0x10000 else f"\\U{ord(ch):08x}")
    return "".join(out)


def say(text):
    """Writes one line "PROGRAM: text" to stderr. A starter that stopped reading must not end the server:
    it notices the starter's end through the parent check."""
    data = f"{program}: {clean(text)}\n".encode("utf-8", "backslashreplace")
    try:
        while data:
            data = data[os.write(2, data):]
    except OSError:
        pass


def reason_of(error):
    """A short, never empty reason for an OSError or another exception."""
    if isinstance(error, OSError) and error.strerror:
        return error.strerror
    return str(error) or type(error).__name__


def summary_of(exc_type, exc, tb):
    """One line for an unexpected exception: what it was and where it was raised."""
    where = ""
    while tb is not None:
        where = f" (at {os.path.basename(tb.tb_frame.f_code.co_filename)}:{tb.tb_lineno})"
        tb = tb.tb_next
    text = str(exc)
    return f"unexpected error: {exc_type.__name__}{': ' + text if text else ''}{where}"


def _excepthook(exc_type, exc, tb):
    say(summary_of(exc_type, exc, tb))


sys.excepthook = _excepthook


def _warning(message, category, filename, lineno, file=None, line=None):
    say(f"{category.__name__}: {message}")


warnings.showwarning = _warning


class Refusals:
    """Reports refused requests, at most REFUSALS_REPORTED of them: a client must not be able to flood the
    host's log."""

    def __init__(self):
        self._count = 0

    def report(self, op, relpath, peer, reason):
        self._count += 1
        if self._count <= REFUSALS_REPORTED:
            say(f"refused {op} of {relpath} from {peer[0]}:{peer[1]}: {reason}")
        elif self._count == REFUSALS_REPORTED + 1:
            say("further refusals are not reported")


refusals = Refusals()


def fail(text, code=2):
    say(text)
    sys.exit(code)


class StopBlock:
    """The block the starter names; only its owner may be able to change it, or anyone could stop the
    server or keep it serving."""

    def __init__(self, name):
        path = "/dev/shm/" + name
        flags = os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_NOCTTY | os.O_CLOEXEC
        try:
            fd = os.open(path, flags)
        except OSError as e:
            why = "it is a symbolic link" if e.errno == errno.ELOOP else reason_of(e)
            raise StartError(f"cannot use the stop block {path}: {why}") from None
        try:
            st = os.fstat(fd)
            why = None
            if not stat.S_ISREG(st.st_mode):
                why = "it is not a regular file"
            elif st.st_uid != os.geteuid():
                why = f"it is owned by uid {st.st_uid}, not by this server's uid {os.geteuid()}"
            elif st.st_mode & 0o022:
                why = f"it is writable by group or others (mode {stat.S_IMODE(st.st_mode):04o})"
            elif st.st_size < 4:
                why = f"it holds {st.st_size} bytes, not the 4 of a stop value"
            if why:
                raise StartError(f"cannot use the stop block {path}: {why}")
            self._map = mmap.mmap(fd, 4, mmap.MAP_SHARED, mmap.PROT_READ)
        finally:
            os.close(fd)

    def value(self):
        return struct.unpack("=i", self._map[0:4])[0]


class StartError(Exception):
    """A reason the server cannot start; printed as one line, then the program exits non-zero."""


def open_block():
    name = os.environ.get("EDC_STOP_BLOCK", "")
    if not name:
        fail("EDC_STOP_BLOCK is not set: the server watches the stop block its starter names")
    if "/" in name or name in (".", ".."):
        fail(f"EDC_STOP_BLOCK={name!r} is not the plain name of a block in /dev/shm")
    try:
        return StopBlock(name)
    except StartError as e:
        fail(str(e))


def _ipv4(text):
    try:
        return str(ipaddress.IPv4Address(text))
    except ValueError:
        return None


def listen_address(variable, default_port):
    """host:port from the variable when set; else the address the plug-in gives the device, on the standard
    port. Never every address unless asked for: the servers give anonymous access."""
    text = os.environ.get(variable, "").strip()
    if text:
        host, sep, port = text.rpartition(":")
        host = _ipv4(host)
        if not sep or host is None or not port.isdigit() or not 0 < int(port) < 65536:
            fail(f"{variable}={text!r} is not host:port")
        return host, int(port)
    chosen = os.environ.get("EDC_FILE_SERVER_ADDRESS", "").strip()
    if not chosen or chosen == "0.0.0.0":
        fail(f"no address to listen on: set {variable}=HOST:PORT")
    host = _ipv4(chosen)
    if host is None:
        fail(f"EDC_FILE_SERVER_ADDRESS={chosen!r} is not an IPv4 address")
    return host, default_port


def cannot_listen(host, port, error, variable):
    why = reason_of(error)
    if error.errno == errno.EACCES and port < 1024:
        why += (" (ports below 1024 need root or the CAP_NET_BIND_SERVICE capability; "
                f"or choose a port with {variable})")
    fail(f"cannot listen on {host}:{port}: {why}")


def check_folder(folder):
    if not os.path.isdir(folder):
        fail(f"the folder '{folder}' does not exist")


def serve_until_stopped(block, serve_a_while=None):
    """Returns once the block holds 0, the starting process is gone, SIGTERM, SIGINT or SIGHUP came, or
    serve_a_while() returns False. serve_a_while serves for at most POLL_SECONDS; without it the loop
    sleeps."""
    while block.value() == -1 and os.getppid() == _parent and not _signalled:
        if serve_a_while is None:
            time.sleep(POLL_SECONDS)
        elif not serve_a_while():
            return


def udp_socket(host, port):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        s.bind((host, port))
    except OSError:
        s.close()
        raise
    s.setblocking(False)
    return s


def tcp_listener(host, port):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        # A restart must not wait for the last run's connections to time out.
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.bind((host, port))
    except OSError:
        s.close()
        raise
    return s
