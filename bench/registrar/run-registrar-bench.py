#!/usr/bin/env python3
"""REGISTER load on the registrar, loopback only.

Starts the bench server (registrar_bench_server from the build folder) on
127.0.0.1 with the number of stations asked for, then drives SIPp at rising
rates of registrations; each registration is a REGISTER, its 401 and the
REGISTER with credentials and its 200. The load comes from two SIPp
processes side by side: one alone cannot read the answers fast enough from
about 12,000 registrations/s and drops them in its own socket, whatever the
server. Reports, per rate, the failed registrations, the 401s to a REGISTER
with credentials among their causes ("401 cred": the credentials refused,
"stale": refused with stale=true, their nonce having expired; the
scenario's station does not register again after either), the registrations
answered per second while the load was offered (the median second), the
accepted ones over the whole run including the retransmissions' tail
("achieved"), the 99th-percentile answer time of the challenge and of the
accepted REGISTER and the server's CPU time per accepted registration, and at
the end the highest rate without a failed registration. Stops at the first failing rate (unless --all) or when the time
budget is spent. For a run on two cores: taskset -c 0,1 bench/registrar/...

    cmake -S . -B build -DZELMORA_BENCH=ON && cmake --build build --target registrar_bench_server
    bench/registrar/run-registrar-bench.py [--build build] [--stations 10000] [--seconds 5] [--rates 1000,8000]
"""

import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile
import time

from bench_server import find_server, running_server

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCENARIO = os.path.join(ROOT, "tests", "fixtures", "sipp", "register.xml")
RATES = [500, 1000, 2000, 4000, 8000, 12000, 16000]
BUDGET_SECONDS = 300


def percentile(values, fraction):
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def median(values):
    return percentile(values, 0.5)


def read_response_times(folder):
    """Response times in ms by rtd number, from SIPp's -trace_rtt file."""
    times = {}
    for path in glob.glob(os.path.join(folder, "*_rtt.csv")):
        with open(path) as rtt:
            for line in rtt:
                fields = line.strip().split(";")
                if len(fields) < 3 or not fields[2].isdigit():
                    continue
                times.setdefault(int(fields[2]), []).append(float(fields[1]))
        os.remove(path)
    return times


def run_rate(port, rate, seconds, folder, users, processes):
    """Drives the rate from `processes` SIPp processes side by side, each with its share and its own stations."""
    calls = rate * seconds
    runs = []
    started = time.monotonic()
    for index in range(processes):
        share = rate // processes + (1 if index < rate % processes else 0)
        arguments = ["sipp", "127.0.0.1:%d" % port, "-sf", SCENARIO, "-inf", users[index], "-key", "expires", "600",
                     "-i", "127.0.0.1", "-p", "0", "-r", str(share), "-m", str(share * seconds),
                     "-timeout", "%ds" % (seconds + 20), "-timeout_error", "-nostdin", "-buff_size", "4194304",
                     "-trace_rtt", "-rtt_freq", "1", "-trace_stat", "-trace_err", "-fd", "1"]
        log = open(os.path.join(folder, "sipp-%d.log" % index), "w")
        runs.append((subprocess.Popen(arguments, cwd=folder, stdin=subprocess.DEVNULL, stdout=log, stderr=log), log))
    status = 0
    for process, log in runs:
        try:
            code = process.wait(timeout=max(1, started + seconds + 30 - time.monotonic()))
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            code = -1
        log.close()
        status = status or code
    elapsed = time.monotonic() - started
    # A registration that did not end with its 200 failed, also when SIPp
    # gave up waiting for it.
    successful, per_second, causes = read_statistics(folder)
    failed = calls - successful if successful >= 0 else -1
    if failed > 0:
        # What SIPp ended with a failure, and what was still open when its time ran out.
        causes["still open at SIPp's time-out"] = failed - sum(causes.values())
        print("failed: " + ", ".join("%s %d" % (cause, count) for cause, count in causes.items() if count))
    return status, failed, read_refusals(folder), elapsed, per_second, read_response_times(folder)


def read_refusals(folder):
    """The 401s to a REGISTER with credentials that made a registration fail, from SIPp's -trace_err files.

    Returns those without and those with stale=true (a nonce that expired:
    the scenario's station does not register again after one). Other
    failures are not counted here: above capacity most are a late 401 to a
    retransmitted first REGISTER, which SIPp takes for an unexpected message
    since its To tag differs from the first 401's.
    """
    refused = 0
    stale = 0
    for path in glob.glob(os.path.join(folder, "*_errors.log")):
        with open(path, errors="replace") as errors:
            text = errors.read()
        os.remove(path)
        for answer in re.findall(r"received '(SIP/2\.0 401 [^']*)'", text):
            if re.search(r"CSeq: *2 REGISTER", answer):
                if "stale=true" in answer:
                    stale += 1
                else:
                    refused += 1
    return refused, stale


FAILURE_CAUSES = {"FailedMaxUDPRetrans(C)": "retransmissions ran out (no answer)",
                  "FailedUnexpectedMessage(C)": "an answer the scenario did not expect (a 401 among them)"}


def read_statistics(folder):
    """Accepted registrations in all, in each second of the run, and the failed ones by SIPp's causes, over SIPp's
    statistics files.

    The total is -1 when a file is missing.
    """
    successful = 0
    per_second = []
    causes = dict.fromkeys(FAILURE_CAUSES.values(), 0)
    paths = glob.glob(os.path.join(folder, "*_.csv")) + glob.glob(os.path.join(folder, "register_*[0-9].csv"))
    for path in paths:
        with open(path) as stat:
            lines = [line.rstrip("\n").split(";") for line in stat if line.strip()]
        os.remove(path)
        if len(lines) < 2 or "SuccessfulCall(C)" not in lines[0]:
            return -1, [], causes
        successful += int(lines[-1][lines[0].index("SuccessfulCall(C)")])
        for column, cause in FAILURE_CAUSES.items():
            if column in lines[0]:
                causes[cause] += int(lines[-1][lines[0].index(column)])
        column = lines[0].index("SuccessfulCall(P)")
        for second, line in enumerate(lines[1:]):
            if second == len(per_second):
                per_second.append(0)
            per_second[second] += int(line[column])
    return (successful if paths else -1), per_second, causes


def cpu_seconds(pid):
    """User and system time the process has used so far."""
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--server", help="the server program (default: the one in the build folder)")
    parser.add_argument("--stations", type=int, default=1000)
    parser.add_argument("--seconds", type=int, default=5, help="seconds of load per rate")
    parser.add_argument("--rates", default=",".join(str(rate) for rate in RATES),
                        help="registrations per second, comma-separated")
    parser.add_argument("--all", action="store_true", help="go on after a failing rate")
    parser.add_argument("--sipp-processes", type=int, default=2,
                        help="SIPp processes sharing the load (one alone drops answers in its own socket "
                             "from about 12,000 registrations/s)")
    options = parser.parse_args()
    rates = [int(rate) for rate in options.rates.split(",")]

    server_program = options.server or find_server(options.build)
    print("server %s, %d stations, %d s per rate, %d CPUs" % (server_program, options.stations, options.seconds,
                                                              len(os.sched_getaffinity(0))))
    with running_server(server_program, options.stations) as (server, port):
        with tempfile.TemporaryDirectory(prefix="zelmora-bench-") as folder:
            # Each SIPp process registers stations of its own, as each station
            # is one device: two processes draw the same cnonces (SIPp takes
            # them from rand() unseeded), so for one account they would send
            # the very same credentials, which the registrar takes for a copy.
            users = []
            for index in range(options.sipp_processes):
                users.append(os.path.join(folder, "users-%d.csv" % index))
                with open(users[-1], "w") as csv:
                    csv.write("SEQUENTIAL\n")
                    for account in range(1000 + index, 1000 + options.stations, options.sipp_processes):
                        csv.write("%d;[authentication username=%d password=secret%d]\n" % (account, account,
                                                                                             account))
            best = None
            deadline = time.monotonic() + BUDGET_SECONDS
            # The server's CPU time per accepted registration tells more than
            # the rates on a machine that other work shares.
            print("%8s %8s %8s %8s %8s %10s %10s %12s %12s %12s" % ("rate/s", "calls", "failed", "401 cred",
                                                                      "stale", "answered", "achieved", "p99 401 ms",
                                                                      "p99 200 ms", "CPU us/200"))
            for rate in rates:
                if time.monotonic() + options.seconds + 10 > deadline:
                    print("time budget spent")
                    break
                cpu_before = cpu_seconds(server.pid)
                status, failed, (refused, stale), elapsed, per_second, times = run_rate(
                    port, rate, options.seconds, folder, users, options.sipp_processes)
                cpu = cpu_seconds(server.pid) - cpu_before
                calls = rate * options.seconds
                done = len(times.get(2, []))
                print("%8d %8d %8s %8d %8d %10.0f %10.0f %12.2f %12.2f %12.0f" % (rate, calls,
                                                                                   failed if failed >= 0 else "?",
                                                                                   refused, stale,
                                                                          median(per_second[1:options.seconds + 1]),
                                                                          done / elapsed if elapsed else 0,
                                                                   percentile(times.get(1, []), 0.99),
                                                                   percentile(times.get(2, []), 0.99),
                                                                   1e6 * cpu / done if done else float("nan")),
                      flush=True)
                if status != 0 or failed != 0:
                    print("rate %d: SIPp status %d, see the failed registrations above" % (rate, status))
                    if options.all:
                        continue
                    break
                best = (rate, percentile(times.get(1, []), 0.99), percentile(times.get(2, []), 0.99))
            if best:
                print("highest rate without a failed registration: %d registrations/s "
                      "(p99 answer: 401 %.2f ms, 200 %.2f ms)" % best)
            else:
                print("no rate passed")


if __name__ == "__main__":
    sys.exit(main())
