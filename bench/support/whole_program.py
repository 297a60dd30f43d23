"""The built program in a folder of its own on a free SIP port of 127.0.0.1, for the load scripts."""

import contextlib
import os
import signal
import socket
import sqlite3
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ALSA_CONFIG = os.path.join(ROOT, "tests", "fixtures", "asound-test.conf")


def free_udp_port():
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    probe.bind(("0.0.0.0", 0))
    port = probe.getsockname()[1]
    probe.close()
    return port


def port_taken(port):
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        probe.bind(("0.0.0.0", port))
        return False
    except OSError:
        return True
    finally:
        probe.close()


def make_home(build, folder, port, settings):
    """A new "Config.a" from the build's configuration maker, its SIP port on 127.0.0.1, and history.ini = settings.

    Returns the open database for the caller's own rows (the caller commits and closes it)."""
    subprocess.run([os.path.join(build, "src", "app", "zelmora-make-config"), folder], check=True,
                   env=dict(os.environ, ZELMORA_ADMIN_PASSWORD="load-script"), stdout=subprocess.DEVNULL)
    with open(os.path.join(folder, "history.ini"), "w") as history:
        history.write(settings)
    database = sqlite3.connect(os.path.join(folder, "Config.a"))
    database.execute("INSERT INTO SysParameter (LocalIP,LocalPort) VALUES (?,?)", ("127.0.0.1", port))
    return database


@contextlib.contextmanager
def running_program(program, folder, port):
    """Starts the program on the folder, yields it once its SIP port is open, and stops it with SIGTERM on leaving
    (killed only if it does not stop within 30 s). Its output goes to program.log in the folder."""
    log = open(os.path.join(folder, "program.log"), "w")
    process = subprocess.Popen([program], stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                               env=dict(os.environ, ZELMORA_HOME=folder + "/", QT_QPA_PLATFORM="offscreen",
                                        ALSA_CONFIG_PATH=ALSA_CONFIG))
    try:
        deadline = time.monotonic() + 60
        while not port_taken(port):
            if time.monotonic() > deadline or process.poll() is not None:
                sys.exit("the program did not open its SIP port; see its output")
            time.sleep(0.1)
        time.sleep(1)
        yield process
    finally:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(30)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        log.close()
