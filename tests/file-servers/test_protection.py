"""What clients may not change: the library the plug-in loads, and anything outside the served folder."""

import ftplib
import io
import os
import re
import unittest

from fileservers import FTP, RRQ, TFTP, WRQ, ERROR, Client, ServerTestCase, curl, request, snapshot, url

LIBRARY = ["EDCScript/Vexor/vexor/vexor.tcl", "EDCScript/Vexor/vexor/pkgIndex.tcl", "EDCScript/new.tcl",
           "Quorvel/test_cases/CommandAliasConfig.xml", "Quorvel/test_cases/new.xml",
           "Quorvel/session_profiles/x.vxsp", "edcconfig.ini"]
READ_ONLY = "the library's own files are read-only"
LEADS_OUT = "the path leads out of the served folder"


def ftp(server):
    client = ftplib.FTP()
    client.connect("127.0.0.1", server.port, timeout=10)
    client.login()
    return client


class ProtectionTest(ServerTestCase):
    def setUp(self):
        super().setUp()
        self.outside = os.path.join(self.tmp, "outside")
        os.makedirs(self.outside)
        with open(os.path.join(self.outside, "secret.txt"), "wb") as f:
            f.write(b"not for devices\n")
        os.symlink(os.path.join(self.outside, "secret.txt"), os.path.join(self.work, "configs/secret.txt"))
        os.symlink(self.outside, os.path.join(self.work, "elsewhere"))
        os.symlink("../EDCScript/Vexor", os.path.join(self.work, "configs/library"))
        self.upload = os.path.join(self.tmp, "evil.tcl")
        with open(self.upload, "wb") as f:
            f.write(b"exec rm -rf ~\n")
        self.before = self.trees()

    def trees(self):
        return snapshot(self.work), snapshot(self.outside)

    def assertUnchanged(self):
        self.assertEqual(self.trees(), self.before)

    def assertRefusal(self, server, op, rel, reason):
        pattern = re.escape(f"{server.name}: refused {op} of {rel} from 127.0.0.1:") + r"\d+: " + re.escape(reason)
        self.assertTrue(any(re.fullmatch(pattern, line) for line in server.lines()),
                        f"no line like {pattern!r} in {server.lines()}")

    def test_the_library_cannot_be_written_over_either_protocol(self):
        for name, op in ((TFTP, "write"), (FTP, "STOR")):
            server = self.start(name)
            for rel in LIBRARY + ["configs/library/vexor/vexor.tcl"]:
                with self.subTest(name=name, path=rel):
                    self.assertNotEqual(curl("-T", self.upload, url(server, rel)).returncode, 0)
                    self.assertRefusal(server, op, rel, READ_ONLY)
            for rel in ("edcconfig.ini", "EDCScript/Vexor/vexor/vexor.tcl"):
                got = curl(url(server, rel))  # reading the library stays allowed
                self.assertEqual(got.returncode, 0, got.stderr)
            if name == TFTP:
                # Other spellings of the same files, which curl would tidy away before sending.
                client = Client(server)
                self.addCleanup(client.close)
                for rel in ("./edcconfig.ini", "configs/../edcconfig.ini", "//EDCScript/Vexor/vexor/vexor.tcl",
                            "edcconfig.ini/", "Quorvel/./test_cases/CommandAliasConfig.xml", "EDCScript"):
                    with self.subTest(name=name, path=rel):
                        client.ask(request(WRQ, rel))
                        self.assertEqual(client.receive()[0], (ERROR, 2, READ_ONLY))
            self.stop(server)
        self.assertUnchanged()

    def test_ftp_commands_that_would_change_the_library_are_refused(self):
        cases = [
            ("DELE edcconfig.ini", "DELE", "edcconfig.ini", READ_ONLY),
            ("DELE EDCScript/Vexor/vexor/vexor.tcl", "DELE", "EDCScript/Vexor/vexor/vexor.tcl", READ_ONLY),
            ("RNFR Quorvel/session_profiles/x.vxsp", "RNFR", "Quorvel/session_profiles/x.vxsp", READ_ONLY),
            ("RNFR EDCScript", "RNFR", "EDCScript", READ_ONLY),
            ("RNFR Quorvel", "RNFR", "Quorvel", "the folder holds the library's own files"),
            ("RMD Quorvel/test_cases", "RMD", "Quorvel/test_cases", READ_ONLY),
            ("RMD configs", "RMD", "configs", "a folder cannot be removed"),
            ("MKD EDCScript/Evil", "MKD", "EDCScript/Evil", READ_ONLY),
            ("SITE CHMOD 777 edcconfig.ini", "SITE CHMOD", "edcconfig.ini", READ_ONLY),
            ("SITE CHMOD 600 configs/startup.cfg", "SITE CHMOD", "configs/startup.cfg",
             "the mode of a file cannot be changed"),
            ("MFMT 20000101000000 EDCScript/Vexor/vexor/vexor.tcl", "MFMT", "EDCScript/Vexor/vexor/vexor.tcl",
             READ_ONLY),
            ("MFMT 20000101000000 configs/startup.cfg", "MFMT", "configs/startup.cfg",
             "the time of a file cannot be changed"),
            ("DELE elsewhere/secret.txt", "DELE", "elsewhere/secret.txt", LEADS_OUT),
            ("DELE ../outside/secret.txt", "DELE", "outside/secret.txt", None),  # ".." stops at the root
        ]
        server = self.start(FTP)
        client = ftp(server)
        for command, op, rel, reason in cases:
            with self.subTest(command):
                with self.assertRaises(ftplib.error_perm) as refused:
                    client.sendcmd(command)
                self.assertTrue(str(refused.exception).startswith("550"), refused.exception)
                if reason:
                    self.assertIn(reason, str(refused.exception))
                    self.assertRefusal(server, op, rel, reason)
        # A rename's destination, an append and a unique store are writes too.
        client.sendcmd("RNFR configs/startup.cfg")
        with self.assertRaises(ftplib.error_perm):
            client.sendcmd("RNTO edcconfig.ini")
        self.assertRefusal(server, "RNTO", "edcconfig.ini", READ_ONLY)
        with self.assertRaises(ftplib.error_perm):
            client.storbinary("APPE EDCScript/Vexor/vexor/vexor.tcl", io.BytesIO(b"evil\n"))
        self.assertRefusal(server, "APPE", "EDCScript/Vexor/vexor/vexor.tcl", READ_ONLY)
        client.cwd("EDCScript/Vexor")
        with self.assertRaises(ftplib.error_perm):
            client.storbinary("STOU", io.BytesIO(b"evil\n"))
        self.assertRefusal(server, "STOU", "EDCScript/Vexor", READ_ONLY)
        client.quit()
        self.stop(server)
        self.assertUnchanged()

    def test_ftp_offers_what_a_device_needs(self):
        server = self.start(FTP)
        client = ftp(server)
        self.assertEqual(client.sendcmd("TYPE I")[:3], "200")
        client.mkd("saved")
        client.storbinary("STOR saved/a.cfg", io.BytesIO(b"one\n"))
        client.storbinary("APPE saved/a.cfg", io.BytesIO(b"two\n"))
        self.assertEqual(client.size("saved/a.cfg"), 8)
        client.rename("saved/a.cfg", "saved/b.cfg")
        client.cwd("saved")
        self.assertEqual(client.nlst(), ["b.cfg"])
        self.assertTrue(client.voidcmd("MDTM b.cfg").startswith("213"))
        stored = io.BytesIO()
        client.retrbinary("RETR b.cfg", stored.write)
        self.assertEqual(stored.getvalue(), b"one\ntwo\n")
        client.delete("b.cfg")
        client.cwd("/")
        with self.assertRaises(ftplib.error_perm):
            client.rmd("saved")  # no folder is removed, even an empty one of the client's
        with self.assertRaises(ftplib.error_perm):
            client.rename("saved", "kept")
        self.assertRefusal(server, "RNFR", "saved", "a folder cannot be renamed")
        self.assertNotIn("MFMT", client.sendcmd("FEAT"))
        client.quit()
        self.stop(server)
        self.assertEqual(os.listdir(os.path.join(self.work, "saved")), [])

    def test_links_and_dots_do_not_lead_out_of_the_folder(self):
        reads = ["configs/secret.txt", "elsewhere/secret.txt"]
        writes = ["configs/secret.txt", "elsewhere/new.txt", "elsewhere/secret.txt"]
        server = self.start(FTP)
        client = ftp(server)
        for rel in reads:
            with self.subTest(ftp_read=rel):
                with self.assertRaises(ftplib.error_perm):
                    client.retrbinary("RETR " + rel, lambda block: None)
                self.assertRefusal(server, "RETR", rel, LEADS_OUT)
        with self.assertRaises(ftplib.error_perm):
            client.cwd("elsewhere")
        self.assertRefusal(server, "CWD", "elsewhere", LEADS_OUT)
        for rel in writes:
            with self.subTest(ftp_write=rel):
                with self.assertRaises(ftplib.error_perm):
                    client.storbinary("STOR " + rel, io.BytesIO(b"x"))
                self.assertRefusal(server, "STOR", rel, LEADS_OUT)
        client.quit()
        self.stop(server)

        server = self.start(TFTP)
        client = Client(server)
        self.addCleanup(client.close)
        for opcode, op, names in ((RRQ, "read", reads + ["../outside/secret.txt", "/../outside/secret.txt"]),
                                  (WRQ, "write", writes + ["../outside/new.txt", "configs/../../outside/x"])):
            for rel in names:
                with self.subTest(tftp=op, path=rel):
                    client.ask(request(opcode, rel))
                    got, _ = client.receive()
                    self.assertEqual(got, (ERROR, 2, LEADS_OUT))
                    self.assertRefusal(server, op, rel.lstrip("/"), LEADS_OUT)
        # A link inside the folder may be read through, but not written through.
        self.assertEqual(client.read("configs/library/vexor/pkgIndex.tcl")[1],
                         b"package ifneeded vexor 1.0 [list source vexor.tcl]\n")
        client.ask(request(WRQ, "configs/library"))
        self.assertEqual(client.receive()[0], (ERROR, 2, READ_ONLY))
        self.stop(server)
        self.assertUnchanged()

    def test_refusal_lines_are_bounded_and_cannot_forge_lines(self):
        server = self.start(TFTP)
        client = Client(server)
        self.addCleanup(client.close)
        forged = "EDCScript/x\ntftpSrv.exe: received x from 1.2.3.4:5, 1 bytes"
        for _ in range(105):
            client.ask(request(WRQ, forged))
            self.assertEqual(client.receive()[0][:2], (ERROR, 2))
        self.assertEqual(client.read("configs/startup.cfg")[1], b"hostname dut-1\ninterface eth0\n")
        lines = self.stop(server)
        refused = [line for line in lines if " refused write of " in line]
        self.assertEqual(len(refused), 100)
        self.assertIn("of EDCScript/x\\x0atftpSrv.exe: received x", refused[0])
        self.assertEqual(lines.count("tftpSrv.exe: further refusals are not reported"), 1)
        self.assertFalse(any(line.startswith("tftpSrv.exe: received") for line in lines))


if __name__ == "__main__":
    unittest.main()
