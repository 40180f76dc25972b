#!/usr/bin/env python3
"""Runs edc-host over a project of 100,000 devices, with the embedded simulator and with a vantor-sim of its own.

Prints table rows for `make bench`, one run each (a run takes most of a minute): the connect step's time per
device, and the host's memory per device (the peak RSS of the run less that of a 1-device run, over the devices
between). Every device has a port and a session; the devices share one connection to the Device Vantor.
"""
import argparse
import os
import socket
import subprocess
import tempfile
import time

from edc_host_scale import TYPES, run_once


def write_project(path, devices):
    # One line per device: 100,000 of them stay under the 16 MiB an input file may hold.
    lines = ['settings:', '  DeviceConfigurator.rpcDefaultTimeoutSec: "120"', 'devices:']
    for i in range(devices):
        device_type, session_type, _ = TYPES[i % len(TYPES)]
        lines.append(f'  - {{name: d{i}, deviceType: {device_type}, host: 192.0.2.{1 + i % 250}, ports: [p{i}], '
                     f'session: {{Name: d{i}-s, SessionType: {session_type}, UserName: b, Password: bench-secret-1}}}}')
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def with_vantor(sim, external, run):
    """Runs `run(vantor)` against the embedded simulator, or a vantor-sim process started for it."""
    if not external:
        return run("embedded")
    port = free_port()
    proc = subprocess.Popen([sim, "--listen", f"127.0.0.1:{port}"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.05)
        return run(f"127.0.0.1:{port}")
    finally:
        proc.terminate()
        proc.wait()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True, help="the edc-host program")
    parser.add_argument("--sim", required=True, help="the vantor-sim program")
    parser.add_argument("--data", default=os.path.join(here, "..", "examples", "data"))
    parser.add_argument("--devices", type=int, default=100000)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="edc-bench-devices-") as work:
        for external in (False, True):
            kind = "a vantor-sim of its own" if external else "the embedded simulator"
            def run(devices):
                return with_vantor(args.sim, external, lambda v: run_once(
                    args.host, args.data, work, devices, write_project, ("--vantor", v)))
            _, base = run(1)
            ms, peak = run(args.devices)
            n = args.devices
            print(f"row: connect of N devices, per device, with {kind} (edc-host step, one run) | {n} | "
                  f"{ms / n:.3f} ms ({ms / 1000:.1f} s in all) | at most 1 ms")
            print(f"row: host memory per device with {kind} (one run) | {n} | "
                  f"{(peak - base) / (n - 1):.1f} KiB ({peak / 1024:.0f} MiB peak, {base / 1024:.0f} MiB at 1) "
                  f"| at most 32 KB")


if __name__ == "__main__":
    main()
