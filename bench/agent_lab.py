#!/usr/bin/env python3
"""Runs agent_ssh against a lab of its own: vantor-agent and OpenSSH's client on the same devices.

Makes a lab (tools/lab/lab) of --devices devices, gives the lab's user a key made for this run, starts
vantor-agent (public-key login with that key, host keys from the lab's known_hosts) and one OpenSSH
ControlMaster per session (sessions spread over the devices in turn), and runs agent_ssh, which opens the
sessions on the agent and measures; its table rows go to stdout. Everything is removed at the end, also when
a step fails or the run is interrupted. Needs root (the lab); without it the rows say so.
"""
import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tools", "lab"))
from lab_device import end_all  # noqa: E402  (SIGTERM, then SIGKILL after a bound; collects each)
TEMPLATES = os.path.join(ROOT, "examples", "data", "Templates", "ExternalDevice")
# show_version.vxtc of the LinuxHost type sends this; the OpenSSH side runs the same.
COMMAND = "uname -sr"
READY_BOUND = 20.0  # seconds for the agent to listen and every master to log in
RUN_BOUND = 1800  # seconds for the whole measurement


class Interrupted(Exception):
    def __init__(self, signum):
        super().__init__(f"interrupted by signal {signum}")
        self.signum = signum


def on_signal(signum, frame):
    raise Interrupted(signum)


def tail(path, lines=5):
    try:
        with open(path, errors="replace") as f:
            return "; ".join(f.read().strip().splitlines()[-lines:]) or "no output"
    except OSError:
        return "no output"


def wait_for(what, ready, process, log):
    end = time.monotonic() + READY_BOUND
    while not ready():
        if process.poll() is not None:
            sys.exit(f"agent_lab: {what} ended with status {process.returncode}: {tail(log)}")
        if time.monotonic() > end:
            sys.exit(f"agent_lab: {what} not ready after {READY_BOUND:.0f} s: {tail(log)}")
        time.sleep(0.02)


def authorize(lab, public_key):
    """The run's key in every device user's authorized_keys (the devices' homes are the lab's own)."""
    for d in lab["devices"]:
        home = os.path.join(lab["dir"], d["name"], "home")
        st = os.stat(home)
        ssh_dir = os.path.join(home, ".ssh")
        os.makedirs(ssh_dir, mode=0o700, exist_ok=True)
        keys = os.path.join(ssh_dir, "authorized_keys")
        with open(keys, "w") as f:
            f.write(public_key)
        os.chmod(keys, 0o600)
        for path in (ssh_dir, keys):
            os.chown(path, st.st_uid, st.st_gid)


def ssh_options(lab, key):
    # No user or system configuration: only what is given here decides how the client connects.
    return ["ssh", "-F", "/dev/null", "-i", key, "-o", "IdentitiesOnly=yes", "-o", "BatchMode=yes",
            "-o", f"UserKnownHostsFile={lab['knownHosts']}", "-o", "GlobalKnownHostsFile=/dev/null",
            "-o", "StrictHostKeyChecking=yes", "-o", "ServerAliveInterval=2", "-o", "ServerAliveCountMax=3"]


def measure(args, work, children):
    lab_dir = os.path.join(work, "lab")
    done = subprocess.run([os.path.join(ROOT, "tools", "lab", "lab"), "up", "--count", str(args.devices), "--dir",
                           lab_dir, "--json"], stdout=subprocess.PIPE, text=True)
    if done.returncode != 0:
        sys.exit(f"agent_lab: lab up failed (status {done.returncode})")
    lab = json.loads(done.stdout)

    keys = os.path.join(work, "keys")
    os.mkdir(keys, 0o700)
    key = os.path.join(keys, "id_ed25519")
    subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "edc-bench", "-f", key], check=True)
    with open(key + ".pub") as f:
        authorize(lab, f.read())

    agent_log = os.path.join(work, "agent.log")
    port_file = os.path.join(work, "agent.port")
    with open(agent_log, "wb") as log:
        agent = subprocess.Popen([os.path.join(args.bin, "vantor-agent"), "--listen", "127.0.0.1:0", "--port-file",
                                  port_file, "--home", os.path.join(work, "agent-home"), "--known-hosts",
                                  lab["knownHosts"], "--key", key], stdin=subprocess.DEVNULL, stdout=log, stderr=log)
    children.append(agent)
    wait_for("vantor-agent", lambda: os.path.exists(port_file), agent, agent_log)
    with open(port_file) as f:
        port = f.read().strip()

    options = ssh_options(lab, key)
    sessions = []
    for i in range(args.sessions):
        d = lab["devices"][i % len(lab["devices"])]
        control = os.path.join(work, f"c{i}")
        target = f"{d['user']}@{d['address']}"
        master_log = os.path.join(work, f"master{i}.log")
        with open(master_log, "wb") as log:
            children.append(subprocess.Popen(options + ["-M", "-S", control, "-N", "-o", "ControlPersist=no", target],
                                             stdin=subprocess.DEVNULL, stdout=log, stderr=log))
        sessions.append({"name": f"bench{i + 1}", "host": d["address"], "user": d["user"], "prompt": d["prompt"],
                         "ssh": options + ["-S", control, "-o", "ControlMaster=no", target, COMMAND],
                         "control": control, "master": children[-1], "log": master_log})
    for s in sessions:
        wait_for(f"the OpenSSH master of {s['name']}", lambda: os.path.exists(s["control"]), s["master"], s["log"])

    setup = {
        "agent": f"127.0.0.1:{port}",
        "knownHosts": lab["knownHosts"],
        "key": key,
        "command": COMMAND,
        "profile": os.path.join(TEMPLATES, "Quorvel", "session_profiles", "common_ssh_LinuxHost.vxsp"),
        "startTestCase": os.path.join(TEMPLATES, "EDCScript", "Vexor", "sshconnection.vxtc"),
        "stopTestCase": os.path.join(TEMPLATES, "EDCScript", "Vexor", "stopconnection.vxtc"),
        "testCase": os.path.join(TEMPLATES, "Quorvel", "test_cases", "LinuxHost", "show_version.vxtc"),
        "sessions": [{k: s[k] for k in ("name", "host", "user", "prompt", "ssh")} for s in sessions],
    }
    setup_file = os.path.join(work, "setup.json")
    with open(setup_file, "w") as f:
        json.dump(setup, f)
    bench = subprocess.Popen([os.path.join(args.bin, "agent_ssh"), "--setup", setup_file,
                              f"--benchmark_repetitions={args.repetitions}"] + args.benchmark_flags)
    children.append(bench)
    try:
        status = bench.wait(timeout=RUN_BOUND)
    except subprocess.TimeoutExpired:
        sys.exit(f"agent_lab: agent_ssh did not end within {RUN_BOUND} s; agent: {tail(agent_log)}")
    if status != 0:
        sys.exit(f"agent_lab: agent_ssh failed (status {status}); agent: {tail(agent_log)}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="the folder of vantor-agent and agent_ssh")
    parser.add_argument("--devices", type=int, default=10, help="lab devices (1 to 50)")
    parser.add_argument("--sessions", type=int, default=100, help="sessions fanned out to, spread over the devices")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("benchmark_flags", nargs="*", help="more flags for agent_ssh (after --)")
    args = parser.parse_args()
    if not 1 <= args.devices <= 50 or args.sessions < 1:
        parser.error("give 1 to 50 devices and at least one session")
    missing = [p for p in ("vantor-agent", "agent_ssh") if not os.access(os.path.join(args.bin, p), os.X_OK)]
    if missing:
        print(f"row: vantor-agent over SSH vs OpenSSH's client on kept connections | 1, {args.sessions} | "
              f"skipped: {' and '.join(missing)} not built in {args.bin} | at most 1")
        return 0
    if os.geteuid() != 0:
        return subprocess.run([os.path.join(args.bin, "agent_ssh"), "--skip", str(args.sessions),
                               "needs root"]).returncode

    for s in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(s, on_signal)
    # The devices' users read their authorized keys below this folder.
    work = tempfile.mkdtemp(prefix="edc-bench-agent-")
    os.chmod(work, 0o755)
    children = []
    try:
        measure(args, work, children)
    except Interrupted as e:
        print(f"agent_lab: {e}; everything it made is removed", file=sys.stderr)
        return 128 + e.signum
    except KeyboardInterrupt:
        print("agent_lab: interrupted; everything it made is removed", file=sys.stderr)
        return 130
    finally:
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        for s in (signal.SIGTERM, signal.SIGHUP):
            signal.signal(s, signal.SIG_IGN)
        end_all(children)
        subprocess.run([os.path.join(ROOT, "tools", "lab", "lab"), "down", "--dir", os.path.join(work, "lab")],
                       stdout=subprocess.DEVNULL)
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
