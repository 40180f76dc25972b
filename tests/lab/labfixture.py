"""The fixture of the lab tests: labs in temp folders of the test's own, and clients that reach their devices
as a user would: OpenSSH's ssh (password through SSH_ASKPASS, host keys checked) and a small telnet client.

A test looks only at what it made: its folders, the names and addresses its labs report, the processes in
its labs' namespaces. Two checkouts may run these at once; each lab takes a subnet no other holds.
"""

import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
LAB = os.path.join(ROOT, "tools", "lab", "lab")
LIBRARY = os.path.join(ROOT, "examples", "data", "Templates", "ExternalDevice")
sys.path.insert(0, os.path.join(ROOT, "tools", "lab"))
sys.path.insert(0, os.path.join(ROOT, "tests", "file-servers"))
import fileservers  # noqa: E402
import lab_names  # noqa: E402

# (condition, bound, step): the condition's value once it is true, or at the bound
wait_until = fileservers.wait_until

BOUND = 120  # seconds for one lab command


def main():
    """Runs the test classes named on the command line; exit status 77 (a skip for CTest) without root."""
    if os.geteuid() != 0:
        print("skipped: the lab makes network namespaces, a bridge and private mounts, which need root")
        sys.exit(77)
    unittest.main(module="__main__", verbosity=2)


def lab_command(*args, bound=BOUND):
    return subprocess.run([LAB, *args], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=bound)


class Lab:
    """A lab in a folder of the test's own: up, its facts, down."""

    def __init__(self, parent, count, name="lab"):
        self.dir = os.path.join(parent, name)
        self.count = count
        self.info = None
        self.netns_inodes = set()

    def up(self):
        done = lab_command("up", "--count", str(self.count), "--dir", self.dir, "--json")
        if done.returncode != 0:
            raise AssertionError(f"lab up failed ({done.returncode}): {done.stderr}")
        self.info = json.loads(done.stdout)
        self.up_output = done.stdout + done.stderr
        self.netns_inodes = {os.stat(f"/run/netns/{d['namespace']}").st_ino for d in self.info["devices"]}
        return self

    def down(self):
        return lab_command("down", "--dir", self.dir)

    def device(self, name):
        return next(d for d in self.info["devices"] if d["name"] == name)

    def password(self, name):
        with open(self.device(name)["passwordFile"]) as f:
            return f.read()

    @property
    def slot(self):
        return slot_of(self.dir)


def slot_of(lab_dir):
    """The lab's subnet number, from the state `up` writes before it makes anything."""
    with open(os.path.join(lab_dir, ".lab-state.json")) as f:
        return json.load(f)["slot"]


def namespaces():
    out = subprocess.run(["ip", "netns", "list"], capture_output=True, text=True).stdout
    return [line.split()[0] for line in out.splitlines() if line.strip()]


def links():
    out = subprocess.run(["ip", "-j", "link", "show"], capture_output=True, text=True).stdout
    return [e["ifname"] for e in json.loads(out or "[]")]


def live_processes_in(netns_inodes, lab_dir):
    """Processes (not zombies) in one of these network namespaces or naming the lab's folder."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    continue
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                argv = f.read().replace(b"\0", b" ").decode(errors="replace")
            inode = int(re.search(r"\d+", os.readlink(f"/proc/{pid}/ns/net")).group())
        except (OSError, AttributeError):
            continue
        if inode in netns_inodes or lab_dir in argv:
            found.append(f"{pid} {argv}")
    return found


def claimant(slot):
    """The folder of the lab that holds the slot now, or None."""
    try:
        with open(f"/run/edc-lab/{slot}/dir") as f:
            return f.read()
    except OSError:
        return None


def remains(lab_dir, slot, netns_inodes=()):
    """Everything of the lab in lab_dir with that slot that is still there, as texts; empty when none.
    Once another lab has claimed the slot, its names are that lab's and are not looked at."""
    left = []
    if claimant(slot) in (None, lab_dir):
        left += [f"namespace {n}" for n in namespaces() if n.startswith(lab_names.ns_prefix(slot))]
        left += [f"link {n}" for n in links() if lab_names.is_lab_link(slot, n)]
        host = lab_names.host_address(slot)
        addresses = subprocess.run(["ip", "-4", "-o", "addr", "show"], capture_output=True, text=True).stdout
        left += [f"address {host}"] if re.search(rf"inet {re.escape(host)}/", addresses) else []
        left += [f"claim {slot}"] if os.path.exists(f"/run/edc-lab/{slot}") else []
    left += [f"process {p}" for p in live_processes_in(set(netns_inodes), lab_dir)]
    left += [f"file {lab_dir}"] if os.path.lexists(lab_dir) else []
    return left


def claims_naming(folder):
    """The subnets claimed by labs whose folders lie in folder."""
    found = []
    for entry in os.listdir("/run/edc-lab") if os.path.isdir("/run/edc-lab") else []:
        try:
            with open(f"/run/edc-lab/{entry}/dir") as f:
                if f.read().startswith(folder + "/"):
                    found.append(entry)
        except OSError:
            continue
    return found


def temp_folder():
    """A folder of the test's own that the devices' users may pass through to their homes."""
    folder = tempfile.mkdtemp(prefix=f"edc-lab-test-{os.getpid()}-")
    os.chmod(folder, 0o755)
    return folder


class TempFolderTest(unittest.TestCase):
    def setUp(self):
        self.tmp = temp_folder()
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)

    def lab(self, count, name="lab"):
        """A lab that is up, and down again at the end of the test whatever happens."""
        lab = Lab(self.tmp, count, name)
        self.addCleanup(lab.down)
        return lab.up()


# ---- clients -----------------------------------------------------------------------------------------


def ssh(lab, device, command, password_file=None, tty=False, stdin_text=None, bound=30):
    """OpenSSH's client as the device's user, with the password from a file and the lab's host keys."""
    d = lab.device(device)
    askpass = os.path.join(lab.dir, "..", "askpass")
    if not os.path.exists(askpass):
        with open(askpass, "w") as f:
            f.write('#!/bin/sh\nexec cat "$LAB_TEST_PASSWORD_FILE"\n')
        os.chmod(askpass, 0o700)
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    env.update(SSH_ASKPASS=askpass, SSH_ASKPASS_REQUIRE="force",
               LAB_TEST_PASSWORD_FILE=password_file or d["passwordFile"])
    argv = ["ssh", "-F", "/dev/null", "-o", "StrictHostKeyChecking=yes",
            "-o", f"UserKnownHostsFile={lab.info['knownHosts']}", "-o", "GlobalKnownHostsFile=/dev/null",
            "-o", "PubkeyAuthentication=no", "-o", "PreferredAuthentications=password",
            "-o", "NumberOfPasswordPrompts=1", "-o", "ConnectTimeout=10", "-o", "LogLevel=ERROR"]
    argv += (["-tt"] if tty else []) + [f"{d['user']}@{d['address']}"] + ([command] if command else [])
    stdin = None if stdin_text is not None else subprocess.DEVNULL
    return subprocess.run(argv, input=stdin_text, stdin=stdin, capture_output=True, text=True, timeout=bound,
                          env=env)


IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240


class Telnet:
    """A telnet client that refuses every option (the server's echo included, as the lab's telnetd runs
    login on a terminal that echoes) and hands back the text the device sends."""

    def __init__(self, host, port=23, bound=10.0):
        self.sock = socket.create_connection((host, port), bound)
        self.text = ""
        self._raw = b""

    def close(self):
        self.sock.close()

    def send_line(self, line):
        self.sock.sendall(line.encode() + b"\r\n")

    def read_until(self, pattern, bound=10.0):
        """The text up to the end of the first match of the regular expression, which is consumed."""
        def check(text):
            m = re.search(pattern, text)
            return (m.end(), text[:m.end()]) if m else None
        return self.wait_for(check, bound, repr(pattern))

    def wait_for(self, check, bound=10.0, what="the expected output"):
        """Reads until check(text) gives (characters consumed, value); returns the value."""
        end = time.monotonic() + bound
        while True:
            got = check(self.text)
            if got:
                self.text = self.text[got[0]:]
                return got[1]
            left = end - time.monotonic()
            if left <= 0:
                raise AssertionError(f"{what} not seen within {bound} s; last output: {self.text[-200:]!r}")
            self.sock.settimeout(left)
            try:
                data = self.sock.recv(65536)
            except socket.timeout:
                continue
            if not data:
                raise AssertionError(f"connection closed before {what}; last output: {self.text[-200:]!r}")
            self.text += self._strip(data).decode("utf-8", "replace")

    def _strip(self, data):
        data, self._raw = self._raw + data, b""
        out, i = bytearray(), 0
        while i < len(data):
            if data[i] != IAC:
                out.append(data[i])
                i += 1
                continue
            if i + 1 >= len(data) or (data[i + 1] in (DO, DONT, WILL, WONT) and i + 2 >= len(data)):
                self._raw = data[i:]
                break
            command = data[i + 1]
            if command == IAC:
                out.append(IAC)
                i += 2
            elif command in (DO, DONT, WILL, WONT):
                if command in (DO, WILL):
                    self.sock.sendall(bytes([IAC, WONT if command == DO else DONT, data[i + 2]]))
                i += 3
            elif command == SB:
                end = data.find(bytes([IAC, SE]), i)
                if end < 0:
                    self._raw = data[i:]
                    break
                i = end + 2
            else:
                i += 2
        return bytes(out)


def telnet_login(lab, device, password=None):
    """A logged-in telnet session at the device's prompt."""
    d = lab.device(device)
    t = Telnet(d["address"], d["telnetPort"])
    t.read_until(r"login: $")
    t.send_line(d["user"])
    t.read_until(r"assword: $")
    t.send_line(lab.password(device) if password is None else password)
    return t


def end_process(process, sig=signal.SIGTERM, bound=10):
    if process.poll() is None:
        process.send_signal(sig)
    try:
        process.communicate(timeout=bound)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
