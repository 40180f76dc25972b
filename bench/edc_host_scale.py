#!/usr/bin/env python3
"""Runs edc-host over generated projects of N devices on the embedded simulator.

Prints table rows for `make bench`: the connect step fanned out to 100 and 1000 devices (its time per device at
1000 against that at 100, so 1.0 is linear) and the memory per device (the peak RSS of a 1000-device run less
that of a 1-device run, over 999). Each figure is the median of its repetitions.
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

TYPES = [("EdgeRouter", "TELNET", 23), ("CoreSwitch", "SSH", 22)]


def write_project(path, devices):
    lines = ['settings:', '  DeviceConfigurator.rpcDefaultTimeoutSec: "120"', 'devices:']
    for i in range(devices):
        device_type, session_type, port = TYPES[i % len(TYPES)]
        lines += [
            f'  - name: dev{i}',
            f'    deviceType: {device_type}',
            f'    host: 192.0.2.{1 + i % 250}',
            '    enablePrivilege: false',
            '    ports:',
            f'      - {{name: p{i}-1, active: true}}',
            f'      - {{name: p{i}-2, active: false}}',
            '    session:',
            f'      Name: dev{i}-s',
            f'      SessionType: {session_type}',
            f'      Port: {port}',
            '      UserName: bench',
            '      Password: bench-secret-1',
        ]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


SEQUENCE = """steps:
  - command: ExternalDeviceSessionConnectCommand
    name: connect all
    properties: {HandleList: [project], WaitTime: 120}
  - command: ExternalDeviceSessionDisconnectCommand
    name: disconnect all
    properties: {HandleList: [project], WaitTime: 120}
"""


def run_once(host, data, work, devices, write=write_project, extra=()):
    """One edc-host run over a fresh copy of the library: (connect step ms, peak RSS in KiB)."""
    project = os.path.join(work, f"project{devices}.yaml")
    sequence = os.path.join(work, "sequence.yaml")
    report = os.path.join(work, "report.json")
    write(project, devices)
    with open(sequence, "w") as f:
        f.write(SEQUENCE)
    data_dir = os.path.join(work, "data")
    shutil.rmtree(data_dir, ignore_errors=True)
    shutil.copytree(data, data_dir)
    proc = subprocess.run(
        ["/usr/bin/time", "-v", host, "run", project, "--sequence", sequence, "--data-dir", data_dir,
         "--report", report, "--log-level", "warn", *extra],
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if proc.returncode != 0:
        sys.exit(f"edc-host failed over {devices} devices (status {proc.returncode}):\n{proc.stderr[-2000:]}")
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", proc.stderr).group(1))
    with open(report) as f:
        steps = json.load(f)["steps"]
    return steps[0]["durationMs"], peak


def host_arguments():
    """The options of a benchmark that runs edc-host: the program, the library it copies, the repetitions."""
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True, help="the edc-host program")
    parser.add_argument("--data", default=os.path.join(here, "..", "examples", "data"))
    parser.add_argument("--repetitions", type=int, default=5)
    return parser


def main():
    args = host_arguments().parse_args()

    with tempfile.TemporaryDirectory(prefix="edc-bench-") as work:
        runs = {n: [run_once(args.host, args.data, work, n) for _ in range(args.repetitions)] for n in (1, 100, 1000)}
    connect = {n: statistics.median(ms for ms, _ in runs[n]) for n in runs}
    peak = {n: statistics.median(kib for _, kib in runs[n]) for n in runs}

    per_device_100 = connect[100] / 100
    linearity = (connect[1000] / 1000) / per_device_100 if per_device_100 > 0 else float("inf")
    print(f"row: connect fanned out to N devices (edc-host step) | 100 / 1000 | "
          f"{connect[100]:.0f} ms / {connect[1000]:.0f} ms: per device x{linearity:.2f} at 1000 | linear in N")
    per_device_kib = (peak[1000] - peak[1]) / 999
    print(f"row: memory per device with the embedded simulator | 1000 devices | "
          f"{per_device_kib:.0f} KiB ({peak[1000] / 1024:.0f} MiB peak, {peak[1] / 1024:.0f} MiB at 1) | at most 32 KB")


if __name__ == "__main__":
    main()
