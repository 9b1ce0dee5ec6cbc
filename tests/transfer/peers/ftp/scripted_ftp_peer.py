#!/usr/bin/python3
"""A scripted FTP server for the replies no real server gives, and a relaying FTP proxy.

Usage: scripted_ftp_peer.py --port N --scenario FILE --log FILE

The scenario is a JSON object:

  {
    "sessions": [ [step, ...], ... ],   # connection i plays sessions[min(i, last)]
    "defaults": {"FEAT": "211 No features", ...},
    "proxy": false
  }

A step is an object with any of:
  "expect": a pattern for the next command line ("*" and "?" wildcards, case kept); the
            step waits for a command first. Without it the step runs at once (a welcome).
  "send":   reply text; "\n" separates lines, each sent with CR LF. "" sends nothing.
  "raw":    text sent as it stands after "send", no CR LF added (a reply cut in the middle).
  "delay":  seconds to wait before sending (a slow server).
  "close":  true closes the connection after sending.

A command that does not match the step's pattern is answered from "defaults" by its first word
when that word is there (the step keeps waiting), else "500 Unexpected command." and the
command is logged as unexpected. When the steps run out, commands are answered from "defaults"
or with "502 Not scripted.".

With "proxy": true the peer is an FTP proxy of the "USER user@host:port" kind: it greets with
220, and a USER command naming a host connects there, reads the server's welcome, sends
"USER user" and relays the server's reply and everything after it in both directions.

Every command received goes to the log file, one per line ("PASS" arguments included: the test
passwords are throw-away); lines of the form "! text" record what went wrong.
"""

import argparse
import fnmatch
import json
import socket
import sys
import threading
import time


class Session:
    def __init__(self, conn, log, log_lock):
        self.conn = conn
        self.file = conn.makefile("rb")
        self.log = log
        self.log_lock = log_lock

    def note(self, text):
        with self.log_lock:
            self.log.write(text + "\n")
            self.log.flush()

    def send(self, text):
        if text == "":
            return
        data = b"".join(line.encode("utf-8", "surrogateescape") + b"\r\n"
                        for line in text.split("\n"))
        self.conn.sendall(data)

    def read_cmd(self):
        raw = self.file.readline()
        if not raw:
            return None
        line = raw.rstrip(b"\r\n").decode("utf-8", "surrogateescape")
        self.note(line)
        return line


def answer(session, step):
    if step.get("delay"):
        time.sleep(step["delay"])
    session.send(step.get("send", ""))
    if step.get("raw"):
        session.conn.sendall(step["raw"].encode("utf-8", "surrogateescape"))


def play(session, steps, defaults):
    index = 0
    while True:
        step = steps[index] if index < len(steps) else None
        if step is not None and "expect" not in step:
            answer(session, step)
            index += 1
            if step.get("close"):
                return
            continue
        line = session.read_cmd()
        if line is None:
            return
        word = line.split(" ", 1)[0].upper()
        if step is not None and fnmatch.fnmatchcase(line, step["expect"]):
            answer(session, step)
            index += 1
            if step.get("close"):
                return
        elif word in defaults:
            session.send(defaults[word])
        elif step is not None:
            session.note("! unexpected: " + line + " (expected " + step["expect"] + ")")
            session.send("500 Unexpected command.")
        else:
            session.send("502 Not scripted.")


def pump(src, dst):
    try:
        while True:
            data = src.recv(65536)
            if not data:
                break
            dst.sendall(data)
    except OSError:
        pass
    for s in (dst, src):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def read_reply(f):
    """One whole reply (multi-line replies joined) as bytes."""
    first = f.readline()
    out = first
    if len(first) >= 4 and first[3:4] == b"-":
        code = first[:3]
        while True:
            line = f.readline()
            if not line:
                break
            out += line
            if line[:3] == code and line[3:4] == b" ":
                break
    return out


def proxy(session):
    session.send("220 Scripted FTP proxy ready.")
    while True:
        line = session.read_cmd()
        if line is None:
            return
        word, _, arg = line.partition(" ")
        if word.upper() != "USER" or "@" not in arg:
            session.send("530 Log in with USER user@host:port first.")
            continue
        user, _, target = arg.rpartition("@")
        host, _, port = target.rpartition(":")
        if not host:
            host, port = target, "21"
        try:
            upstream = socket.create_connection((host.strip("[]"), int(port)), timeout=10)
        except (OSError, ValueError) as e:
            session.note("! proxy connect failed: " + str(e))
            session.send("421 Cannot reach " + target + ".")
            return
        upstream.settimeout(None)
        uf = upstream.makefile("rb")
        read_reply(uf)  # the server's welcome
        upstream.sendall(("USER " + user + "\r\n").encode("utf-8", "surrogateescape"))
        session.conn.sendall(read_reply(uf))
        t = threading.Thread(target=pump, args=(upstream, session.conn), daemon=True)
        t.start()
        while True:
            line = session.file.readline()
            if not line:
                break
            session.note(line.rstrip(b"\r\n").decode("utf-8", "surrogateescape"))
            upstream.sendall(line)
        try:
            upstream.shutdown(socket.SHUT_WR)
        except OSError:
            pass
        t.join(5)
        return


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--scenario", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    with open(args.scenario, encoding="utf-8") as f:
        scenario = json.load(f)
    sessions = scenario.get("sessions", [[]])
    defaults = {k.upper(): v for k, v in scenario.get("defaults", {}).items()}
    log = open(args.log, "a", encoding="utf-8")
    log_lock = threading.Lock()
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", args.port))
    server.listen(8)
    counter = {"next": 0}
    counter_lock = threading.Lock()

    def probe_closed(conn):
        # The test rig's start-up probe connects and closes at once: it plays no session.
        time.sleep(0.05)
        try:
            return conn.recv(1, socket.MSG_PEEK | socket.MSG_DONTWAIT) == b""
        except BlockingIOError:
            return False
        except OSError:
            return True

    def serve(conn):
        if probe_closed(conn):
            conn.close()
            return
        with counter_lock:
            number = counter["next"]
            counter["next"] += 1
        session = Session(conn, log, log_lock)
        try:
            if scenario.get("proxy"):
                proxy(session)
            else:
                play(session, sessions[min(number, len(sessions) - 1)], defaults)
        except OSError as e:
            session.note("! " + str(e))
        finally:
            try:
                conn.close()
            except OSError:
                pass

    while True:
        conn, _ = server.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
