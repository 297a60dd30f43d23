"""The registrar bench server that the registrar load scripts run, loopback only."""

import contextlib
import os
import subprocess
import sys


def find_server(build):
    """registrar_bench_server in the build folder; ends the script when there is none."""
    for folder in (os.path.join("tests", "registration"), os.path.join("bench", "registrar")):
        program = os.path.join(build, folder, "registrar_bench_server")
        if os.path.exists(program):
            return program
    sys.exit("no registrar_bench_server in %s" % build)


@contextlib.contextmanager
def running_server(program, stations, *arguments):
    """Runs the server with `stations` accounts on 127.0.0.1 and yields (process, SIP port).

    `arguments` follow the count (the server's folder, ...). On leaving, closing its standard input ends the
    server, whose closing figures are printed.
    """
    server = subprocess.Popen([program, str(stations)] + [str(argument) for argument in arguments],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        yield server, int(server.stdout.readline().split()[1])
    finally:
        server.stdin.close()
        print(server.stdout.read().strip())
        server.wait(timeout=30)
