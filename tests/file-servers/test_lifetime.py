"""How the servers start, where they listen, and when they end."""

import os
import select
import signal
import socket
import subprocess
import sys
import unittest

from fileservers import (FTP, TFTP, ServerTestCase, clean_environment, curl, free_port, gone, listens,
                         program, terminate, unique_name, wait_until)

LISTEN = {TFTP: "EDC_TFTP_LISTEN", FTP: "EDC_FTP_LISTEN"}
KIND = {TFTP: socket.SOCK_DGRAM, FTP: socket.SOCK_STREAM}


def arguments(name, folder):
    return ["-v", folder + "/"] if name == TFTP else [folder]


class StartTest(ServerTestCase):
    def refused(self, name, env):
        status, lines = self.run_program(name, arguments(name, self.work), env)
        self.assertNotEqual(status, 0)
        return lines

    def test_the_stop_block_must_be_the_starters_own(self):
        good = self.block()
        folder = "/dev/shm/" + unique_name()
        os.mkdir(folder)
        self.addCleanup(os.rmdir, folder)
        fifo = "/dev/shm/" + unique_name()
        os.mkfifo(fifo, 0o600)
        self.addCleanup(os.unlink, fifo)
        link = "/dev/shm/" + unique_name()
        os.symlink(good.path, link)
        self.addCleanup(os.unlink, link)
        missing = unique_name()
        cases = [  # EDC_STOP_BLOCK, the line that refuses it
            (None, "EDC_STOP_BLOCK is not set: the server watches the stop block its starter names"),
            ("", "EDC_STOP_BLOCK is not set: the server watches the stop block its starter names"),
            ("../shm/" + good.name, f"EDC_STOP_BLOCK='../shm/{good.name}' is not the plain name of a block in "
                                    "/dev/shm"),
            ("..", "EDC_STOP_BLOCK='..' is not the plain name of a block in /dev/shm"),
            (missing, f"cannot use the stop block /dev/shm/{missing}: No such file or directory"),
            (self.block(mode=0o620).name, "it is writable by group or others (mode 0620)"),
            (self.block(mode=0o606).name, "it is writable by group or others (mode 0606)"),
            (self.block(size=2).name, "it holds 2 bytes, not the 4 of a stop value"),
            (os.path.basename(folder), "it is not a regular file"),
            (os.path.basename(fifo), "it is not a regular file"),
            (os.path.basename(link), "it is a symbolic link"),
        ]
        for name in (TFTP, FTP):
            for block, reason in cases:
                with self.subTest(program=name, block=block):
                    env = clean_environment(EDC_STOP_BLOCK=block,
                                            **{LISTEN[name]: f"127.0.0.1:{free_port(KIND[name])}"})
                    lines = self.refused(name, env)
                    self.assertEqual(len(lines), 1, lines)
                    if block and reason.startswith("it "):
                        self.assertEqual(lines[0], f"{name}: cannot use the stop block /dev/shm/{block}: {reason}")
                    else:
                        self.assertEqual(lines[0], f"{name}: {reason}")

    def test_the_listen_address_is_never_every_address_unless_asked(self):
        block = self.block()
        for name in (TFTP, FTP):
            variable = LISTEN[name]
            cases = [  # environment, the line that refuses it
                ({}, f"no address to listen on: set {variable}=HOST:PORT"),
                ({"EDC_FILE_SERVER_ADDRESS": ""}, f"no address to listen on: set {variable}=HOST:PORT"),
                ({"EDC_FILE_SERVER_ADDRESS": "0.0.0.0"}, f"no address to listen on: set {variable}=HOST:PORT"),
                ({"EDC_FILE_SERVER_ADDRESS": "dut.local"}, "EDC_FILE_SERVER_ADDRESS='dut.local' is not an IPv4 "
                                                           "address"),
                ({variable: "nonsense"}, f"{variable}='nonsense' is not host:port"),
                ({variable: "localhost:2000"}, f"{variable}='localhost:2000' is not host:port"),
                ({variable: "127.0.0.1:0"}, f"{variable}='127.0.0.1:0' is not host:port"),
                ({variable: "127.0.0.1:65536"}, f"{variable}='127.0.0.1:65536' is not host:port"),
            ]
            for extra, line in cases:
                with self.subTest(program=name, env=extra):
                    env = clean_environment(EDC_STOP_BLOCK=block.name, **extra)
                    self.assertEqual(self.refused(name, env), [f"{name}: {line}"])

    def test_a_wrong_command_line_shows_the_usage(self):
        env = clean_environment(EDC_STOP_BLOCK=self.block().name)
        for name, usage in ((TFTP, 'usage: tftpSrv.exe -v "FOLDER/"'), (FTP, 'usage: ftpSrv.exe "FOLDER"')):
            for args in ([], [self.work, self.work], ["-v"] if name == TFTP else ["-v", self.work]):
                with self.subTest(program=name, args=args):
                    status, lines = self.run_program(name, args, env)
                    self.assertNotEqual(status, 0)
                    self.assertEqual(lines, [f"{name}: {usage}"])

    def test_a_port_in_use_is_named(self):
        for name in (TFTP, FTP):
            with self.subTest(name):
                taken = socket.socket(socket.AF_INET, KIND[name])
                self.addCleanup(taken.close)
                taken.bind(("127.0.0.1", 0))
                if name == FTP:
                    taken.listen()
                port = taken.getsockname()[1]
                env = clean_environment(EDC_STOP_BLOCK=self.block().name, **{LISTEN[name]: f"127.0.0.1:{port}"})
                self.assertEqual(self.refused(name, env),
                                 [f"{name}: cannot listen on 127.0.0.1:{port}: Address already in use"])

    def test_the_listen_variable_wins_over_the_address_given_to_the_device(self):
        server = self.start(TFTP, env={"EDC_FILE_SERVER_ADDRESS": "192.0.2.1"})
        self.assertEqual(curl(f"tftp://127.0.0.1:{server.port}/configs/startup.cfg").returncode, 0)
        self.stop(server)


class LifetimeTest(ServerTestCase):
    def test_a_signal_ends_the_server_cleanly(self):
        for name in (TFTP, FTP):
            for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
                with self.subTest(program=name, signal=number.name):
                    server = self.start(name)
                    server.process.send_signal(number)
                    self.assertTrue(server.ended())
                    self.assertEqual(server.process.returncode, 0, server.lines())
                    self.check_lines(server)

    def test_the_server_ends_with_its_parent(self):
        for name in (TFTP, FTP):
            with self.subTest(name):
                block = self.block()
                port = free_port(KIND[name])
                env = clean_environment(EDC_STOP_BLOCK=block.name, **{LISTEN[name]: f"127.0.0.1:{port}"})
                starter = subprocess.Popen(
                    [sys.executable, "-c", "import subprocess, sys, signal\n"
                     "p = subprocess.Popen(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)\n"
                     "print(p.pid, flush=True)\n"
                     "signal.pause()\n",
                     program(name)] + arguments(name, self.work),
                    env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
                pid = int(starter.stdout.readline())
                self.addCleanup(terminate, pid)
                self.assertTrue(wait_until(lambda: listens(pid, "udp" if name == TFTP else "tcp", "127.0.0.1",
                                                           port)))
                starter.kill()
                starter.wait()
                starter.stdout.close()
                self.assertTrue(wait_until(lambda: gone(pid)), f"{name} outlived its parent")

    def test_the_starters_descriptors_are_not_kept(self):
        for name in (TFTP, FTP):
            with self.subTest(name):
                read_end, write_end = os.pipe()
                self.addCleanup(os.close, read_end)
                server = self.start(name, pass_fds=(write_end,))
                os.close(write_end)
                # With the server holding no copy of the write end, the pipe reads as ended.
                readable, _, _ = select.select([read_end], [], [], 5)
                self.assertEqual(readable, [read_end])
                self.assertEqual(os.read(read_end, 1), b"")
                self.stop(server)


if __name__ == "__main__":
    unittest.main()
