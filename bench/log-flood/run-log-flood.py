#!/usr/bin/env python3
"""How much a stranger's REGISTER flood writes to Logs/ with logging on, loopback only.

Starts the built program in a folder of its own (a new "Config.a" from the
configuration maker, "Log=1", clock synchronisation off, two station legs
per session) on a free SIP port, then has SIPp send REGISTERs of accounts
that do not exist at a fixed rate: each registration is a REGISTER, its 401,
the REGISTER with (made-up) credentials and its 401. Reports the bytes that
Logs/ grew by and the number of REGISTERs sent. Bounded: COUNT registrations
at RATE a second, SIPp's own time-out, and the program is stopped with
SIGTERM at the end (killed only if it does not stop within 30 s).

    cmake --build build --target zelmora zelmora-make-config
    bench/log-flood/run-log-flood.py [--build build] [--count 15000] [--rate 1000]
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCENARIO = os.path.join(ROOT, "tests", "fixtures", "sipp", "register.xml")
sys.path.insert(0, os.path.join(ROOT, "bench", "support"))

from whole_program import free_udp_port, make_home, running_program


def folder_bytes(folder):
    total = 0
    for path, _, names in os.walk(folder):
        total += sum(os.path.getsize(os.path.join(path, name)) for name in names)
    return total


def count_challenges(folder):
    """SIPp's successful and failed registrations, from the last line of its -trace_stat file."""
    for name in os.listdir(folder):
        if name.endswith("_.csv"):
            with open(os.path.join(folder, name)) as stat:
                rows = [row.strip().split(";") for row in stat if row.strip()]
            if len(rows) >= 2:
                header, last = rows[0], rows[-1]
                return "%s" % dict((key, value) for key, value in zip(header, last) if key in ("SuccessfulCall(C)", "FailedCall(C)"))
    return "unknown"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--count", type=int, default=15000, help="registrations (two REGISTERs each)")
    parser.add_argument("--rate", type=int, default=1000, help="registrations a second")
    parser.add_argument("--show", type=int, default=0, help="print the first lines of each log file")
    options = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="log-flood-") as folder:
        port = free_udp_port()
        database = make_home(options.build, folder, port, "[SNTP]\nActive=0\n[SYSTEM]\nCalledLegCount=2\nLog=1\n")
        database.commit()
        database.close()
        strangers = os.path.join(folder, "strangers.csv")
        with open(strangers, "w") as accounts:
            accounts.write("SEQUENTIAL\n")
            for n in range(1000):
                accounts.write("77%05d;[authentication username=77%05d password=guess%d]\n" % (n, n, n))

        with running_program(os.path.join(options.build, "src", "app", "zelmora"), folder, port):
            logs = os.path.join(folder, "Logs")
            before = folder_bytes(logs)
            started = time.monotonic()
            seconds = options.count // options.rate + 30
            subprocess.run(["sipp", "127.0.0.1:%d" % port, "-sf", SCENARIO, "-inf", strangers, "-key", "expires",
                            "600", "-i", "127.0.0.1", "-p", "0", "-r", str(options.rate), "-m", str(options.count),
                            "-timeout", "%ds" % seconds, "-nostdin", "-buff_size", "4194304", "-trace_stat"],
                           cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=seconds + 30)
            answered = count_challenges(folder)
            elapsed = time.monotonic() - started
            time.sleep(1)
            grown = folder_bytes(logs) - before
        print("registrations %d (REGISTERs %d) in %.1f s, SIPp calls %s (each fails at the second 401); Logs/ grew by %d bytes (%.2f MB)"
              % (options.count, 2 * options.count, elapsed, answered, grown, grown / 1e6))
        for path, _, names in os.walk(logs):
            for name in sorted(names):
                print("  %s: %d bytes" % (os.path.relpath(os.path.join(path, name), logs),
                                          os.path.getsize(os.path.join(path, name))))
                with open(os.path.join(path, name), errors="replace") as lines:
                    for line in lines.readlines()[:options.show]:
                        print("    " + line.rstrip())


if __name__ == "__main__":
    main()
