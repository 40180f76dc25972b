"""A lab leaves nothing behind: `down` removes every namespace, link, address, process and file of its lab
and nothing of another lab running beside it; an `up` that is interrupted removes what it made, and what a
killed `up` left is removed by `down` and by the next `up` of the same folder. Bad input changes nothing."""

import json
import os
import signal
import socket
import subprocess

import labfixture as fx


def banner(address, port):
    """The first bytes a daemon sends: sshd's version line, telnetd's option negotiation."""
    with socket.create_connection((address, port), 5) as s:
        s.settimeout(5)
        return s.recv(64)


def files_of(folder):
    return sorted(os.path.relpath(os.path.join(d, f), folder) for d, _, fs in os.walk(folder) for f in fs)


class TeardownTest(fx.TempFolderTest):
    def start_up(self, name, count):
        lab_dir = os.path.join(self.tmp, name)
        process = subprocess.Popen([fx.LAB, "up", "--count", str(count), "--dir", lab_dir],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True)
        self.addCleanup(fx.lab_command, "down", "--dir", lab_dir)
        self.addCleanup(fx.end_process, process, signal.SIGKILL)
        return lab_dir, process

    def wait_for_namespaces(self, lab_dir, at_least):
        """The lab's slot once `up` has made that many of its namespaces."""
        def made():
            try:
                slot = fx.slot_of(lab_dir)
            except (OSError, ValueError, KeyError):
                return None
            n = sum(ns.startswith(fx.lab_names.ns_prefix(slot)) for ns in fx.namespaces())
            return [slot] if n >= at_least else None  # slot 0 is a slot too
        found = fx.wait_until(made, bound=60)
        self.assertTrue(found, f"no {at_least} namespaces of the lab in {lab_dir}")
        return found[0]

    def test_down_removes_its_lab_and_nothing_of_another(self):
        a = fx.Lab(self.tmp, 2, "a")
        b = fx.Lab(self.tmp, 1, "b")
        self.addCleanup(a.down)
        self.addCleanup(b.down)
        # Both at once: each takes a subnet of its own.
        procs = [subprocess.Popen([fx.LAB, "up", "--count", str(lab.count), "--dir", lab.dir, "--json"],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                 for lab in (a, b)]
        for lab, p in zip((a, b), procs):
            out, err = p.communicate(timeout=fx.BOUND)
            self.assertEqual(p.returncode, 0, err)
            lab.info = json.loads(out)
            lab.netns_inodes = {os.stat(f"/run/netns/{d['namespace']}").st_ino for d in lab.info["devices"]}
        self.assertNotEqual(a.info["subnet"], b.info["subnet"])
        self.assertNotEqual(a.info["bridge"], b.info["bridge"])
        a_slot, b_slot = a.slot, b.slot
        t = fx.telnet_login(a, "lab1")  # a login in progress is ended too
        self.addCleanup(t.close)
        t.read_until(r"lab1\$ $")
        b_files = files_of(b.dir)
        # The devices outlive a supervisor that was killed; down ends them all the same.
        supervisor = [int(p.split()[0]) for p in fx.live_processes_in(set(), a.dir) if " supervise " in p]
        self.assertEqual(len(supervisor), 1)
        os.kill(supervisor[0], signal.SIGKILL)
        self.assertTrue(fx.wait_until(
            lambda: not any(" supervise " in p for p in fx.live_processes_in(set(), a.dir)), bound=10))

        done = a.down()
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(fx.remains(a.dir, a_slot, a.netns_inodes), [])

        self.assertEqual(files_of(b.dir), b_files)
        d = b.device("lab1")
        self.assertTrue(banner(d["address"], d["sshPort"]).startswith(b"SSH-2.0-"))
        self.assertEqual(banner(d["address"], d["telnetPort"])[:1], bytes([fx.IAC]))
        done = b.down()
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(fx.remains(b.dir, b_slot, b.netns_inodes), [])

    def test_an_interrupted_up_removes_what_it_made(self):
        lab_dir, process = self.start_up("interrupted", 20)
        slot = self.wait_for_namespaces(lab_dir, 3)
        process.send_signal(signal.SIGTERM)
        _, err = process.communicate(timeout=fx.BOUND)
        self.assertEqual(process.returncode, 128 + signal.SIGTERM)
        self.assertIn("up interrupted by signal 15; everything it made is removed", err)
        self.assertEqual(fx.remains(lab_dir, slot), [])

    def test_what_a_killed_up_left_is_removed_by_down_and_by_the_next_up(self):
        lab_dir, process = self.start_up("killed", 20)
        slot = self.wait_for_namespaces(lab_dir, 3)
        process.send_signal(signal.SIGKILL)
        process.communicate()
        self.assertNotEqual(fx.remains(lab_dir, slot), [])
        done = fx.lab_command("down", "--dir", lab_dir)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(fx.remains(lab_dir, slot), [])

        lab_dir, process = self.start_up("killed", 20)
        slot = self.wait_for_namespaces(lab_dir, 3)
        process.send_signal(signal.SIGKILL)
        process.communicate()
        lab = fx.Lab(self.tmp, 1, "killed")
        self.addCleanup(lab.down)
        lab.up()
        self.assertIn("removing the lab left in", lab.up_output)
        now = lab.slot
        self.assertEqual([n for n in fx.namespaces() if n.startswith(fx.lab_names.ns_prefix(now))],
                         [lab.device("lab1")["namespace"]])
        # The killed lab's slot is free again, so a lab of another test may hold it by now.
        if slot != now and fx.claimant(slot) in (None, lab_dir):
            self.assertEqual([n for n in fx.namespaces() if n.startswith(fx.lab_names.ns_prefix(slot))], [])
        self.assertEqual(lab.down().returncode, 0)
        self.assertEqual(fx.remains(lab_dir, now, lab.netns_inodes), [])

    def test_bad_input_is_refused_with_its_reason_and_changes_nothing(self):
        foreign = os.path.join(self.tmp, "foreign")
        os.makedirs(foreign)
        with open(os.path.join(foreign, "keep.txt"), "w") as f:
            f.write("mine\n")
        x = os.path.join(self.tmp, "x")
        cases = [
            (["up", "--count", "0", "--dir", x], 2, "--count 0: give 1 to 50"),
            (["up", "--count", "51", "--dir", x], 2, "--count 51: give 1 to 50"),
            (["up", "--count", "1"], 2, "the following arguments are required: --dir"),
            (["up", "--count", "1", "--dir", os.path.join(self.tmp, "a b")], 2,
             "the path may hold only letters, digits and . _ - + /"),
            (["up", "--count", "1", "--dir", foreign], 1, "is not empty and holds no lab"),
            (["down", "--dir", os.path.join(self.tmp, "none")], 0, "no lab in"),
        ]
        for args, status, text in cases:
            with self.subTest(args=args):
                done = fx.lab_command(*args)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertIn(text, done.stderr)
        # Nothing was made or claimed for any of them; the foreign folder is as it was.
        self.assertEqual(sorted(os.listdir(self.tmp)), ["foreign"])
        self.assertEqual(os.listdir(foreign), ["keep.txt"])
        self.assertEqual(fx.claims_naming(self.tmp), [])

        # Without root: exit status 77 and the reason, for up and down alike.
        for command in (["up", "--count", "1", "--dir", os.path.join(self.tmp, "nobody")],
                        ["down", "--dir", os.path.join(self.tmp, "nobody")]):
            nobody = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
            done = subprocess.run(nobody + [fx.LAB] + command, capture_output=True, text=True, timeout=30)
            self.assertEqual(done.returncode, 77, done.stderr)
            self.assertIn("needs root", done.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.tmp, "nobody")))


if __name__ == "__main__":
    fx.main()
