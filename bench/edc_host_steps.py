#!/usr/bin/env python3
"""What a step of an edc-host run costs, against the same work at another size.

Prints table rows for `make bench`:
- a custom command on 10 devices with a library of 1000 device types against the same with the 2 types of the
  example (the time per step, from the ends of the steps in steps.csv);
- a run of 3000 steps at `--log-level debug` against twice a run of 1500 (the whole run's time);
- the time the results database adds per step at 1000 steps (runs with `--results-db` and without; every
  repetition appends to the same file, as runs do);
- the peak RSS of a run with every output (report, database, CSV, JUnit, HTML) against one with none.
Each figure is the median of its repetitions.
"""
import csv
import datetime
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

from edc_host_scale import host_arguments

DEVICES = 10


def write_project(path, devices):
    lines = ['settings:', '  DeviceConfigurator.rpcDefaultTimeoutSec: "120"', 'devices:']
    for i in range(devices):
        lines += [
            f'  - name: dev{i}',
            '    deviceType: EdgeRouter',
            f'    host: 192.0.2.{1 + i % 250}',
            '    enablePrivilege: false',
            '    session:',
            f'      Name: dev{i}-s',
            '      SessionType: TELNET',
            '      Port: 23',
            '      UserName: bench',
            '      Password: bench-secret-1',
        ]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def write_sequence(path, customs):
    """A connect of every device, then `customs` custom commands on all of them."""
    lines = ["steps:", "  - command: ExternalDeviceSessionConnectCommand",
             "    properties: {HandleList: [project], WaitTime: 60}"]
    for _ in range(customs):
        lines += ["  - command: ExternalDeviceCustom1Command", "    properties: {HandleList: [project], WaitTime: 60}"]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def make_library(example, target, types):
    """The example library with `types` - 2 more device types, each a copy of EdgeRouter with two profiles:
    about 12 files a type."""
    shutil.copytree(example, target)
    quorvel = os.path.join(target, "Templates", "ExternalDevice", "Quorvel")
    cases = os.path.join(quorvel, "test_cases")
    profiles = os.path.join(quorvel, "session_profiles")
    for n in range(types - 2):
        name = f"BenchType{n}"
        shutil.copytree(os.path.join(cases, "EdgeRouter"), os.path.join(cases, name))
        for kind, source in (("telnet", "EdgeRouter"), ("ssh", "CoreSwitch")):
            shutil.copyfile(os.path.join(profiles, f"common_{kind}_{source}.vxsp"),
                            os.path.join(profiles, f"common_{kind}_{name}.vxsp"))


def iso_ms(text):
    at = datetime.datetime.strptime(text, "%Y-%m-%dT%H:%M:%S.%fZ").replace(tzinfo=datetime.timezone.utc)
    return at.timestamp() * 1000


class Runner:
    def __init__(self, host, work):
        self.host = host
        self.work = work
        self.project = os.path.join(work, "project.yaml")
        write_project(self.project, DEVICES)

    def run(self, data, customs, extra=(), timed=False):
        """One run; returns (wall seconds, peak RSS KiB or None, its steps.csv rows or None)."""
        sequence = os.path.join(self.work, f"sequence{customs}.yaml")
        if not os.path.exists(sequence):
            write_sequence(sequence, customs)
        out = os.path.join(self.work, "out")
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        args = [self.host, "run", self.project, "--sequence", sequence, "--data-dir", data, *extra]
        if timed:
            args = ["/usr/bin/time", "-v", *args]
        started = datetime.datetime.now().timestamp()
        proc = subprocess.run(args, cwd=out, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        wall = datetime.datetime.now().timestamp() - started
        if proc.returncode != 0:
            sys.exit(f"edc-host failed (status {proc.returncode}): {' '.join(args)}\n{proc.stderr[-2000:]}")
        peak = None
        if timed:
            peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", proc.stderr).group(1))
        steps = None
        csv_dir = next((extra[i + 1] for i, a in enumerate(extra) if a == "--csv"), None)
        if csv_dir:
            with open(os.path.join(csv_dir, "steps.csv"), newline="") as f:
                steps = list(csv.DictReader(f))
        return wall, peak, steps

    def step_ms(self, data, customs, extra=()):
        """The time per custom step: from the end of the connect to the end of the last step, over their count."""
        csv_dir = os.path.join(self.work, "csv")
        _, _, steps = self.run(data, customs, (*extra, "--csv", csv_dir))
        return (iso_ms(steps[-1]["ended"]) - iso_ms(steps[0]["ended"])) / customs


def main():
    parser = host_arguments()
    parser.add_argument("--only", default="types,debug,db,memory", help="which rows, comma separated")
    parser.add_argument("--type-steps", type=int, default=300, help="custom steps of the library row")
    args = parser.parse_args()
    only = set(args.only.split(","))
    reps = args.repetitions

    with tempfile.TemporaryDirectory(prefix="edc-bench-steps-") as work:
        runner = Runner(args.host, work)
        small = os.path.join(work, "data2")
        shutil.copytree(args.data, small)

        if "types" in only:
            large = os.path.join(work, "data1000")
            make_library(args.data, large, 1000)
            per = {2: [], 1000: []}
            for _ in range(reps):  # interleaved, so that a busy moment of the machine hits both sides
                per[2].append(runner.step_ms(small, args.type_steps))
                per[1000].append(runner.step_ms(large, args.type_steps))
            two, thousand = statistics.median(per[2]), statistics.median(per[1000])
            print(f"library: {two:.3f} ms per step with 2 types, {thousand:.3f} ms with 1000", file=sys.stderr)
            print(f"row: a custom command on {DEVICES} devices with 1000 device types vs with 2 (edc-host step) | "
                  f"{args.type_steps} steps | {thousand / two:.2f} ({thousand:.2f} ms / {two:.2f} ms) | at most 1.1")
            shutil.rmtree(large)

        if "debug" in only:
            walls = {1500: [], 3000: []}
            for _ in range(reps):
                for n in (1500, 3000):
                    walls[n].append(runner.run(small, n, ("--log-level", "debug"))[0])
            half, whole = statistics.median(walls[1500]), statistics.median(walls[3000])
            print(f"debug: {half:.2f} s for 1500 steps, {whole:.2f} s for 3000", file=sys.stderr)
            print(f"row: a debug run of 3000 steps vs twice one of 1500 (edc-host) | {DEVICES} devices | "
                  f"{whole / (2 * half):.2f} ({whole:.1f} s / 2 x {half:.1f} s) | at most 1.5")

        if "db" in only:
            db = os.path.join(work, "results.db")
            steps = 1000
            per = {"db": [], "none": []}
            for _ in range(reps):
                per["none"].append(runner.step_ms(small, steps))
                per["db"].append(runner.step_ms(small, steps, ("--results-db", db)))
            none, with_db = statistics.median(per["none"]), statistics.median(per["db"])
            print(f"database: {with_db:.3f} ms per step with it, {none:.3f} ms without", file=sys.stderr)
            print(f"row: what the results database adds per step (edc-host, {DEVICES} devices, 110 values a step) | "
                  f"{steps} steps | {with_db - none:.2f} ms ({with_db:.2f} ms / {none:.2f} ms) | at most 0.5 ms")

        if "memory" in only:
            steps = 2800  # 110 result values a step: about 300,000 points
            out = os.path.join(work, "outputs")
            every = ("--report", os.path.join(out, "report.json"), "--results-db", os.path.join(out, "r.db"),
                     "--csv", os.path.join(out, "csv"), "--junit", os.path.join(out, "junit.xml"),
                     "--html", os.path.join(out, "report.html"))
            peaks = {"all": [], "none": []}
            for _ in range(reps):
                shutil.rmtree(out, ignore_errors=True)
                os.makedirs(out)
                peaks["none"].append(runner.run(small, steps, timed=True)[1])
                peaks["all"].append(runner.run(small, steps, every, timed=True)[1])
            none, every_peak = statistics.median(peaks["none"]), statistics.median(peaks["all"])
            print(f"memory: {every_peak / 1024:.0f} MiB peak with every output, {none / 1024:.0f} MiB with none",
                  file=sys.stderr)
            print(f"row: peak memory of a run with every output vs with none (edc-host) | "
                  f"{steps} steps, {steps * 110} points | {every_peak / none:.2f} ({every_peak / 1024:.0f} MiB / "
                  f"{none / 1024:.0f} MiB) | at most 1.3")


if __name__ == "__main__":
    main()
