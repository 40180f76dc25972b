#!/usr/bin/env python3
"""Runs results_store against a PostgreSQL server of its own and prints its table rows for `make bench`.

The server is Debian's postgresql: initdb into a temporary folder (as nobody when run as root: postgres
refuses root), a Unix socket in that folder only, with its defaults otherwise (fsync on), stopped and
removed at the end. Without the server programs, only the SQLite rows are measured.
"""
import argparse
import glob
import os
import pwd
import secrets
import shutil
import subprocess
import sys
import tempfile


def as_server_user():
    """The preexec function that runs a program as the server's user, when run as root."""
    if os.geteuid() != 0:
        return None
    nobody = pwd.getpwnam("nobody")

    def drop():
        os.setgroups([])
        os.setgid(nobody.pw_gid)
        os.setuid(nobody.pw_uid)
    return drop


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="the folder with results_store")
    parser.add_argument("--repetitions", type=int, default=5)
    args = parser.parse_args()
    bench = [os.path.join(args.bin, "results_store"), f"--benchmark_repetitions={args.repetitions}"]
    bindirs = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"))
    if not bindirs:
        print("PostgreSQL's server programs are missing (Debian package postgresql): SQLite only", file=sys.stderr)
        return subprocess.call(bench)
    bindir = os.path.dirname(bindirs[-1])
    folder = tempfile.mkdtemp(prefix="edc-pg-bench-")
    drop = as_server_user()
    try:
        if drop:
            nobody = pwd.getpwnam("nobody")
            os.chown(folder, nobody.pw_uid, nobody.pw_gid)
        password = secrets.token_hex(12)
        pwfile = os.path.join(folder, "pw")
        with open(pwfile, "w") as f:
            f.write(password + "\n")
        if drop:
            os.chown(pwfile, nobody.pw_uid, nobody.pw_gid)
        data = os.path.join(folder, "data")
        subprocess.run([f"{bindir}/initdb", "-D", data, "-U", "edc", "--auth=scram-sha-256", f"--pwfile={pwfile}",
                        "-E", "UTF8", "--no-locale"], check=True, stdout=subprocess.DEVNULL, preexec_fn=drop,
                       cwd=folder)
        os.remove(pwfile)
        with open(os.path.join(data, "postgresql.conf"), "a") as f:
            f.write(f"listen_addresses = ''\nunix_socket_directories = '{folder}'\n")
        ctl = [f"{bindir}/pg_ctl", "-D", data, "-l", os.path.join(folder, "server.log"), "-w"]
        subprocess.run(ctl + ["start"], check=True, stdout=subprocess.DEVNULL, preexec_fn=drop, cwd=folder)
        try:
            passfile = os.path.join(folder, "pgpass")
            with open(os.open(passfile, os.O_WRONLY | os.O_CREAT, 0o600), "w") as f:
                f.write(f"{folder}:5432:*:edc:{password}\n")
            env = dict(os.environ, PGPASSFILE=passfile, EDC_BENCH_PG=f"host={folder} user=edc dbname=postgres")
            return subprocess.call(bench, env=env)
        finally:
            subprocess.run(ctl + ["stop", "-m", "fast"], stdout=subprocess.DEVNULL, preexec_fn=drop, cwd=folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
