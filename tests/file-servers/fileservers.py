"""The fixture of the file-server tests: a workspace, a stop block and a real server on a free loopback port.

Everything a test makes is its own: a temp folder, a block named with this process's id and a counter,
ports the kernel handed out free, and only the processes it started are looked at. So two checkouts can
run the suite on one machine at once.
"""

import hashlib
import itertools
import os
import shutil
import signal
import socket
import stat
import struct
import subprocess
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_PROGRAMS = os.path.normpath(os.path.join(HERE, "..", "..", "tools", "file-servers"))
BIN = os.environ.get("EDC_BIN_DIR") or SOURCE_PROGRAMS
FTP, TFTP = "ftpSrv.exe", "tftpSrv.exe"
STOP_BOUND = 5.0  # seconds; the servers promise one, a loaded machine may take longer
NOBODY = 65534

WORKSPACE = {
    "EDCScript/Vexor/vexor/vexor.tcl": b"package provide vexor 1.0\nproc vexor::connect {} {}\n",
    "EDCScript/Vexor/vexor/pkgIndex.tcl": b"package ifneeded vexor 1.0 [list source vexor.tcl]\n",
    "Quorvel/test_cases/CommandAliasConfig.xml": b"<aliases/>\n",
    "Quorvel/session_profiles/x.vxsp": b"<profile/>\n",
    "edcconfig.ini": b"[EDC]\ndcApplication=vexor\nTclLibrary=EDCScript/Vexor\n",
    "configs/startup.cfg": b"hostname dut-1\ninterface eth0\n",
}

_blocks = itertools.count()


def program(name):
    return os.path.join(BIN, name)


def make_workspace(folder):
    for rel, data in WORKSPACE.items():
        path = os.path.join(folder, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    return folder


def snapshot(top):
    """Every entry below top: kind, content or link target, mode and time, to compare byte for byte."""
    seen = {}
    for folder, dirs, files in os.walk(top):
        for name in dirs + files:
            path = os.path.join(folder, name)
            st = os.lstat(path)
            rel = os.path.relpath(path, top)
            if stat.S_ISLNK(st.st_mode):
                seen[rel] = ("link", os.readlink(path))
            elif stat.S_ISDIR(st.st_mode):
                seen[rel] = ("folder", st.st_mode)
            else:
                with open(path, "rb") as f:
                    seen[rel] = ("file", f.read(), st.st_mode, st.st_mtime_ns)
    return seen


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            h.update(chunk)
    return h.hexdigest()


def free_port(kind):
    s = socket.socket(socket.AF_INET, kind)
    try:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]
    finally:
        s.close()


def wait_until(condition, bound=STOP_BOUND, step=0.02):
    end = time.monotonic() + bound
    while True:
        value = condition()
        if value or time.monotonic() >= end:
            return value
        time.sleep(step)


def proc_address(host, port):
    """host:port as /proc/net writes it."""
    return "%08X:%04X" % (struct.unpack("=I", socket.inet_aton(host))[0], port)


def sockets_of(pid):
    """(protocol, host:port in /proc/net form, tcp state) of the sockets process pid holds."""
    try:
        inodes = set()
        for fd in os.listdir(f"/proc/{pid}/fd"):
            try:
                target = os.readlink(f"/proc/{pid}/fd/{fd}")
            except OSError:
                continue
            if target.startswith("socket:["):
                inodes.add(target[8:-1])
    except OSError:
        return set()
    found = set()
    for protocol in ("udp", "tcp"):
        with open(f"/proc/net/{protocol}") as f:
            for line in f.readlines()[1:]:
                fields = line.split()
                if fields[9] in inodes:
                    found.add((protocol, fields[1], fields[3]))
    return found


def listens(pid, protocol, host, port):
    want = proc_address(host, port)
    return any(p == protocol and a == want and (p == "udp" or state == "0A")
               for p, a, state in sockets_of(pid))


def unique_name():
    """A name in /dev/shm no other test run uses: this process's id and a counter."""
    return f"edc-fs-test-{os.getpid()}-{next(_blocks)}"


class Block:
    """A stop block of the test's own, as the plug-in makes one: exclusive, owner-only, holding -1."""

    def __init__(self, value=-1, mode=0o600, size=4):
        self.name = unique_name()
        self.path = "/dev/shm/" + self.name
        fd = os.open(self.path, os.O_CREAT | os.O_EXCL | os.O_RDWR, 0o600)
        try:
            os.write(fd, struct.pack("=i", value)[:size])
            os.fchmod(fd, mode)
        finally:
            os.close(fd)

    def set(self, value):
        with open(self.path, "r+b") as f:
            f.write(struct.pack("=i", value))

    def remove(self):
        try:
            os.unlink(self.path)
        except FileNotFoundError:
            pass


def clean_environment(**extra):
    env = {k: v for k, v in os.environ.items() if not k.startswith("EDC_")}
    env["PYTHONDONTWRITEBYTECODE"] = "1"
    env.update({k: v for k, v in extra.items() if v is not None})
    return env


class Server:
    """One running server program, its stderr kept in a file of the test's."""

    def __init__(self, name, argv, env, log_path, port, block, pass_fds=()):
        self.name, self.argv, self.env, self.port, self.block = name, argv, env, port, block
        self.log_path = log_path
        self.log = open(log_path, "ab")
        self.process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=self.log, pass_fds=pass_fds)

    @property
    def protocol(self):
        return "udp" if self.name == TFTP else "tcp"

    def lines(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace").splitlines()

    def ready(self, host="127.0.0.1"):
        """Waits until the server listens; False when it ended first."""
        return bool(wait_until(lambda: self.process.poll() is not None
                               or listens(self.process.pid, self.protocol, host, self.port))
                    and self.process.poll() is None)

    def ended(self, bound=STOP_BOUND):
        try:
            self.process.wait(timeout=bound)
            return True
        except subprocess.TimeoutExpired:
            return False

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


class ServerTestCase(unittest.TestCase):
    """Each test: a temp folder with the workspace W in it, and helpers to run the servers on W."""

    workspace_name = "W"

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix=f"edc-fs-test-{os.getpid()}-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        self.work = make_workspace(os.path.join(self.tmp, self.workspace_name))
        self._logs = itertools.count()

    def block(self, **kwargs):
        block = Block(**kwargs)
        self.addCleanup(block.remove)
        return block

    def start(self, name, folder=None, verbose=True, env=None, block=None, prefix=(), pass_fds=()):
        """Starts a server on a free port and waits until it listens. A port taken between the choice and
        the server's bind is chosen again."""
        folder = self.work if folder is None else folder
        block = block or self.block()
        variable = "EDC_TFTP_LISTEN" if name == TFTP else "EDC_FTP_LISTEN"
        kind = socket.SOCK_DGRAM if name == TFTP else socket.SOCK_STREAM
        argv = list(prefix) + [program(name)]
        if name == TFTP:
            argv += (["-v"] if verbose else []) + [folder + "/"]
        else:
            argv += [folder]
        for _ in range(5):
            port = free_port(kind)
            environment = clean_environment(EDC_STOP_BLOCK=block.name, **{variable: f"127.0.0.1:{port}"})
            environment.update(env or {})
            log = os.path.join(self.tmp, f"{name}-{next(self._logs)}.log")
            server = Server(name, argv, environment, log, port, block, pass_fds)
            self.addCleanup(server.kill)
            if server.ready():
                return server
            server.ended()
            if not any("Address already in use" in line for line in server.lines()):
                self.fail(f"{name} did not start: {server.lines()}")
        self.fail(f"{name} found no free port")

    def stop(self, server):
        """Stops the server through its block, as the plug-in does, and checks what it wrote."""
        server.block.set(0)
        self.assertTrue(server.ended(), f"{server.name} still runs after its block holds 0")
        self.assertEqual(server.process.returncode, 0, server.lines())
        self.check_lines(server)
        return server.lines()

    def check_lines(self, server):
        """Every stderr line carries the program's name; none tells of an error of the server's own."""
        for line in server.lines():
            self.assertTrue(line.startswith(server.name + ": "), line)
            self.assertNotIn("unexpected error", line)

    def run_program(self, name, args, env, bound=10):
        """Runs a server expected to refuse to start: (exit status, stderr lines)."""
        done = subprocess.run([program(name)] + list(args), env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=bound)
        return done.returncode, done.stderr.decode("utf-8", "replace").splitlines()

    def refusals(self, server):
        return [line for line in server.lines() if line.startswith(server.name + ": refused ")]


def curl(*args, bound=120):
    return subprocess.run(["/usr/bin/curl", "-s", "-S", *args], stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=bound)


def url(server, rel):
    scheme = "tftp" if server.name == TFTP else "ftp"
    return f"{scheme}://127.0.0.1:{server.port}/{rel}"


# --- raw TFTP

RRQ, WRQ, DATA, ACK, ERROR, OACK = 1, 2, 3, 4, 5, 6


def request(opcode, name, mode="octet", **options):
    raw = name.encode() if isinstance(name, str) else name
    packet = struct.pack("!H", opcode) + raw + b"\0" + mode.encode() + b"\0"
    for key, value in options.items():
        packet += key.encode() + b"\0" + str(value).encode() + b"\0"
    return packet


def data(block, payload):
    return struct.pack("!HH", DATA, block & 0xFFFF) + payload


def ack(block):
    return struct.pack("!HH", ACK, block & 0xFFFF)


def parse(packet):
    opcode = struct.unpack("!H", packet[:2])[0]
    if opcode in (DATA, ACK):
        return (opcode, struct.unpack("!H", packet[2:4])[0], packet[4:])
    if opcode == ERROR:
        return (opcode, struct.unpack("!H", packet[2:4])[0], packet[4:].rstrip(b"\0").decode())
    if opcode == OACK:
        fields = packet[2:].split(b"\0")[:-1]
        return (opcode, {fields[i].decode(): fields[i + 1].decode() for i in range(0, len(fields), 2)})
    return (opcode, packet[2:])


class Client:
    """A TFTP client socket on loopback that sends exactly what a test tells it to."""

    def __init__(self, server, timeout=3.0):
        self.server_address = ("127.0.0.1", server.port)
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.settimeout(timeout)
        self.peer = None

    def close(self):
        self.sock.close()

    def ask(self, packet):
        """Sends a request to the server's port; its answer starts a new transfer."""
        self.peer = None
        self.sock.sendto(packet, self.server_address)

    def send(self, packet, to=None):
        self.sock.sendto(packet, to or self.peer or self.server_address)

    def receive(self):
        """The next packet, parsed; the first answer fixes the transfer's TID."""
        packet, addr = self.sock.recvfrom(70000)
        if self.peer is None and addr != self.server_address:
            self.peer = addr
        return parse(packet), addr

    def quiet_for(self, seconds):
        """True when nothing arrives for that long."""
        self.sock.settimeout(seconds)
        try:
            self.sock.recvfrom(70000)
            return False
        except socket.timeout:
            return True
        finally:
            self.sock.settimeout(3.0)

    def read(self, name, mode="octet", **options):
        """Reads a whole file; (options acknowledged or None, bytes)."""
        self.ask(request(RRQ, name, mode, **options))
        got, _ = self.receive()
        acknowledged = None
        size = int(options.get("blksize", 512))
        if got[0] == OACK:
            acknowledged = got[1]
            size = int(acknowledged.get("blksize", 512))
            self.send(ack(0))
            got, _ = self.receive()
        received = b""
        while True:
            assert got[0] == DATA, got
            received += got[2]
            self.send(ack(got[1]))
            if len(got[2]) < size:
                return acknowledged, received
            got, _ = self.receive()

    def write(self, name, payload, mode="octet", **options):
        """Writes payload in blocks; the options acknowledged or None."""
        self.ask(request(WRQ, name, mode, **options))
        got, _ = self.receive()
        size = 512
        acknowledged = None
        if got[0] == OACK:
            acknowledged = got[1]
            size = int(acknowledged.get("blksize", 512))
        else:
            assert got[:2] == (ACK, 0), got
        block = 1
        for start in range(0, len(payload) + 1, size):
            self.send(data(block, payload[start:start + size]))
            got, _ = self.receive()
            assert got[:2] == (ACK, block & 0xFFFF), got
            block += 1
        return acknowledged


def terminate(pid):
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def gone(pid):
    """The process has ended (a zombie has ended too)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True
