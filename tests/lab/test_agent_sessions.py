"""Many sessions through vantor-agent at once: 200 sessions (telnet and SSH) on two lab devices connect, run a
custom command and disconnect in one step each, every session with what its device says; no password reaches
the agent's log, its recording or any output. Skipped (77) without root or without a built vantor-agent."""

import json
import os
import subprocess
import sys
import unittest

import labfixture as fx

BIN = os.environ.get("EDC_BIN_DIR") or os.path.join(fx.ROOT, "build", "default", "bin")
SESSIONS = 200

SEQUENCE = """\
steps:
  - {command: ExternalDeviceSessionConnectCommand, name: connect all, properties: {HandleList: [project], WaitTime: 120}}
  - {command: ExternalDeviceCustom1Command, name: version everywhere, properties: {HandleList: [project], WaitTime: 120}}
teardown:
  - {command: ExternalDeviceSessionDisconnectCommand, name: disconnect all, properties: {HandleList: [project], WaitTime: 120}}
"""


def quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


class AgentSessionsTest(fx.TempFolderTest):
    def test_two_hundred_sessions_at_once(self):
        lab = self.lab(2)
        passwords = [lab.password(d["name"]) for d in lab.info["devices"]]
        lines = ["settings:", '  DeviceConfigurator.rpcDefaultTimeoutSec: "180"',
                 "  system.tclLibraryPath: /usr/share/tcltk/tcl8.6", "devices:"]
        for i in range(SESSIONS):
            d = lab.info["devices"][i % 2]
            ssh = i % 4 >= 2
            lines += [f"  - name: dev{i}", "    deviceType: LinuxHost", f"    host: {d['address']}",
                      "    enablePrivilege: false", "    session:", f"      Name: dev{i}-s",
                      f"      SessionType: {'SSH' if ssh else 'TELNET'}",
                      f"      Port: {d['sshPort'] if ssh else d['telnetPort']}", f"      UserName: {d['user']}",
                      f"      Password: {quoted(lab.password(d['name']))}"]
        project = os.path.join(self.tmp, "project.yaml")
        with open(os.open(project, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as f:
            f.write("\n".join(lines) + "\n")
        sequence = os.path.join(self.tmp, "sequence.yaml")
        with open(sequence, "w") as f:
            f.write(SEQUENCE)

        port_file, log, record = (os.path.join(self.tmp, n) for n in ("agent.port", "agent.log", "agent.rec"))
        with open(log, "w") as err:
            agent = subprocess.Popen([os.path.join(BIN, "vantor-agent"), "--listen", "127.0.0.1:0",
                                      "--port-file", port_file, "--known-hosts", lab.info["knownHosts"],
                                      "--home", os.path.join(self.tmp, "agent-home"), "--record", record],
                                     stdin=subprocess.DEVNULL, stdout=err, stderr=err)
        self.addCleanup(fx.end_process, agent)
        port = fx.wait_until(lambda: os.path.exists(port_file) and open(port_file).read().strip(), 10, 0.05)
        self.assertTrue(port, open(log).read())

        data = os.path.join(self.tmp, "data")
        subprocess.run(["cp", "-r", os.path.join(fx.ROOT, "examples", "data"), data], check=True)
        report = os.path.join(self.tmp, "report.json")
        done = subprocess.run([os.path.join(BIN, "edc-host"), "run", project, "--sequence", sequence,
                               "--vantor", f"127.0.0.1:{port}", "--data-dir", data, "--report", report],
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=600)
        self.assertEqual(done.returncode, 0, done.stdout[-3000:] + done.stderr[-3000:])
        with open(report) as f:
            result = json.load(f)
        self.assertEqual([(s["name"], s["outcome"]) for s in result["steps"]],
                         [("connect all", "passed"), ("version everywhere", "passed"),
                          ("disconnect all", "passed")])

        # Every session's text columns are its device's own `uname -sr` (columns 1-5 take numbers).
        uname = subprocess.run(["uname", "-sr"], capture_output=True, text=True, check=True).stdout.split()
        rows = [o for o in result["objects"] if o.get("class") == "ExternalDeviceCustom1CommandResults"]
        self.assertEqual(len(rows), SESSIONS)
        for row in rows:
            props = row["properties"]
            self.assertEqual([props["Column6"], props["Column7"]], uname, row)

        agent_log = open(log).read()
        for text, name in ((agent_log, "agent log"), (open(record).read(), "recording"),
                           (done.stdout + done.stderr, "terminal"), (open(report).read(), "report")):
            for password in passwords:
                self.assertNotIn(password, text, name)
        # Each session was logged in and out by its own transport.
        self.assertGreaterEqual(agent_log.count(": connected to "), SESSIONS)


if __name__ == "__main__":
    if not os.access(os.path.join(BIN, "vantor-agent"), os.X_OK):
        print(f"skipped: {BIN}/vantor-agent is not built")
        sys.exit(77)
    fx.main()
