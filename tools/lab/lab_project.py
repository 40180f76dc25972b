#!/usr/bin/python3
"""lab_project.py TEMPLATE LAB_JSON OUT: a project file for edc-host from a template and a lab.

The template names a device's fields as @NAME.FIELD@: @lab1.address@, @lab1.user@, @lab1.password@ (read
from the device's password file) and the lab's own @lab.hostAddress@. OUT holds passwords, so it is
written for its owner only and replaced whole; nothing is printed of it. A field the lab does not have is an
error naming it and the template's line.
"""

import json
import os
import re
import sys
import tempfile

FIELD = re.compile(r"@([A-Za-z0-9_-]+)\.([A-Za-z]+)@")


def yaml_double_quoted(text):
    # Values go between double quotes in the template; these are the characters that would end or bend one.
    return text.replace("\\", "\\\\").replace('"', '\\"')


def values(lab):
    table = {("lab", "hostAddress"): lab["hostAddress"]}
    for d in lab["devices"]:
        table[(d["name"], "address")] = d["address"]
        table[(d["name"], "user")] = d["user"]
        with open(d["passwordFile"]) as f:
            table[(d["name"], "password")] = yaml_double_quoted(f.read())
    return table


def fill(template_path, lab):
    table = values(lab)
    out = []
    with open(template_path) as f:
        for number, line in enumerate(f, 1):
            def put(m):
                key = (m.group(1), m.group(2))
                if key not in table:
                    raise ValueError(f"{template_path}:{number}: the lab has no {m.group(0).strip('@')}")
                return table[key]
            out.append(FIELD.sub(put, line))
    return "".join(out)


def write_private(path, text):
    folder = os.path.dirname(os.path.abspath(path))
    fd, temp = tempfile.mkstemp(dir=folder, prefix=".project-")  # mode 0600
    try:
        with os.fdopen(fd, "w") as f:
            f.write(text)
        os.replace(temp, path)
    except BaseException:
        os.unlink(temp)
        raise


def main(argv):
    if len(argv) != 3:
        print("usage: lab_project.py TEMPLATE LAB_JSON OUT", file=sys.stderr)
        return 2
    template, lab_json, out = argv
    try:
        with open(lab_json) as f:
            lab = json.load(f)
        write_private(out, fill(template, lab))
    except KeyError as e:
        print(f"lab_project.py: {lab_json} has no {e} field", file=sys.stderr)
        return 1
    except (OSError, ValueError) as e:
        print(f"lab_project.py: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
