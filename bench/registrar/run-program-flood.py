#!/usr/bin/env python3
"""The whole program while a command drives its SIP port, with its memory sampled; loopback only.

Starts the built program in a folder of its own (a new "Config.a" from the
configuration maker with station 2001, password secret2001, and clock
synchronisation off) on a free SIP port of 127.0.0.1, runs COMMAND with
"{port}" replaced by that port, and samples the program's resident memory
(VmRSS in /proc) every second meanwhile. Prints the command's output, then
the memory at the command's start, at its highest and at its end, and every
10 s. Bounded:
the command is given --limit seconds, and the program is stopped with
SIGTERM at the end (killed only if it does not stop within 30 s).

    cmake --build build --target zelmora zelmora-make-config
    bench/registrar/run-program-flood.py [--build build] [--program other/zelmora] -- COMMAND {port} ...

For example a stranger's 20,000 unique REGISTERs a second while station 2001
sends its REGISTER again 1.2, 5, 10 and 30 s after its 200:

    bench/registrar/run-program-flood.py -- python3 copy_under_flood.py {port} 2001 secret2001 20000 1.2,5,10,30
"""

import argparse
import base64
import os
import subprocess
import sys
import tempfile
import threading

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "bench", "support"))

from whole_program import free_udp_port, make_home, running_program


def resident_kb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="the configuration maker's build")
    parser.add_argument("--program", help="the program to start (default: the build's)")
    parser.add_argument("--limit", type=int, default=300, help="seconds the command is given")
    parser.add_argument("command", nargs="+")
    options = parser.parse_args()
    program = options.program or os.path.join(options.build, "src", "app", "zelmora")

    with tempfile.TemporaryDirectory(prefix="program-flood-") as folder:
        port = free_udp_port()
        database = make_home(options.build, folder, port, "[SNTP]\nActive=0\n[SYSTEM]\nCalledLegCount=2\n")
        database.execute("INSERT INTO DeviceLists (CustomerNO,CustomerPwd,UseState,UserName) VALUES (?,?,?,?)",
                         ("2001", base64.b64encode(b"secret2001").decode(), "true", "Station 2001"))
        database.commit()
        database.close()
        with running_program(program, folder, port) as process:
            samples = [resident_kb(process.pid)]
            done = threading.Event()

            def sample():
                while not done.wait(1.0):
                    samples.append(resident_kb(process.pid))

            sampler = threading.Thread(target=sample)
            sampler.start()
            command = [argument.replace("{port}", str(port)) for argument in options.command]
            try:
                result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                        timeout=options.limit)
                print(result.stdout.strip())
                if result.returncode != 0:
                    print(result.stderr.strip())
            except subprocess.TimeoutExpired:
                print("the command did not end within %d s" % options.limit)
            finally:
                done.set()
                sampler.join()
            samples.append(resident_kb(process.pid))
        print("%s: resident memory %.1f MB at the start, %.1f MB at most, %.1f MB at the end (%d samples)"
              % (program, samples[0] / 1024, max(samples) / 1024, samples[-1] / 1024, len(samples)))
        print("every 10 s (MB): " + " ".join("%.1f" % (kb / 1024) for kb in samples[::10]))


if __name__ == "__main__":
    main()
