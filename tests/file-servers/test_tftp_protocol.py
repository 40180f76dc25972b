"""The TFTP server packet by packet: options, netascii, transfer IDs, malformed packets, retransmission."""

import os
import struct
import unittest

from fileservers import (ACK, DATA, ERROR, OACK, RRQ, TFTP, WRQ, Client, ServerTestCase, ack, data, request,
                         wait_until)

STARTUP = b"hostname dut-1\ninterface eth0\n"


class TftpProtocolTest(ServerTestCase):
    def setUp(self):
        super().setUp()
        self.server = self.start(TFTP)
        self.client = self.new_client()

    def new_client(self):
        client = Client(self.server)
        self.addCleanup(client.close)
        return client

    def tearDown(self):
        if self.server.process.poll() is None:
            self.stop(self.server)

    def test_options_are_acknowledged_as_the_rfcs_say(self):
        size = str(len(STARTUP))
        cases = [  # options asked for, options acknowledged (None: no OACK at all)
            ({}, None),
            ({"windowsize": "4", "x-unknown": "1"}, None),
            ({"blksize": "8", "tsize": "0", "timeout": "2"}, {"blksize": "8", "tsize": size, "timeout": "2"}),
            ({"BLKSIZE": "1024"}, {"blksize": "1024"}),
            ({"blksize": "99999999999999999999"}, {"blksize": "65464"}),
            ({"timeout": "255", "tsize": "0"}, {"timeout": "255", "tsize": size}),
        ]
        for options, acknowledged in cases:
            with self.subTest(options):
                self.assertEqual(self.client.read("configs/startup.cfg", **options), (acknowledged, STARTUP))
        stored = bytes(range(256)) * 9
        self.assertEqual(self.client.write("configs/new.bin", stored, tsize=len(stored), blksize=100),
                         {"tsize": str(len(stored)), "blksize": "100"})
        with open(os.path.join(self.work, "configs/new.bin"), "rb") as f:
            self.assertEqual(f.read(), stored)

    def test_options_out_of_range_are_refused(self):
        for options in ({"blksize": "7"}, {"blksize": "abc"}, {"timeout": "0"}, {"timeout": "256"},
                        {"tsize": "-1"}, {"tsize": "9" * 30}):
            for opcode in (RRQ, WRQ):
                with self.subTest(options=options, opcode=opcode):
                    self.client.ask(request(opcode, "configs/startup.cfg", **options))
                    got, _ = self.client.receive()
                    self.assertEqual(got[:2], (ERROR, 8))
                    self.assertIn(next(iter(options)), got[2])
        self.assertEqual(os.listdir(os.path.join(self.work, "configs")), ["startup.cfg"])

    def test_netascii_is_translated_both_ways(self):
        with open(os.path.join(self.work, "configs/text.cfg"), "wb") as f:
            f.write(b"a\nb\rc\r\nend")
        wire = b"a\r\nb\r\0c\r\0\r\nend"
        self.assertEqual(self.client.read("configs/text.cfg", "netascii"), (None, wire))
        # tsize is the size on disk, not on the wire: not offered in netascii.
        self.assertEqual(self.client.read("configs/text.cfg", "NetASCII", tsize=0), (None, wire))
        # Blocks of 8 end in a CR whose LF or NUL comes in the next block.
        self.client.write("configs/up.cfg", b"abcdefg\r" + b"\nbcdefg\r" + b"\0cdefgh\r" + b"\r\nx", "netascii",
                          blksize=8)
        with open(os.path.join(self.work, "configs/up.cfg"), "rb") as f:
            self.assertEqual(f.read(), b"abcdefg\nbcdefg\rcdefgh\r\nx")
        for mode, reason in (("mail", "mail"), ("binary", "mode")):
            with self.subTest(mode):
                self.client.ask(request(RRQ, "configs/startup.cfg", mode))
                got, _ = self.client.receive()
                self.assertEqual(got[:2], (ERROR, 4))
                self.assertIn(reason, got[2])

    def test_a_stranger_on_a_transfer_gets_error_5_and_the_transfer_goes_on(self):
        self.client.ask(request(RRQ, "configs/startup.cfg", blksize=8))
        got, tid = self.client.receive()
        self.assertEqual(got, (OACK, {"blksize": "8"}))
        stranger = self.new_client()
        stranger.send(ack(0), to=tid)
        got, addr = stranger.receive()
        self.assertEqual((got[:2], addr), ((ERROR, 5), tid))
        stranger.send(data(1, b"x"), to=tid)
        self.assertEqual(stranger.receive()[0][:2], (ERROR, 5))
        received = b""
        self.client.send(ack(0))
        while True:
            got, _ = self.client.receive()
            self.assertEqual(got[0], DATA)
            received += got[2]
            self.client.send(ack(got[1]))
            if len(got[2]) < 8:
                break
        self.assertEqual(received, STARTUP)
        self.assertEqual(tid[0], "127.0.0.1")
        self.assertNotEqual(tid[1], self.server.port)

    def test_malformed_packets_are_answered_or_dropped_and_the_server_goes_on(self):
        cases = [  # packet to the server's port, the ERROR code it gets (None: dropped)
            (b"", None),
            (b"\x00", None),
            (b"\x00\x05\x00\x00oops\x00", None),  # an ERROR is never answered
            (b"\x00\x01", 4),
            (b"\x00\x01configs/startup.cfg", 4),
            (b"\x00\x01configs/startup.cfg\x00", 4),
            (b"\x00\x01configs/startup.cfg\x00octet", 4),
            (b"\x00\x01\x00octet\x00", 4),
            (b"\x00\x01/\x00octet\x00", 4),
            (b"\x00\x02configs/startup.cfg\x00octet\x00blksize\x00", 4),
            (b"\x00\x01configs/startup.cfg\x00octet\x00blksize\x00" + b"9" * 60000 + b"\x00", 8),
            (b"\x00\x03\x00\x01data", 4),
            (b"\x00\x04\x00\x01", 4),
            (b"\x00\x06blksize\x00512\x00", 4),
            (b"\x00\x09\x00\x01", 4),
            (b"\xff\xff" + b"\xff" * 1000, 4),
        ]
        for packet, code in cases:
            with self.subTest(packet[:40]):
                self.client.ask(packet)
                if code is None:
                    self.assertTrue(self.client.quiet_for(0.3))
                else:
                    got, _ = self.client.receive()
                    self.assertEqual(got[:2], (ERROR, code))
                    self.assertTrue(got[2])
        # Padding after the options, as some boot ROMs send, is not an error.
        self.client.ask(request(RRQ, "configs/startup.cfg", tsize=0) + b"\0" * 20)
        self.assertEqual(self.client.receive()[0], (OACK, {"tsize": str(len(STARTUP))}))
        # A short packet inside a transfer ends that transfer with an error.
        self.client.send(b"\x00\x04")
        self.assertEqual(self.client.receive()[0][:2], (ERROR, 4))
        self.assertEqual(self.client.read("configs/startup.cfg"), (None, STARTUP))
        lines = self.stop(self.server)
        self.assertFalse([line for line in lines if " refused " in line], lines)

    def test_transfers_run_side_by_side(self):
        payload = bytes(range(256)) * 8
        with open(os.path.join(self.work, "configs/shared.bin"), "wb") as f:
            f.write(payload)
        clients = [self.new_client() for _ in range(6)]
        received = [b""] * len(clients)
        for i, client in enumerate(clients):
            if i % 2:
                client.ask(request(WRQ, f"configs/up{i}.bin"))
            else:
                client.ask(request(RRQ, "configs/shared.bin"))
        tids = set()
        pending = list(range(len(clients)))
        block = 0
        # Every transfer advances one block per round: all are open at once, each on its own TID.
        while pending:
            for i in list(pending):
                got, tid = clients[i].receive()
                tids.add(tid)
                if i % 2:
                    self.assertEqual(got[:2], (ACK, block))
                    chunk = payload[block * 512:(block + 1) * 512]
                    if block * 512 > len(payload):
                        pending.remove(i)
                        continue
                    clients[i].send(data(block + 1, chunk))
                else:
                    self.assertEqual(got[:2], (DATA, block + 1))
                    received[i] += got[2]
                    clients[i].send(ack(got[1]))
                    if len(got[2]) < 512:
                        pending.remove(i)
            block += 1
        self.assertEqual(len(tids), len(clients))
        for i in range(len(clients)):
            if i % 2:
                with open(os.path.join(self.work, f"configs/up{i}.bin"), "rb") as f:
                    self.assertEqual(f.read(), payload)
            else:
                self.assertEqual(received[i], payload)

    def test_a_lost_packet_is_sent_again_and_a_duplicate_ack_is_not_answered(self):
        with open(os.path.join(self.work, "configs/three.bin"), "wb") as f:
            f.write(b"a" * 512 + b"b" * 512 + b"c" * 10)
        # A timeout of 2 s leaves room to see that nothing more comes within half a second.
        self.client.ask(request(RRQ, "configs/three.bin", timeout=2))
        self.assertEqual(self.client.receive()[0], (OACK, {"timeout": "2"}))
        self.client.send(ack(0))
        first, _ = self.client.receive()
        self.assertEqual(first[:2], (DATA, 1))
        again, _ = self.client.receive()  # its ACK lost: the block comes again after the timeout
        self.assertEqual(again, first)
        self.client.send(ack(1))
        self.client.send(ack(1))
        self.assertEqual(self.client.receive()[0], (DATA, 2, b"b" * 512))
        # The second ACK 1 must not bring block 2 again (the Sorcerer's Apprentice).
        self.assertTrue(self.client.quiet_for(0.5))
        self.client.send(ack(2))
        self.assertEqual(self.client.receive()[0], (DATA, 3, b"c" * 10))
        self.client.send(ack(3))

        # A write whose ACK was lost: the client sends the block again, and it is stored once.
        self.client.ask(request(WRQ, "configs/twice.bin"))
        self.assertEqual(self.client.receive()[0], (ACK, 0, b""))
        for block in (1, 1, 2):
            self.client.send(data(block, bytes([48 + block]) * (512 if block == 1 else 3)))
            self.assertEqual(self.client.receive()[0], (ACK, block, b""))
        self.client.send(data(2, b"222"))  # the last ACK lost too: acknowledged again
        self.assertEqual(self.client.receive()[0], (ACK, 2, b""))
        with open(os.path.join(self.work, "configs/twice.bin"), "rb") as f:
            self.assertEqual(f.read(), b"1" * 512 + b"222")

    def test_a_silent_client_is_given_up_on(self):
        self.client.ask(request(RRQ, "configs/startup.cfg", timeout=1))
        self.assertEqual(self.client.receive()[0], (OACK, {"timeout": "1"}))
        copies = 0
        while True:
            got, _ = self.client.receive()
            if got[0] != OACK:
                break
            copies += 1
        self.assertGreater(copies, 0)
        self.assertEqual(got, (ERROR, 0, "timed out"))

    def test_a_write_is_seen_whole_or_not_at_all(self):
        target = os.path.join(self.work, "configs/startup.cfg")
        self.client.ask(request(WRQ, "configs/startup.cfg"))
        self.assertEqual(self.client.receive()[0][:2], (ACK, 0))
        self.client.send(data(1, b"n" * 512))
        self.assertEqual(self.client.receive()[0][:2], (ACK, 1))
        with open(target, "rb") as f:
            self.assertEqual(f.read(), STARTUP)  # half a file is not in its place
        self.assertEqual(len(self.hidden()), 1)
        # The client gives up: its part is gone.
        self.client.send(struct.pack("!HH", ERROR, 0) + b"gave up\0")
        self.assertTrue(wait_until(lambda: not self.hidden()))
        # A transfer running when the server stops is abandoned, and leaves nothing.
        self.client.ask(request(WRQ, "configs/late.cfg"))
        self.assertEqual(self.client.receive()[0][:2], (ACK, 0))
        self.client.send(data(1, b"n" * 512))
        self.assertEqual(self.client.receive()[0][:2], (ACK, 1))
        self.stop(self.server)
        self.assertEqual(self.client.receive()[0], (ERROR, 0, "the server is stopping"))
        self.assertEqual(self.hidden(), [])
        self.assertEqual(sorted(os.listdir(os.path.join(self.work, "configs"))), ["startup.cfg"])
        with open(target, "rb") as f:
            self.assertEqual(f.read(), STARTUP)

    def hidden(self):
        return [n for n in os.listdir(os.path.join(self.work, "configs")) if n.startswith(".")]

    def test_requests_for_what_is_not_a_file(self):
        os.mkfifo(os.path.join(self.work, "configs/pipe"))
        for opcode, rel, code in ((RRQ, "configs/none.cfg", 1), (RRQ, "configs", 2), (RRQ, "configs/pipe", 2),
                                  (WRQ, "configs/pipe", 2), (WRQ, "configs", 2), (WRQ, "configs/", 2),
                                  (WRQ, "no/such/folder.cfg", 1)):
            with self.subTest(opcode=opcode, path=rel):
                self.client.ask(request(opcode, rel))
                got, _ = self.client.receive()
                self.assertEqual(got[:2], (ERROR, code))
                self.assertTrue(got[2])
        self.assertEqual(self.client.read("configs/startup.cfg"), (None, STARTUP))


if __name__ == "__main__":
    unittest.main()
