"""The lab example through the plug-in, with the simulator in place of the lab and the agent (no root needed):
the project written from the template for a lab, and the sequence, run by edc-host; every request names the
LinuxHost test case, connect test case and session profile it should, and no password reaches an output."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
BIN = os.environ.get("EDC_BIN_DIR") or os.path.join(ROOT, "build", "default", "bin")
EXAMPLE = os.path.join(ROOT, "examples", "lab")

SCENARIO = """\
rules:
  - request: Dut_1.GetAllPorts
    PortList: [lo, eth0, eth1]
    PortStatusList: [UNKNOWN, UP, UP]
  - request: Dut_1.RequestPollingNotification
    notify: {intervalMs: 200, ColumnCount: 5, Result: ["0.25", "0.20", "0.15", "1", "97"]}
"""

# Request: the test cases it names, below the library's LinuxHost folder.
EXPECTED = {
    "Dut_1.CustomizedCommand": {"show_version.vxtc", "interface_counters.vxtc", "route_summary.vxtc"},
    "Dut_1.GetAllPorts": {"get_ports.vxtc"},
    "Dut_1.GetPortStatus": {"port_status.vxtc"},
    "Dut_1.RequestPortStatsNotification": {"port_stats.vxtc"},
    "Dut_1.RequestPollingNotification": {"load_average.vxtc"},
    "Dut_1.LoadConfig": {"load_config.vxtc"},
    "Dut_1.WriteConfig": {"write_config.vxtc"},
    "Dut_1.Reset": {"reset.vxtc"},
}


def member(request, name):
    return next((m["value"] for m in request["members"] if m["name"] == name), None)


class ExampleTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix=f"edc-lab-example-{os.getpid()}-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)

    def fake_lab(self):
        """A lab.json as `lab up` writes it, at documentation addresses the embedded simulator stands for."""
        devices, self.passwords = [], []
        for i in (1, 2, 3):
            password = f"pw-{i}-\"quoted\\-{os.getpid()}"
            path = os.path.join(self.tmp, f"password{i}")
            with open(path, "w") as f:
                f.write(password)
            self.passwords.append(password)
            devices.append({"name": f"lab{i}", "address": f"192.0.2.{10 + i}", "user": "labuser7",
                            "passwordFile": path})
        lab = os.path.join(self.tmp, "lab.json")
        with open(lab, "w") as f:
            json.dump({"hostAddress": "192.0.2.1", "devices": devices}, f)
        return lab

    def test_the_lab_sequence_runs_the_linuxhost_test_cases(self):
        project = os.path.join(self.tmp, "project.yaml")
        done = subprocess.run(["/usr/bin/python3", "-B", os.path.join(ROOT, "tools", "lab", "lab_project.py"),
                               os.path.join(EXAMPLE, "project.template.yaml"), self.fake_lab(), project],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(os.stat(project).st_mode & 0o777, 0o600)
        scenario = os.path.join(self.tmp, "scenario.yaml")
        with open(scenario, "w") as f:
            f.write(SCENARIO)
        data = os.path.join(self.tmp, "data")
        shutil.copytree(os.path.join(ROOT, "examples", "data"), data)
        record, report = os.path.join(self.tmp, "record.jsonl"), os.path.join(self.tmp, "report.json")
        run = subprocess.run([os.path.join(BIN, "edc-host"), "run", project,
                              "--sequence", os.path.join(EXAMPLE, "sequence.yaml"), "--data-dir", data,
                              "--scenario", scenario, "--record", record, "--report", report],
                             stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=300)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)

        with open(record) as f:
            requests = [r for r in map(json.loads, f) if r.get("kind") == "request"]
        library = os.path.join(data, "Templates", "ExternalDevice")
        folder = os.path.join(library, "Quorvel", "test_cases", "LinuxHost")
        named = {}
        for r in requests:
            path = member(r, "TestCaseFile")
            if r["request"] in EXPECTED:
                self.assertEqual(os.path.dirname(path), folder)
                named.setdefault(r["request"], set()).add(os.path.basename(path))
        self.assertEqual(named, EXPECTED)

        sessions = {member(r, "SessionName"): r for r in requests if r["request"] == "Dut_1.ConfigSession"}
        profiles = os.path.join(library, "Quorvel", "session_profiles")
        scripts = os.path.join(library, "EDCScript", "Vexor")
        for name, kind in (("lab1-telnet", "telnet"), ("lab2-telnet", "telnet"), ("lab3-ssh", "ssh")):
            with self.subTest(session=name):
                r = sessions[name]
                self.assertEqual((member(r, "SessionProfile"), member(r, "StartSessionTestCaseFile"),
                                  member(r, "StopSessionTestCaseFile")),
                                 (os.path.join(profiles, f"common_{kind}_LinuxHost.vxsp"),
                                  os.path.join(scripts, f"{kind}connection.vxtc"),
                                  os.path.join(scripts, "stopconnection.vxtc")))

        for name in ("lab1-saved.cfg", "lab3-saved.cfg"):
            self.assertTrue(os.path.exists(os.path.join(library, "configs", name)), name)
        with open(report) as f:
            outputs = run.stdout + run.stderr + f.read()
        with open(record) as f:
            outputs += f.read()
        for password in self.passwords:
            self.assertNotIn(password, outputs)
            self.assertNotIn(json.dumps(password)[1:-1], outputs)


if __name__ == "__main__":
    unittest.main(verbosity=2)
