"""The example library's LinuxHost type against a real lab device: every test case's steps, sent over a
telnet login to the lab's shell, find what their expects, captures, ports and counters look for, and the
configuration test cases move files through the project's own TFTP server on this machine's side of the
bridge. Steps are run as the test-case language says (send with placeholders, expect a literal, a regex or a
prompt of the type's session profile, the echoed line dropped, CR removed), so a test case that no longer
fits the device fails here."""

import glob
import os
import re
import shutil
import socket
import xml.etree.ElementTree as ET

import labfixture as fx

from labfixture import fileservers  # noqa: E402  (the file-server tests' fixture)

TYPE = os.path.join(fx.LIBRARY, "Quorvel", "test_cases", "LinuxHost")
SCRIPTS = os.path.join(fx.LIBRARY, "EDCScript", "Vexor")
PROFILE = os.path.join(fx.LIBRARY, "Quorvel", "session_profiles", "common_telnet_LinuxHost.vxsp")
PLACEHOLDERS = {"IpAddr", "SourceFileName", "FileNameToSave", "ActiveImmediately", "TftpPort", "FtpPort",
                "PortName", "PortNames", "HostName", "UserName", "SessionName", "Workspace", "Password",
                "PrivilegedPassword"}
PLACEHOLDER = re.compile(r"(?<!\$)\$\{([^}:]*)(:sh)?\}")


def prompts():
    """The Content texts of the item children of the profile's first prompts element."""
    first = ET.parse(PROFILE).getroot().find(".//prompts")
    return [item.findtext("Content") for item in first.findall("item")]


def steps(path):
    return ET.parse(path).getroot().find("steps").findall("step")


def fill(text, values):
    def put(m):
        value = values[m.group(1)]
        # ${NAME:sh}: one word of the shell, as the agent writes it
        return "'" + value.replace("'", "'\\''") + "'" if m.group(2) else value
    return PLACEHOLDER.sub(put, text).replace("$${", "${")


class Result:
    def __init__(self):
        self.columns, self.ports, self.counters, self.outputs = [], {}, {}, []


def run_test_case(session, path, values, bound=30.0):
    """Runs the test case's steps on a logged-in telnet session at its prompt."""
    result = Result()
    ends = [p.rstrip() for p in prompts()]
    for step in steps(path):
        send = step.find("send")
        if send is not None:
            session.send_line(fill(send.text or "", values))
        expect = step.find("expect")
        literal = (expect.text or "").rstrip() if expect is not None and not expect.get("regex") else ""
        regex = expect.get("regex") if expect is not None else None

        def done(text):
            out = text.replace("\r", "")
            if send is not None:  # the echoed line
                if "\n" not in out:
                    return None
                out = out.split("\n", 1)[1]
            if regex:
                found = re.search(regex, out, re.M)
            elif literal:
                found = out.rstrip().endswith(literal)
            else:
                found = any(out.rstrip().endswith(e) for e in ends)
            return (len(text), out) if found else None

        out = session.wait_for(done, bound=float(step.get("timeout", bound)))
        result.outputs.append(out)
        for capture in step.findall("capture"):
            matches = re.finditer(capture.get("regex"), out, re.M) if capture.get("all") == "true" else \
                [m for m in [re.search(capture.get("regex"), out, re.M)] if m]
            for m in matches:
                result.columns += [g or "" for g in m.groups()]
        for ports in step.findall("ports"):
            for m in re.finditer(ports.get("regex"), out, re.M):
                result.ports[m.group(int(ports.get("name")))] = m.group(int(ports.get("status"))).upper()
        for counters in step.findall("counters"):
            for m in re.finditer(counters.get("regex"), out, re.M):
                result.counters[m.group(int(counters.get("port")))] = (
                    int(m.group(int(counters.get("tx")))), int(m.group(int(counters.get("rx")))))
    return result


class LinuxHostTest(fx.TempFolderTest):
    def setUp(self):
        super().setUp()
        self.lab_ = self.lab(1)
        self.home = os.path.join(self.lab_.dir, "lab1", "home")
        self.session = fx.telnet_login(self.lab_, "lab1")
        self.addCleanup(self.session.close)
        self.session.read_until(r"lab1\$ $")
        self.workspace = os.path.join(self.tmp, "workspace")
        shutil.copytree(fx.LIBRARY, self.workspace)
        host = self.lab_.info["hostAddress"]
        self.tftp = self.start_tftp(host)
        self.values = {"IpAddr": host, "TftpPort": str(self.tftp.port), "FtpPort": "21",
                       "SourceFileName": "configs/linuxhost-startup.cfg",
                       "FileNameToSave": "configs/lab1-saved.cfg", "ActiveImmediately": "1"}

    def start_tftp(self, host):
        """The project's TFTP server on the workspace copy, listening on the host's side of the bridge."""
        block = fileservers.Block()
        self.addCleanup(block.remove)
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind((host, 0))
        port = s.getsockname()[1]
        s.close()
        env = fileservers.clean_environment(EDC_STOP_BLOCK=block.name, EDC_TFTP_LISTEN=f"{host}:{port}")
        server = fileservers.Server(fileservers.TFTP, [fileservers.program(fileservers.TFTP), "-v",
                                                       self.workspace + "/"],
                                    env, os.path.join(self.tmp, "tftp.log"), port, block)
        self.addCleanup(server.kill)
        self.assertTrue(server.ready(host), server.lines())
        return server

    def run_case(self, path, **values):
        return run_test_case(self.session, path, dict(self.values, **values))

    def read(self, *parts):
        with open(os.path.join(*parts)) as f:
            return f.read()

    def test_the_test_cases_name_known_placeholders_and_the_type_profile(self):
        files = sorted(glob.glob(os.path.join(TYPE, "*.vxtc")))
        mapped = re.findall(r'template="\./([^"]+)"', self.read(TYPE, "CommandMap.xml"))
        self.assertEqual(sorted(os.path.join(TYPE, m) for m in mapped), files)
        for path in files:
            with self.subTest(path=os.path.basename(path)):
                lines = self.read(path).splitlines()
                # The lines the plug-in reads when it syncs a type: the session type and the profile.
                self.assertIn('<sessionProperties type="ssh">', [ln.strip() for ln in lines])
                self.assertIn("<body>project:/Quorvel/session_profiles/common_ssh_LinuxHost.vxsp</body>",
                              [ln.strip() for ln in lines])
                for step in steps(path):
                    send = step.find("send")
                    names = {m.group(1) for m in PLACEHOLDER.finditer(send.text or "")} if send is not None else set()
                    self.assertLessEqual(names, PLACEHOLDERS)

    def test_connect_and_disconnect_find_a_prompt(self):
        for name in ("telnetconnection.vxtc", "sshconnection.vxtc", "stopconnection.vxtc"):
            with self.subTest(name=name):
                self.assertEqual(self.run_case(os.path.join(SCRIPTS, name)).outputs, ["lab1$ "])

    def test_version_ports_counters_and_load_are_read(self):
        release = os.uname().release
        numbers = re.match(r"(\d+)\.(\d+)(?:\.(\d+))?", release).groups("")
        self.assertEqual(self.run_case(os.path.join(TYPE, "show_version.vxtc")).columns,
                         list(numbers) + ["", "", "Linux", release])

        for name in ("get_ports.vxtc", "port_status.vxtc"):
            with self.subTest(name=name):
                self.assertEqual(self.run_case(os.path.join(TYPE, name)).ports,
                                 {"lo": "UNKNOWN", "eth0": "UP", "eth1": "UP"})

        counters = self.run_case(os.path.join(TYPE, "port_stats.vxtc")).counters
        self.assertEqual(sorted(counters), ["eth0", "eth1", "lo"])
        self.assertGreater(counters["eth0"][0], 0)  # this very session's packets
        self.assertGreater(counters["eth0"][1], 0)

        columns = self.run_case(os.path.join(TYPE, "interface_counters.vxtc")).columns
        self.assertEqual(len(columns), 4)
        self.assertTrue(all(c.isdigit() and int(c) > 0 for c in columns), columns)

        # A lab of one: lab1's eth1 has no neighbour and no address, so one route (the subnet) and two
        # addresses (lo, eth0).
        self.assertEqual(self.run_case(os.path.join(TYPE, "route_summary.vxtc")).columns, ["1", "2"])

        load = self.run_case(os.path.join(TYPE, "load_average.vxtc")).columns
        self.assertEqual(len(load), 5)
        self.assertTrue(all(re.fullmatch(r"\d+(\.\d+)?", c) for c in load), load)
        self.assertGreaterEqual(int(load[4]), int(load[3]))

    def test_configurations_move_through_the_tftp_server(self):
        startup = self.read(self.home, "startup.cfg")
        source = self.read(self.workspace, "configs", "linuxhost-startup.cfg")

        self.run_case(os.path.join(TYPE, "load_config.vxtc"), ActiveImmediately="0")
        self.assertEqual(self.read(self.home, "candidate.cfg"), source)
        self.assertEqual(self.read(self.home, "running.cfg"), startup)
        self.run_case(os.path.join(TYPE, "load_config.vxtc"))
        self.assertEqual(self.read(self.home, "running.cfg"), source)

        self.run_case(os.path.join(TYPE, "write_config.vxtc"))
        self.assertEqual(self.read(self.workspace, "configs", "lab1-saved.cfg"), source)

        self.run_case(os.path.join(TYPE, "reset.vxtc"))
        self.assertEqual(self.read(self.home, "running.cfg"), startup)

    def test_a_failed_transfer_never_shows_what_its_step_waits_for(self):
        first = steps(os.path.join(TYPE, "load_config.vxtc"))[0]
        missing = dict(self.values, SourceFileName="configs/none.cfg")
        self.session.send_line(fill(first.find("send").text, missing))
        out = self.session.read_until(r"\n.*\$ $", bound=30).replace("\r", "")
        self.assertIn("curl: (", out)
        self.assertIsNone(re.search(first.find("expect").get("regex"), out.split("\n", 1)[1], re.M), out)


if __name__ == "__main__":
    fx.main()
