#!/usr/bin/env python3
"""Stations that keep their registration fresh, loopback only.

Starts the registrar bench server (registrar_bench_server from the build
folder) on 127.0.0.1 with the stations asked for, and one SIPp process in
which each station registers once, then refreshes its registration every
--interval seconds, --refreshes times, with credentials for the nonce it was
given last (tests/fixtures/sipp/register-refreshes.xml: SIPp counts nc up
with each REGISTER, as a station that keeps its nonce does). A refresh told
its nonce is stale answers the new nonce at once; that counts as a stale
answer, not as a failure. Reports the stations whose registration failed (any
answer but 200, or none), the refreshes and the stale answers. Ends by itself
after about refreshes x interval seconds.

    cmake --build build --target registrar_bench_server
    bench/registrar/run-refresh-load.py [--build build] [--stations 20] [--interval 60] [--refreshes 10]
"""

import argparse
import glob
import os
import subprocess
import sys
import tempfile

from bench_server import find_server, running_server

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCENARIO = os.path.join(ROOT, "tests", "fixtures", "sipp", "register-refreshes.xml")


def read_statistics(folder):
    """Successful and failed calls from SIPp's last statistics line; (-1, -1) without one."""
    for path in glob.glob(os.path.join(folder, "*_.csv")):
        with open(path) as stat:
            lines = [line.rstrip("\n").split(";") for line in stat if line.strip()]
        if len(lines) >= 2:
            header = lines[0]
            return int(lines[-1][header.index("SuccessfulCall(C)")]), int(lines[-1][header.index("FailedCall(C)")])
    return -1, -1


def count_log_lines(folder, word):
    count = 0
    for path in glob.glob(os.path.join(folder, "*_logs.log")):
        with open(path, errors="replace") as log:
            count += sum(1 for line in log if line.startswith(word + " "))
    return count


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--server", help="the server program (default: the one in the build folder)")
    parser.add_argument("--stations", type=int, default=20)
    parser.add_argument("--interval", type=int, default=60, help="seconds between a station's refreshes")
    parser.add_argument("--refreshes", type=int, default=10, help="refreshes per station after its registration")
    options = parser.parse_args()

    server_program = options.server or find_server(options.build)
    print("server %s, %d stations, a refresh every %d s, %d refreshes each" % (
        server_program, options.stations, options.interval, options.refreshes), flush=True)
    with running_server(server_program, options.stations) as (server, port):
        with tempfile.TemporaryDirectory(prefix="zelmora-refresh-") as folder:
            users = os.path.join(folder, "users.csv")
            with open(users, "w") as csv:
                csv.write("SEQUENTIAL\n")
                for account in range(1000, 1000 + options.stations):
                    csv.write("%d;[authentication username=%d password=secret%d]\n" % (account, account, account))
            run_seconds = options.interval * options.refreshes + 60
            arguments = ["sipp", "127.0.0.1:%d" % port, "-sf", SCENARIO, "-inf", users,
                         "-key", "refreshes", str(options.refreshes), "-d", str(options.interval * 1000),
                         "-i", "127.0.0.1", "-p", "0", "-r", "10", "-m", str(options.stations),
                         "-timeout", "%ds" % run_seconds, "-timeout_error", "-nostdin",
                         "-trace_stat", "-trace_logs", "-trace_err"]
            with open(os.path.join(folder, "sipp.log"), "w") as log:
                try:
                    status = subprocess.run(arguments, cwd=folder, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                            timeout=run_seconds + 30).returncode
                except subprocess.TimeoutExpired:
                    status = -1
            successful, failed = read_statistics(folder)
            refreshed = count_log_lines(folder, "REFRESHED")
            stale = count_log_lines(folder, "STALE")
            print("SIPp status %d; stations registered throughout %d, failed %d; refreshes %d of %d, "
                  "answered stale %d" % (status, successful, failed, refreshed, options.stations * options.refreshes,
                                         stale))
            if failed != 0 or successful != options.stations:
                for path in glob.glob(os.path.join(folder, "*_errors.log")):
                    with open(path, errors="replace") as errors:
                        print(errors.read()[-4000:])
            return 0 if status == 0 and failed == 0 and successful == options.stations else 1


if __name__ == "__main__":
    sys.exit(main())
