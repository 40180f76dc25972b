"""A lab of two devices as its users meet it: logins over SSH and telnet, the prompt, the ports, traffic
between the devices and to this machine, the interface counters, and secrets kept where they belong."""

import hashlib
import http.server
import os
import pwd
import re
import shutil
import socketserver
import subprocess
import threading
import unittest

import labfixture as fx

MACHINE_FILES = ("/etc/passwd", "/etc/shadow", "/etc/group", "/var/log/wtmp", "/var/log/lastlog")


def digest(path):
    try:
        with open(path, "rb") as f:
            return hashlib.sha256(f.read()).hexdigest()
    except FileNotFoundError:
        return None


def counter(lab, device, port, name):
    """The kernel's counter, as the device's user reads it over SSH."""
    done = fx.ssh(lab, device, f"cat /sys/class/net/{port}/statistics/{name}")
    assert done.returncode == 0, done.stderr
    return int(done.stdout)


def ping(lab, device, address, count=1):
    ns = lab.device(device)["namespace"]
    return subprocess.run(["ip", "netns", "exec", ns, "busybox", "ping", "-q", "-c", str(count), "-i", "0.05",
                           "-W", "2", address], capture_output=True, text=True, timeout=30)


class DevicesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.machine = {p: digest(p) for p in MACHINE_FILES}
        cls.tmp = fx.temp_folder()
        cls.lab = fx.Lab(cls.tmp, 2)
        try:
            cls.lab.up()
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.lab.down()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_up_describes_every_device_and_keeps_the_passwords_in_private_files(self):
        info = self.lab.info
        self.assertEqual([d["name"] for d in info["devices"]], ["lab1", "lab2"])
        self.assertRegex(info["subnet"], r"^198\.1[89]\.\d+\.0/24$")
        prefix = info["subnet"][:-len("0/24")]
        self.assertEqual(info["hostAddress"], prefix + "1")
        for i, d in enumerate(info["devices"], 1):
            self.assertEqual((d["address"], d["sshPort"], d["telnetPort"], d["prompt"]),
                             (f"{prefix}{10 + i}", 22, 23, f"lab{i}$ "))
            self.assertTrue(d["namespace"] and d["user"])
            self.assertEqual(os.stat(d["passwordFile"]).st_mode & 0o777, 0o600)
        # The env file says the same, for a shell.
        script = '. "$1/lab.env"; echo "$LAB_DEVICES|$LAB_LAB2_ADDRESS|$LAB_LAB2_PASSWORD_FILE"'
        out = subprocess.run(["sh", "-c", script, "sh", self.lab.dir], capture_output=True, text=True).stdout
        self.assertEqual(out, f"lab1 lab2|{prefix}12|{self.lab.device('lab2')['passwordFile']}\n")
        # A password is in its own file only: not in what up printed nor in any other file of the lab.
        passwords = [self.lab.password(d["name"]) for d in info["devices"]]
        self.assertEqual(len(set(passwords)), 2)
        for pw in passwords:
            self.assertGreaterEqual(len(pw), 16)
            self.assertNotIn(pw, self.lab.up_output)
        for folder, _, files in os.walk(self.lab.dir):
            for name in files:
                path = os.path.join(folder, name)
                if name == "password" or os.path.islink(path):
                    continue
                with open(path, "rb") as f:
                    data = f.read()
                for pw in passwords:
                    self.assertNotIn(pw.encode(), data, path)

    def test_the_users_exist_on_the_devices_only(self):
        user = self.lab.device("lab1")["user"]
        with self.assertRaises(KeyError):
            pwd.getpwnam(user)
        self.assertEqual({p: digest(p) for p in MACHINE_FILES}, self.machine)

    def test_ssh_logs_in_with_the_password_and_checks_the_host_key(self):
        d = self.lab.device("lab1")
        done = fx.ssh(self.lab, "lab1", 'id -un; uname -n; echo "$HOME"')
        self.assertEqual(done.returncode, 0, done.stderr)
        user, host, home = done.stdout.split("\n")[:3]
        self.assertEqual((user, host), (d["user"], "lab1"))
        self.assertTrue(home.startswith(self.lab.dir), home)

        wrong = os.path.join(self.tmp, "wrong")
        with open(wrong, "w") as f:
            f.write("not-the-password")
        refused = fx.ssh(self.lab, "lab1", "true", password_file=wrong)
        self.assertEqual(refused.returncode, 255)
        self.assertIn("Permission denied", refused.stderr)
        # lab2's password is lab2's: each device has its own.
        other = fx.ssh(self.lab, "lab1", "true", password_file=self.lab.device("lab2")["passwordFile"])
        self.assertEqual(other.returncode, 255)

    def test_a_terminal_over_ssh_shows_the_prompt(self):
        done = fx.ssh(self.lab, "lab2", None, tty=True, stdin_text="echo ready-$((6*7))\nexit\n")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("lab2$ ", done.stdout)
        self.assertIn("ready-42", done.stdout)
        self.assertNotIn("\x1b[?2004", done.stdout)  # no bracketed paste: a plain POSIX shell

    def test_telnet_logs_in_through_login_and_gives_the_prompt(self):
        t = fx.telnet_login(self.lab, "lab2")
        self.addCleanup(t.close)
        t.read_until(r"lab2\$ $")
        t.send_line("uname -n; echo $0")
        self.assertEqual(t.read_until(r"lab2\$ $").replace("\r", "").split("\n")[1:3], ["lab2", "-sh"])
        # A shell started from the login shell keeps the prompt.
        t.send_line("sh")
        t.read_until(r"lab2\$ $")

        refused = fx.telnet_login(self.lab, "lab1", password="not-the-password")
        self.addCleanup(refused.close)
        refused.read_until(r"Login incorrect", bound=15)

    def test_every_device_has_lo_eth0_and_eth1_up(self):
        for d in self.lab.info["devices"]:
            out = subprocess.run(["ip", "netns", "exec", d["namespace"], "ip", "-o", "link"],
                                 capture_output=True, text=True).stdout
            states = dict(re.findall(r"^\d+: ([^:@]+)(?:@\S+)?: .* state (\S+)", out, re.M))
            self.assertEqual(states, {"lo": "UNKNOWN", "eth0": "UP", "eth1": "UP"}, out)

    def test_devices_reach_each_other_and_this_machine(self):
        lab2 = self.lab.device("lab2")
        pair_address = lab2["address"].rsplit(".", 1)[0] + ".202"  # lab2's end of the lab1-lab2 link
        for target in (lab2["address"], pair_address, self.lab.info["hostAddress"]):
            done = ping(self.lab, "lab1", target)
            self.assertEqual(done.returncode, 0, f"{target}: {done.stdout}{done.stderr}")

        # curl as the device's user: from a server on this machine's side of the bridge, and from one
        # inside the other device.
        server = socketserver.TCPServer((self.lab.info["hostAddress"], 0), Hello)
        self.addCleanup(server.server_close)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.shutdown)
        url = f"http://{self.lab.info['hostAddress']}:{server.server_address[1]}/x"
        done = fx.ssh(self.lab, "lab1", f"curl -sS --max-time 10 {url}")
        self.assertEqual((done.returncode, done.stdout), (0, "hello from the host\n"), done.stderr)

        folder = os.path.join(self.tmp, "served")
        os.makedirs(folder)
        with open(os.path.join(folder, "f.txt"), "w") as f:
            f.write("served by lab2\n")
        inside = subprocess.Popen(["ip", "netns", "exec", lab2["namespace"], "/usr/bin/python3", "-m",
                                   "http.server", "--bind", lab2["address"], "--directory", folder, "8080"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(fx.end_process, inside)
        url = f"http://{lab2['address']}:8080/f.txt"
        retrying = "--retry 20 --retry-connrefused --retry-delay 0"  # until the server listens
        done = fx.ssh(self.lab, "lab1", f"curl -sS {retrying} --max-time 20 {url}")
        self.assertEqual((done.returncode, done.stdout), (0, "served by lab2\n"), done.stderr)

    def test_counters_grow_with_traffic(self):
        pair_address = self.lab.device("lab2")["address"].rsplit(".", 1)[0] + ".202"
        def read():
            return (counter(self.lab, "lab1", "eth1", "tx_packets"),
                    counter(self.lab, "lab2", "eth1", "rx_packets"))
        before = read()
        done = ping(self.lab, "lab1", pair_address, count=20)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        after = read()
        self.assertGreaterEqual(after[0] - before[0], 20)
        self.assertGreaterEqual(after[1] - before[1], 20)


class Hello(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = b"hello from the host\n"
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


if __name__ == "__main__":
    fx.main()
