"""Files read and written through both servers with curl, as a device's client would."""

import os
import re
import socket
import subprocess
import unittest

from fileservers import (FTP, NOBODY, TFTP, WORKSPACE, ServerTestCase, clean_environment, curl, free_port,
                         make_workspace, program, sha256, url)


def exchange(test, server, folder):
    """Reads a configuration and the settings file, creates one file and overwrites another."""
    make_workspace(folder)
    stored = os.path.join(folder, "configs/stored.cfg")
    if os.path.exists(stored):
        os.unlink(stored)
    for rel in ("configs/startup.cfg", "edcconfig.ini"):
        got = curl(url(server, rel))
        test.assertEqual(got.returncode, 0, got.stderr)
        test.assertEqual(got.stdout, WORKSPACE[rel])
    upload = os.path.join(test.tmp, "upload.cfg")
    with open(upload, "wb") as f:
        f.write(b"hostname stored\n" * 100)
    for rel in ("configs/stored.cfg", "configs/startup.cfg"):
        put = curl("-T", upload, url(server, rel))
        test.assertEqual(put.returncode, 0, put.stderr)
        with open(os.path.join(folder, rel), "rb") as f:
            test.assertEqual(f.read(), b"hostname stored\n" * 100)


class TransfersTest(ServerTestCase):
    def test_reads_and_writes_over_both_protocols(self):
        for name in (TFTP, FTP):
            with self.subTest(name):
                server = self.start(name)
                exchange(self, server, self.work)
                lines = self.stop(server)
                if name == TFTP:
                    self.assertTrue(any(re.fullmatch(r"tftpSrv\.exe: sent configs/startup\.cfg to "
                                                     r"127\.0\.0\.1:\d+, 30 bytes", l) for l in lines), lines)
                    self.assertTrue(any(re.fullmatch(r"tftpSrv\.exe: received configs/stored\.cfg from "
                                                     r"127\.0\.0\.1:\d+, 1600 bytes", l) for l in lines), lines)
                else:
                    self.assertEqual(lines, [])
                self.assertEqual([n for n in os.listdir(os.path.join(self.work, "configs")) if n.startswith(".")],
                                 [])

    def test_a_folder_named_with_quotes_backslashes_and_blanks_is_served_exactly(self):
        odd = os.path.join(self.tmp, "a \"quoted\" 'name' \\ with  blanks")
        os.rename(self.work, odd)
        for name in (TFTP, FTP):
            with self.subTest(name):
                server = self.start(name, folder=odd)
                exchange(self, server, odd)
                self.stop(server)
                missing = odd + " gone"
                args = ["-v", missing + "/"] if name == TFTP else [missing]
                status, lines = self.run_program(name, args, server.env)
                self.assertNotEqual(status, 0)
                self.assertEqual(lines, [f"{name}: the folder '{missing}' does not exist"])

    def test_a_large_file_travels_whole_in_512_byte_blocks(self):
        # More than 65535 blocks of 512 bytes: the block number rolls over to 0 on the way.
        big = os.path.join(self.work, "configs/image.bin")
        with open(big, "wb") as f:
            f.write(os.urandom(60 * 1000 * 1000))
        server = self.start(TFTP)
        fetched = os.path.join(self.tmp, "fetched.bin")
        got = curl("-o", fetched, url(server, "configs/image.bin"))
        self.assertEqual(got.returncode, 0, got.stderr)
        self.assertEqual(sha256(fetched), sha256(big))
        put = curl("-T", fetched, url(server, "configs/stored.bin"))
        self.assertEqual(put.returncode, 0, put.stderr)
        self.assertEqual(sha256(os.path.join(self.work, "configs/stored.bin")), sha256(big))
        self.assertIn("60000000 bytes", self.stop(server)[-1])


@unittest.skipUnless(os.geteuid() == 0, "needs root to run the servers as another user")
class OrdinaryUserTest(ServerTestCase):
    """The servers as an ordinary user: no setuid, setgroups or chroot is needed."""

    def setUp(self):
        super().setUp()
        for folder, dirs, files in os.walk(self.tmp):
            for name in [folder] + [os.path.join(folder, n) for n in dirs + files]:
                os.lchown(name, NOBODY, NOBODY)
        self.as_nobody = ["/usr/bin/setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]
        reach = subprocess.run(self.as_nobody + ["/usr/bin/test", "-x", program(TFTP)])
        if reach.returncode != 0:
            self.skipTest(f"user {NOBODY} cannot run {program(TFTP)}")

    def nobody_block(self):
        block = self.block()
        os.chown(block.path, NOBODY, NOBODY)
        return block

    def test_read_and_write_as_an_ordinary_user(self):
        for name in (TFTP, FTP):
            with self.subTest(name):
                server = self.start(name, block=self.nobody_block(), prefix=self.as_nobody)
                exchange(self, server, self.work)
                self.assertEqual(os.stat(os.path.join(self.work, "configs/stored.cfg")).st_uid, NOBODY)
                self.stop(server)

    def test_a_block_of_another_user_is_refused(self):
        block = self.block(mode=0o644)  # root's, readable to all: only its owner is wrong
        env = clean_environment(EDC_STOP_BLOCK=block.name,
                                EDC_TFTP_LISTEN=f"127.0.0.1:{free_port(socket.SOCK_DGRAM)}")
        done = subprocess.run(self.as_nobody + [program(TFTP), "-v", self.work + "/"], env=env,
                              stderr=subprocess.PIPE, timeout=10)
        self.assertNotEqual(done.returncode, 0)
        self.assertEqual(done.stderr.decode().splitlines(), [
            f"tftpSrv.exe: cannot use the stop block {block.path}: it is owned by uid 0, not by this server's "
            f"uid {NOBODY}"])

    def test_a_port_below_1024_names_the_way_out(self):
        with open("/proc/sys/net/ipv4/ip_unprivileged_port_start") as f:
            if int(f.read()) <= 1:
                self.skipTest("this machine lets every user bind low ports")
        block = self.nobody_block()
        for name, variable in ((TFTP, "EDC_TFTP_LISTEN"), (FTP, "EDC_FTP_LISTEN")):
            with self.subTest(name):
                env = clean_environment(EDC_STOP_BLOCK=block.name, **{variable: "127.0.0.1:1"})
                done = subprocess.run(self.as_nobody + [program(name), self.work], env=env,
                                      stderr=subprocess.PIPE, timeout=10)
                self.assertNotEqual(done.returncode, 0)
                self.assertEqual(done.stderr.decode().splitlines(), [
                    f"{name}: cannot listen on 127.0.0.1:1: Permission denied (ports below 1024 need root or "
                    f"the CAP_NET_BIND_SERVICE capability; or choose a port with {variable})"])


if __name__ == "__main__":
    unittest.main()
