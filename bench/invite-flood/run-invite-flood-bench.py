#!/usr/bin/env python3
"""Trusted pages while a stranger floods the SIP port with INVITEs, loopback only.

Starts the bench server (invite_flood_bench_server from the build folder): a
console engine with five call sessions, the trusted peer host 127.0.0.8 and
station "301", for which this script answers on 127.0.0.1. Strangers on
127.0.0.20, 127.0.0.21, ... (--strangers, one by default) each send INVITEs
without credentials at the rate asked for (each with its own Call-ID and an
offer, never acknowledging anything), while the peer
host pages station 301 every interval: its INVITE, after the 200 its ACK and
a second of audio, then its BYE. The peer sends each INVITE once (no
retransmission), so a page counts as served only when its first INVITE is
answered 200, and as heard when the station received audio during it. The
flood stops when the pages are done, or at the latest after
--pages * --interval + 20 s; nothing runs longer.

With --nonce each stranger first asks for a challenge and then sends every
INVITE with credentials for the account "ata1" that carry the nonce it got
and a wrong response; with --empty-response the same credentials carry an
empty response (response="").

Reports the pages served and heard, the first answers the refused pages got
(486: no seat), and what the strangers got back together (407 challenges, 486).

    cmake -S . -B build -DZELMORA_BENCH=ON && cmake --build build --target invite_flood_bench_server
    bench/invite-flood/run-invite-flood-bench.py [--build build] [--rate 5000] [--strangers 1] [--pages 10]
        [--interval 1] [--nonce | --empty-response]
"""

import argparse
import collections
import os
import select
import socket
import struct
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PEER = "127.0.0.8"
FIRST_STRANGER = 20  # the strangers' addresses are 127.0.0.20 on
STATION = "127.0.0.1"
PAGE_SECONDS = 8
TALK_SECONDS = 1.0


def offer(address, port):
    return ("v=0\r\no=- 1 1 IN IP4 %s\r\ns=-\r\nc=IN IP4 %s\r\nt=0 0\r\nm=audio %d RTP/AVP 8\r\n"
            "a=rtpmap:8 PCMA/8000\r\n" % (address, address, port))


def invite(server_port, local, local_port, call_id, tag, rtp_port, credentials=""):
    body = offer(local, rtp_port)
    return ("INVITE sip:301@127.0.0.1:%d SIP/2.0\r\n"
            "Via: SIP/2.0/UDP %s:%d;branch=z9hG4bK-%s\r\n"
            "From: <sip:peer@%s>;tag=%s\r\n"
            "To: <sip:301@127.0.0.1>\r\n"
            "Call-ID: %s\r\nCSeq: 1 INVITE\r\n"
            "Contact: <sip:peer@%s:%d>\r\nMax-Forwards: 70\r\n%s"
            "Content-Type: application/sdp\r\nContent-Length: %d\r\n\r\n%s"
            % (server_port, local, local_port, call_id, local, tag, call_id, local, local_port, credentials,
               len(body), body))


def wrong_credentials(nonce, response="0" * 32):
    """Credentials for the account "ata1" with a nonce of the server's and a response that is wrong."""
    return ('Proxy-Authorization: Digest username="ata1", realm="127.0.0.1", nonce="%s", '
            'uri="sip:301@127.0.0.1", response="%s", algorithm=MD5\r\n' % (nonce, response))


def nonce_of(message):
    at = message.find('nonce="')
    return message[at + 7:message.index('"', at + 7)] if at >= 0 else ""


def rtp_target(message):
    """The address and port of an SDP body's connection and audio lines."""
    address, port = "", 0
    for line in message.split("\r\n\r\n", 1)[-1].split("\r\n"):
        if line.startswith("c=IN IP4 "):
            address = line[9:].strip()
        elif line.startswith("m=audio "):
            port = int(line.split()[1])
    return address, port


def headers(message):
    """Start line and the header lines as (lower-case name, value) pairs."""
    head = message.split("\r\n\r\n", 1)[0].split("\r\n")
    pairs = []
    for line in head[1:]:
        name, _, value = line.partition(":")
        pairs.append((name.strip().lower(), value.strip()))
    return head[0], pairs


def header(pairs, name):
    for key, value in pairs:
        if key == name:
            return value
    return ""


def status_of(start_line):
    parts = start_line.split(" ")
    return int(parts[1]) if start_line.startswith("SIP/2.0 ") and len(parts) > 1 and parts[1].isdigit() else 0


def answer(request, status, tag, extra=""):
    """A response to `request` with its Via, From, Call-ID and CSeq; the To gets `tag` unless it has one."""
    _, pairs = headers(request)
    lines = ["SIP/2.0 " + status]
    for name, value in pairs:
        if name in ("via", "from", "call-id", "cseq"):
            lines.append("%s: %s" % ({"via": "Via", "from": "From", "call-id": "Call-ID", "cseq": "CSeq"}[name], value))
        elif name == "to":
            lines.append("To: " + (value if ";tag=" in value else value + ";tag=" + tag))
    return "\r\n".join(lines) + "\r\n" + extra


class Station:
    """Station 301: answers every INVITE 200 with an offer of its own, every other request 200."""

    def __init__(self):
        self.sip = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sip.bind((STATION, 0))
        self.rtp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.rtp.bind((STATION, 0))
        self.port = self.sip.getsockname()[1]
        self.rtp_received = 0

    def handle(self):
        data, source = self.sip.recvfrom(65536)
        message = data.decode("latin-1")
        if message.startswith("SIP/2.0") or message.startswith("ACK "):
            return
        if message.startswith("INVITE "):
            body = offer(STATION, self.rtp.getsockname()[1])
            extra = ("Contact: <sip:301@%s:%d>\r\nContent-Type: application/sdp\r\nContent-Length: %d\r\n\r\n%s"
                     % (STATION, self.port, len(body), body))
            self.sip.sendto(answer(message, "200 OK", "st", extra).encode(), source)
        else:
            self.sip.sendto(answer(message, "200 OK", "st", "Content-Length: 0\r\n\r\n").encode(), source)

    def drain_rtp(self):
        try:
            while True:
                self.rtp.recv(4096, socket.MSG_DONTWAIT)
                self.rtp_received += 1
        except BlockingIOError:
            pass


class Flood(threading.Thread):
    """A stranger at `address`: INVITEs at `rate` a second until stopped or `count` are sent, each with
    `credentials`; counts what comes back."""

    def __init__(self, address, server_port, rate, count):
        super().__init__(daemon=True)
        self.address = address
        self.server_port = server_port
        self.rate = rate
        self.count = count
        self.credentials = ""
        self.sent = 0
        self.answers = collections.Counter()
        self.stop = threading.Event()
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((address, 0))
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)

    def ask_for_nonce(self):
        """One INVITE without credentials; the challenge's nonce, "" when none came within 2 s."""
        port = self.sock.getsockname()[1]
        self.sock.sendto(invite(self.server_port, self.address, port, "ask", "ask", 4000).encode(),
                         ("127.0.0.1", self.server_port))
        self.sock.settimeout(2.0)
        try:
            return nonce_of(self.sock.recv(65536).decode("latin-1"))
        except socket.timeout:
            return ""
        finally:
            self.sock.settimeout(None)

    def run(self):
        port = self.sock.getsockname()[1]
        started = time.monotonic()
        while not self.stop.is_set() and self.sent < self.count:
            due = int((time.monotonic() - started) * self.rate)
            while self.sent < min(due, self.count):
                call_id = "flood-%d" % self.sent
                self.sock.sendto(invite(self.server_port, self.address, port, call_id, call_id, 4000,
                                        self.credentials).encode(), ("127.0.0.1", self.server_port))
                self.sent += 1
            self.read_answers()
            time.sleep(0.002)
        self.read_answers()

    def read_answers(self):
        try:
            while True:
                data = self.sock.recv(65536, socket.MSG_DONTWAIT)
                self.answers[status_of(data.decode("latin-1").split("\r\n", 1)[0])] += 1
        except BlockingIOError:
            pass


class Peer:
    """The trusted peer host: one page at a time, each INVITE sent once."""

    def __init__(self, server_port, station):
        self.server_port = server_port
        self.station = station
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((PEER, 0))
        self.port = self.sock.getsockname()[1]
        self.rtp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.rtp.bind((PEER, 0))
        self.sequence = 0

    def talk(self, target, seconds):
        """PCMA packets every 20 ms to the server's RTP port for `seconds`, serving the station meanwhile."""
        due = time.monotonic()
        end = due + seconds
        while due < end:
            self.sequence += 1
            header = struct.pack("!BBHII", 0x80, 8, self.sequence & 0xFFFF, self.sequence * 160, 0x5EED)
            self.rtp.sendto(header + b"\xd5" * 160, target)
            due += 0.020
            while time.monotonic() < due:
                self.receive(due)

    def receive(self, deadline):
        """The next message to the peer before the deadline, serving the station meanwhile; None on time-out."""
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.sock, self.station.sip, self.station.rtp, self.rtp], [], [],
                                        max(0.0, deadline - time.monotonic()))
            if self.station.sip in ready:
                self.station.handle()
            if self.station.rtp in ready:
                self.station.drain_rtp()
            if self.rtp in ready:
                self.rtp.recv(4096)
            if self.sock in ready:
                return self.sock.recv(65536).decode("latin-1")
        return None

    def send_in_dialog(self, method, cseq, call_id, tag, to_value, target):
        request = ("%s %s SIP/2.0\r\nVia: SIP/2.0/UDP %s:%d;branch=z9hG4bK-%s-%s\r\nFrom: <sip:peer@%s>;tag=%s\r\n"
                   "To: %s\r\nCall-ID: %s\r\nCSeq: %d %s\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n"
                   % (method, target, PEER, self.port, call_id, method, PEER, tag, to_value, call_id, cseq, method))
        self.sock.sendto(request.encode(), ("127.0.0.1", self.server_port))

    def page(self, number):
        """Returns the page's first answer, its final answer to the INVITE (0: none) and the RTP packets that
        the station received during it."""
        heard_before = self.station.rtp_received
        call_id = "page-%d" % number
        tag = "peer%d" % number
        self.sock.sendto(invite(self.server_port, PEER, self.port, call_id, tag, self.rtp.getsockname()[1]).encode(),
                         ("127.0.0.1", self.server_port))
        deadline = time.monotonic() + PAGE_SECONDS
        first = 0
        final = 0
        while final == 0:
            message = self.receive(deadline)
            if message is None:
                return first, 0, 0
            start, pairs = headers(message)
            if header(pairs, "call-id") != call_id or not header(pairs, "cseq").endswith("INVITE"):
                continue
            code = status_of(start)
            first = first or code
            if code >= 200:
                final = code
                to_value = header(pairs, "to")
                answer_sdp = message
        target = "sip:301@127.0.0.1:%d" % self.server_port
        if final != 200:
            # A refusal is acknowledged in its own transaction.
            request = ("ACK %s SIP/2.0\r\nVia: SIP/2.0/UDP %s:%d;branch=z9hG4bK-%s\r\nFrom: <sip:peer@%s>;tag=%s\r\n"
                       "To: %s\r\nCall-ID: %s\r\nCSeq: 1 ACK\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n"
                       % (target, PEER, self.port, call_id, PEER, tag, to_value, call_id))
            self.sock.sendto(request.encode(), ("127.0.0.1", self.server_port))
            return first, final, 0
        self.send_in_dialog("ACK", 1, call_id, tag, to_value, target)
        self.talk(rtp_target(answer_sdp), TALK_SECONDS)
        self.send_in_dialog("BYE", 2, call_id, tag, to_value, target)
        deadline = time.monotonic() + PAGE_SECONDS
        while True:
            message = self.receive(deadline)
            if message is None:
                break
            start, pairs = headers(message)
            if header(pairs, "call-id") == call_id and header(pairs, "cseq").endswith("BYE") and status_of(start):
                break
        return first, final, self.station.rtp_received - heard_before


def find_server(build):
    program = os.path.join(build, "bench", "invite-flood", "invite_flood_bench_server")
    if not os.path.exists(program):
        sys.exit("no invite_flood_bench_server in %s" % build)
    return program


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--server", help="the server program (default: the one in the build folder)")
    parser.add_argument("--rate", type=int, default=5000, help="each stranger's INVITEs per second (0: no flood)")
    parser.add_argument("--strangers", type=int, default=1, help="strangers, each on its own address")
    parser.add_argument("--pages", type=int, default=10)
    parser.add_argument("--interval", type=float, default=1.0, help="seconds from one page's start to the next")
    credentials = parser.add_mutually_exclusive_group()
    credentials.add_argument("--nonce", action="store_true",
                             help="the strangers' INVITEs carry a nonce of the server's and a wrong response")
    credentials.add_argument("--empty-response", action="store_true",
                             help="the strangers' INVITEs carry a nonce of the server's and an empty response")
    options = parser.parse_args()
    if not 1 <= options.strangers <= 200:
        sys.exit("--strangers: 1 to 200")

    station = Station()
    server = subprocess.Popen([options.server or find_server(options.build), str(station.port)],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        port = int(server.stdout.readline().split()[1])
        limit = options.pages * options.interval + 20
        floods = [Flood("127.0.0.%d" % (FIRST_STRANGER + index), port, options.rate, int(options.rate * limit))
                  for index in range(options.strangers)] if options.rate > 0 else []
        for flood in floods:
            if options.nonce or options.empty_response:
                nonce = flood.ask_for_nonce()
                if not nonce:
                    sys.exit("the stranger at %s got no challenge" % flood.address)
                flood.credentials = wrong_credentials(nonce, "" if options.empty_response else "0" * 32)
        for flood in floods:
            flood.start()
        if floods:
            time.sleep(1.0)  # the flood is under way before the first page
        peer = Peer(port, station)
        results = []
        for number in range(options.pages):
            started = time.monotonic()
            results.append(peer.page(number))
            peer.receive(started + options.interval)
        answers = collections.Counter()
        for flood in floods:
            flood.stop.set()
            flood.join(timeout=10)
            answers.update(flood.answers)
        served = sum(1 for _, final, _ in results if final == 200)
        heard = sum(1 for _, final, packets in results if final == 200 and packets > 0)
        mode = (" with a nonce" if options.nonce else
                " with a nonce and an empty response" if options.empty_response else "")
        print("strangers: %d, %d INVITEs at %d/s each%s, answers %s"
              % (len(floods), sum(flood.sent for flood in floods), options.rate, mode, dict(sorted(answers.items()))))
        print("trusted pages served at their first INVITE: %d of %d, heard: %d" % (served, options.pages, heard))
        print("first and final answers, packets heard, of the pages: %s"
              % ", ".join("%d/%d/%d" % result for result in results))
    finally:
        server.stdin.close()
        server.wait(timeout=30)


if __name__ == "__main__":
    sys.exit(main())
