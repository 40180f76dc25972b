"""What runs while a lab is up: one supervisor for the lab and, below it, one process per device.

    lab_device.py supervise DIR       started by `lab up`, detached; ends the devices when it is told to end
    lab_device.py device DIR NAME     in the device's network namespace and a private mount and UTS
                                      namespace of its own: mounts the device's passwd, shadow and group,
                                      starts sshd, and hands every telnet connection to telnetd

The supervisor is the devices' parent, so their ends are collected even where the machine's init does not
collect orphans. `lab down` ends the supervisor and then every process left in the devices' namespaces.
"""

import json
import os
import select
import signal
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.realpath(__file__))
STOP_BOUND = 3.0


class Stop(Exception):
    pass


def on_signal(signum, frame):
    raise Stop()


def ignore_signals():
    """An ending process finishes its cleanup whatever arrives meanwhile."""
    for s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(s, signal.SIG_IGN)


def log(text):
    print(f"{time.strftime('%H:%M:%S')} {text}", flush=True)


def load_lab(lab_dir):
    with open(os.path.join(lab_dir, "lab.json")) as f:
        return json.load(f)


def end_all(processes):
    """SIGTERM, then SIGKILL after the bound; collects each."""
    for p in processes:
        if p.poll() is None:
            p.terminate()
    end = time.monotonic() + STOP_BOUND
    for p in processes:
        try:
            p.wait(timeout=max(0.0, end - time.monotonic()))
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


def supervise(lab_dir):
    lab = load_lab(lab_dir)
    children = []
    try:
        for d in lab["devices"]:
            out = open(os.path.join(lab_dir, d["name"], "device.log"), "ab")
            children.append(subprocess.Popen(
                ["ip", "netns", "exec", d["namespace"], "unshare", "--mount", "--uts", "--propagation",
                 "private", "/usr/bin/python3", "-B", os.path.realpath(__file__), "device", lab_dir,
                 d["name"]],
                stdin=subprocess.DEVNULL, stdout=out, stderr=out))
            out.close()
        log(f"supervising {len(children)} devices")
        while True:
            pid, status = os.wait()
            for p, d in zip(children, lab["devices"]):
                if p.pid == pid:
                    p.returncode = os.waitstatus_to_exitcode(status)
                    log(f"{d['name']} ended with status {p.returncode}")
    except Stop:
        log("told to end")
    except ChildProcessError:
        log("every device ended")
    finally:
        ignore_signals()
        end_all(children)
    return 0


def mount_device_files(device_dir, name):
    # Only this namespace sees these mounts: the machine's passwd, shadow, group, /run and /var/log stay as
    # they are, and the device's logins (utmp, wtmp, lastlog) are written to memory of its own.
    for f in ("passwd", "shadow", "group"):
        subprocess.run(["mount", "--bind", os.path.join(device_dir, "etc", f), f"/etc/{f}"], check=True)
    for target, label in (("/run", "lab-run"), ("/var/log", "lab-log")):
        subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=0755,size=16m", label, target], check=True)
    os.mkdir("/run/sshd", 0o755)  # sshd's privilege separation folder
    socket.sethostname(name)


def serve_telnet(address, port, sshd):
    """Accepts telnet connections and gives each to telnetd (inetd style: the socket is its stdin, stdout
    and stderr; telnetd runs /bin/login on a terminal of its own). Returns when sshd ends or on Stop."""
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind((address, port))
    server.listen(64)
    children = set()
    try:
        while sshd.poll() is None:
            ready, _, _ = select.select([server], [], [], 0.5)
            children -= reap(children)
            if not ready:
                continue
            conn, peer = server.accept()
            pid = os.fork()
            if pid == 0:
                try:
                    for fd in (0, 1, 2):
                        os.dup2(conn.fileno(), fd)
                    os.closerange(3, 1 << 16)
                    os.execv("/usr/sbin/telnetd", ["telnetd", "-h"])
                finally:
                    os._exit(127)
            conn.close()
            children.add(pid)
        log(f"sshd ended with status {sshd.returncode}")
    finally:
        server.close()
        for pid in children:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass


def reap(pids):
    done = set()
    for pid in pids:
        try:
            if os.waitpid(pid, os.WNOHANG)[0] == pid:
                done.add(pid)
        except ChildProcessError:
            done.add(pid)
    return done


def device(lab_dir, name):
    lab = load_lab(lab_dir)
    d = next(x for x in lab["devices"] if x["name"] == name)
    device_dir = os.path.join(lab_dir, name)
    mount_device_files(device_dir, name)
    sshd_log = open(os.path.join(device_dir, "sshd.log"), "ab")
    sshd = subprocess.Popen(["/usr/sbin/sshd", "-D", "-e", "-f", os.path.join(device_dir, "sshd_config")],
                            stdin=subprocess.DEVNULL, stdout=sshd_log, stderr=sshd_log)
    sshd_log.close()
    log(f"{name}: sshd on {d['address']}:{d['sshPort']}, telnet on {d['address']}:{d['telnetPort']}")
    try:
        serve_telnet(d["address"], d["telnetPort"], sshd)
        return 1
    except Stop:
        return 0
    finally:
        ignore_signals()
        end_all([sshd])


def main(argv):
    for s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(s, on_signal)
    if len(argv) == 2 and argv[0] == "supervise":
        return supervise(argv[1])
    if len(argv) == 3 and argv[0] == "device":
        try:
            return device(argv[1], argv[2])
        except (OSError, subprocess.CalledProcessError, StopIteration, ValueError) as e:
            log(f"{argv[2]} cannot start: {e or 'not in lab.json'}")
            return 1
    print("usage: lab_device.py supervise DIR | device DIR NAME", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
