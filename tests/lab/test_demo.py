"""lab-demo end to end: a lab of three, vantor-agent and edc-host running the lab example; every step as
expected, and nothing of the lab or the agent left afterwards. Skipped (77) without root or without a built
vantor-agent."""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import labfixture as fx

BIN = os.environ.get("EDC_BIN_DIR") or os.path.join(fx.ROOT, "build", "default", "bin")


class DemoTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix=f"edc-lab-demo-test-{os.getpid()}-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)

    def test_the_demo_passes_and_leaves_nothing(self):
        outputs = os.path.join(self.tmp, "out")
        done = subprocess.run([os.path.join(fx.ROOT, "tools", "lab", "lab-demo"), "--outputs", outputs],
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=600,
                              env=dict(os.environ, EDC_BIN_DIR=BIN))
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        with open(os.path.join(outputs, "report.json")) as f:
            steps = json.load(f)["steps"]
        self.assertTrue(steps)
        self.assertEqual([s["name"] for s in steps if s["outcome"] != "passed"], [])
        configs = os.path.join(outputs, "data", "Templates", "ExternalDevice", "configs")
        for name in ("lab1-saved.cfg", "lab3-saved.cfg"):
            self.assertTrue(os.path.exists(os.path.join(configs, name)), name)

        m = re.search(r"lab of 3 in (\S+): 198\.(18|19)\.(\d+)\.0/24", done.stdout)
        self.assertIsNotNone(m, done.stdout)
        slot = (int(m.group(2)) - 18) * 256 + int(m.group(3))
        self.assertEqual(fx.remains(m.group(1), slot), [])
        self.assertFalse(os.path.exists(os.path.dirname(m.group(1))))  # the demo's temporary folder
        # The demo's agent named its work folder; agents of other tests name theirs.
        self.assertEqual(fx.live_processes_in(set(), os.path.dirname(m.group(1))), [])


if __name__ == "__main__":
    if not os.access(os.path.join(BIN, "vantor-agent"), os.X_OK):
        print(f"skipped: {BIN}/vantor-agent is not built")
        sys.exit(77)
    fx.main()
