#!/usr/bin/env python3
"""Stations registering while another program holds a write lock on the database, loopback only.

Starts the registrar bench server (registrar_bench_server from the build folder) on 127.0.0.1 with its
"Config.a" in a folder of its own and a thread in it that reads the stations every 100 ms as the station
monitor page does. Once the stations have registered, the sqlite3 program holds a write transaction on the
file for --hold seconds, as a look at the tables beside the running program may. Meanwhile each station
registers again and again (REGISTER, 401, REGISTER with its credentials, 200 or 500), one registration
after another with no pause, and never sends a request again (loopback loses nothing).

Reports, for the registrations during the lock: how many were answered 200 and 500, how many got no
answer within 10 s, and the longest time from an authenticated REGISTER to its answer; and the server's
longest read of the stations (LONGEST_WINDOW_READ_MS), which is what the window's click waits for.

    cmake --build build --target registrar_bench_server
    bench/registrar/run-outside-lock.py [--build build] [--stations 8] [--hold 8]
"""

import argparse
import hashlib
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time

from bench_server import find_server, running_server

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ANSWER_LIMIT = 10.0


def md5(text):
    return hashlib.md5(text.encode()).hexdigest()


class Station:
    """One station on a UDP socket of its own at 127.0.0.1."""

    def __init__(self, account, port):
        self.account = str(account)
        self.password = "secret" + self.account
        self.port = port
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.bind(("127.0.0.1", 0))
        self.socket.settimeout(ANSWER_LIMIT)
        self.local_port = self.socket.getsockname()[1]
        self.sequence = 0

    def request(self, call_id, cseq, authorization):
        uri = "sip:127.0.0.1:%d" % self.port
        self.sequence += 1
        lines = ["REGISTER %s SIP/2.0" % uri,
                 "Via: SIP/2.0/UDP 127.0.0.1:%d;branch=z9hG4bK-%s-%d" % (self.local_port, self.account, self.sequence),
                 "From: <sip:%s@127.0.0.1>;tag=%s" % (self.account, self.account),
                 "To: <sip:%s@127.0.0.1>" % self.account,
                 "Call-ID: %s" % call_id,
                 "CSeq: %d REGISTER" % cseq,
                 "Contact: <sip:%s@127.0.0.1:%d>" % (self.account, self.local_port),
                 "Max-Forwards: 70",
                 "Expires: 600"]
        if authorization:
            lines.append(authorization)
        self.socket.sendto(("\r\n".join(lines) + "\r\nContent-Length: 0\r\n\r\n").encode(), ("127.0.0.1", self.port))
        return uri

    def answer(self):
        """The status code and the text of the next datagram; (0, "") when none came in time."""
        try:
            data = self.socket.recv(65535).decode(errors="replace")
        except socket.timeout:
            return 0, ""
        return int(data.split(" ", 2)[1]), data

    def register(self):
        """One registration: the final status (0 for none) and the seconds its authenticated REGISTER waited."""
        call_id = "%s-%d@bench" % (self.account, self.sequence)
        self.request(call_id, 1, None)
        status, text = self.answer()
        if status != 401:
            return status, 0.0
        realm = re.search(r'realm="([^"]*)"', text).group(1)
        nonce = re.search(r'nonce="([^"]*)"', text).group(1)
        uri = "sip:127.0.0.1:%d" % self.port
        response = md5("%s:%s:%s" % (md5("%s:%s:%s" % (self.account, realm, self.password)), nonce,
                                     md5("REGISTER:" + uri)))
        authorization = ('Authorization: Digest username="%s", realm="%s", nonce="%s", uri="%s", '
                         'response="%s", algorithm=MD5' % (self.account, realm, nonce, uri, response))
        start = time.monotonic()
        self.request(call_id, 2, authorization)
        status, _ = self.answer()
        return status, time.monotonic() - start


def keep_registering(station, until, results):
    while time.monotonic() < until:
        results.append(station.register())


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--server", help="the server program (default: the one in the build folder)")
    parser.add_argument("--stations", type=int, default=8)
    parser.add_argument("--hold", type=float, default=8.0, help="seconds the sqlite3 program holds its lock")
    options = parser.parse_args()

    server_program = options.server or find_server(options.build)
    print("server %s, %d stations, an outside write lock of %g s" % (server_program, options.stations, options.hold),
          flush=True)
    with tempfile.TemporaryDirectory(prefix="zelmora-outside-lock-") as folder:
        with running_server(server_program, options.stations, folder, 100) as (server, port):
            stations = [Station(1000 + index, port) for index in range(options.stations)]
            before = [station.register()[0] for station in stations]
            lock = subprocess.Popen(["sqlite3", os.path.join(folder, "Config.a"), "BEGIN IMMEDIATE;",
                                     ".shell sleep %g" % options.hold, "COMMIT;"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.2)  # the lock is taken
            results = [[] for _ in stations]
            until = time.monotonic() + options.hold - 0.5
            threads = [threading.Thread(target=keep_registering, args=(station, until, result))
                       for station, result in zip(stations, results)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
            lock_status = lock.wait()
            after = [station.register()[0] for station in stations]
            during = [result for station_results in results for result in station_results]
            statuses = [status for status, _ in during]
            print("before the lock: %d of %d answered 200; sqlite3 status %d" % (
                before.count(200), len(before), lock_status))
            print("during the lock: %d registrations, %d answered 200 (the lock let go during the wait), "
                  "%d answered 500, %d unanswered, other %d; longest answer to an authenticated REGISTER %.0f ms" % (
                      len(during), statuses.count(200), statuses.count(500), statuses.count(0),
                      len(during) - statuses.count(200) - statuses.count(500) - statuses.count(0),
                      1000 * max((seconds for _, seconds in during), default=0)))
            print("after the lock: %d of %d answered 200" % (after.count(200), len(after)), flush=True)
            for station in stations:
                station.socket.close()
    return 0 if statuses.count(0) == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
