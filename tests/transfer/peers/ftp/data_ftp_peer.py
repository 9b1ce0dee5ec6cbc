#!/usr/bin/python3
"""A scripted FTP server for the data-connection faults no real server shows.

Usage: data_ftp_peer.py --port N --scenario FILE --log FILE [--host 127.0.0.1|::1]

Every connection logs in with any USER and PASS and gets the same scenario, a JSON object:

  {
    "syst": "UNIX Type: L8",       # the SYST reply text
    "feat": ["PRET"],              # feature lines of the FEAT reply
    "pasv": "normal",              # 227 (127,0,0,1,p1,p2); "fake": "=192,168,1,2,p1,p2";
                                   # "over255": a number above 255; "refuse": 500
    "pasv_port": 0,                # the passive data port (0: any free one)
    "epsv": "normal",              # 229 (|||port|); "junk": (|||junk|); "refuse": 500
    "listing": ["line", ...],      # what LIST sends, each line ended with CR LF
    "listing_raw": "text",         # what LIST sends, as it stands (instead of "listing")
    "listing_after_stor": [...],   # what LIST sends once a STOR or APPE has ended (any
                                   # connection): a server that does not hold what it took
    "size": 1048576,               # RETR sends this many pattern bytes (byte i is i % 251)
    "stall_after": -1,             # RETR sends this many bytes and then nothing, holding the
                                   # connection open until the client closes it
    "abort_after": -1,             # RETR sends this many bytes, then "451" on the control
                                   # connection while the data connection stays open
    "late_226": 0,                 # seconds between the end of the data and the 226
    "late_226_upload": 0,          # the same for STOR and APPE only
    "oops_first": 0,               # the first this many RETR (any connection) get vsftpd's
                                   # "500 OOPS: vsf_sysutil_bind" and the connection ends, as
                                   # when vsftpd cannot bind its end of the data connection
    "upload_refuse": "552 ...",    # the reply to every STOR and APPE
    "appe_rest_refuse": "450 ...", # the reply to APPE while a REST is pending (it stays pending)
    "appe_refuse": "502 ...",      # the reply to APPE without a pending REST
    "stor_rest_refuse": "451 ...", # the reply to STOR while a REST is pending (it stays pending)
    "files": {"name": "text"},     # the server keeps what is uploaded (any connection), from
                                   # these files on: STOR writes at the REST offset (from 0
                                   # cutting the file without one), APPE at the file's end; LIST
                                   # shows them after the "listing" lines
    "stor_rest_from_0": false,     # STOR writes from 0 and cuts the file whatever the REST
    "abor_reply": "225 ...",       # the reply to ABOR ("" none; a 1xx alone is a server that
                                   # never gives the final one); a client that closes the
                                   # data connection early gets "426" for the transfer first
    "abor_async": false,           # RETR hears ABOR while it sends (as RFC 959 4.1.3 asks):
                                   # it notes whether the client still held the data connection
                                   # open a moment later ("! ABOR with the data connection
                                   # open" or "... closed"), closes it itself and answers 426,
                                   # then "226 ABOR successful."
    "retr_refuse": "450 ...",      # the reply to every RETR
    "opts_utf8": "504 ..."         # the reply to OPTS UTF8 ON and to SITE UTF8 (else 200)
  }

Commands go to the log file, one per line ("PASS" included: test passwords are throw-away), as
the bytes they came in (a name that is no UTF-8 is logged as it was sent). Listings and the names
of kept files go out as the bytes they were given or received with: a JSON text's escape "udcXX"
(backslash, u, dc and two hex digits) is the byte XX.
"""

import argparse
import json
import queue
import socket
import sys
import threading
import time

PATTERN = bytes(i % 251 for i in range(251 * 1024))
# Set once any upload has ended (see "listing_after_stor").
STORED = threading.Event()
# RETR commands so far, over all connections (see "oops_first").
RETRS = [0]
RETRS_LOCK = threading.Lock()
# The kept files (see "files"), name to bytes.
FILES = {}
FILES_LOCK = threading.Lock()


def pattern(offset, size):
    out = bytearray()
    pos = offset
    while pos < size:
        start = pos % 251
        take = min(len(PATTERN) - start, size - pos)
        out += PATTERN[start:start + take]
        pos += take
    return bytes(out)


class Conn:
    def __init__(self, sock, scenario, log, lock):
        self.sock = sock
        self.file = sock.makefile("rb")
        self.sc = scenario
        self.log = log
        self.lock = lock
        self.pasv = None
        self.active = None
        self.rest = 0
        # With "abor_async" a thread of its own reads the control connection, so that a transfer
        # hears commands while it sends.
        self.lines = None
        if scenario.get("abor_async"):
            self.lines = queue.Queue()
            threading.Thread(target=self.read_lines, daemon=True).start()

    def read_lines(self):
        try:
            for raw in iter(self.file.readline, b""):
                self.lines.put(raw)
        except OSError:
            pass
        self.lines.put(b"")

    def next_raw(self):
        return self.lines.get() if self.lines else self.file.readline()

    def note(self, text):
        with self.lock:
            self.log.write(text + "\n")
            self.log.flush()

    def reply(self, text):
        self.sock.sendall((text + "\r\n").encode("utf-8", "surrogateescape"))

    def open_pasv(self, family=socket.AF_INET, host="127.0.0.1"):
        if self.pasv:
            self.pasv.close()
        self.pasv = socket.socket(family, socket.SOCK_STREAM)
        self.pasv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.pasv.bind((host, int(self.sc.get("pasv_port", 0))))
        self.pasv.listen(1)
        self.active = None
        return self.pasv.getsockname()[1]

    def data_conn(self):
        if self.pasv:
            self.pasv.settimeout(10)
            conn, _ = self.pasv.accept()
            self.pasv.close()
            self.pasv = None
            return conn
        if self.active:
            return socket.create_connection(self.active, timeout=10)
        return None

    def transfer(self, send_bytes=None, receive=False, faults=False):
        # The data faults of the scenario (abort_after, stall_after) hit file data only.
        self.reply("150 Opening data connection.")
        try:
            conn = self.data_conn()
        except OSError as e:
            self.note("! data connection failed: %s" % e)
            self.reply("425 Can't open data connection.")
            return
        if conn is None:
            self.reply("425 Use PORT or PASV first.")
            return
        with conn:
            if receive:
                got = bytearray()
                while True:
                    chunk = conn.recv(65536)
                    if not chunk:
                        break
                    got += chunk
                self.note("! received %d" % len(got))
                STORED.set()
                if callable(receive):
                    receive(bytes(got))
            elif send_bytes is not None:
                abort = int(self.sc.get("abort_after", -1)) if faults else -1
                if abort >= 0:
                    conn.sendall(send_bytes[:abort])
                    self.reply("451 Local error in processing.")
                    conn.settimeout(30)
                    try:
                        while conn.recv(65536):
                            pass
                    except OSError:
                        pass
                    return
                stall = int(self.sc.get("stall_after", -1)) if faults else -1
                if stall >= 0:
                    conn.sendall(send_bytes[:stall])
                    conn.settimeout(60)
                    try:
                        while conn.recv(65536):
                            pass
                    except OSError:
                        pass
                    self.reply("426 Connection closed; transfer aborted.")
                    return
                if self.lines is not None and faults:
                    if self.send_hearing_abor(conn, send_bytes):
                        return
                    send_bytes = b""
                try:
                    conn.sendall(send_bytes)
                except OSError:
                    self.reply("426 Connection closed; transfer aborted.")
                    return
        late = float(self.sc.get("late_226", 0))
        if receive:
            late = float(self.sc.get("late_226_upload", late))
        if late:
            time.sleep(late)
        self.reply("226 Transfer complete.")

    def send_hearing_abor(self, conn, data):
        """Sends while it listens for ABOR; True when the transfer ended, answered."""
        conn.settimeout(0.02)
        pos = 0
        while pos < len(data):
            try:
                raw = self.lines.get_nowait()
            except queue.Empty:
                raw = None
            if raw is not None:
                line = raw.rstrip(b"\r\n").lstrip(b"\xff\xf4\xf2").decode("utf-8",
                                                                           "surrogateescape")
                self.note(line)
                if line.upper() != "ABOR":
                    self.note("! unexpected during a transfer: " + line)
                    continue
                time.sleep(0.05)
                conn.setblocking(False)
                try:
                    closed = conn.recv(1, socket.MSG_PEEK) == b""
                except BlockingIOError:
                    closed = False
                except OSError:
                    closed = True
                self.note("! ABOR with the data connection " + ("closed" if closed else "open"))
                conn.close()
                self.reply("426 Connection closed; transfer aborted.")
                self.reply("226 ABOR successful.")
                return True
            try:
                pos += conn.send(data[pos:pos + 65536])
            except socket.timeout:
                continue
            except OSError:
                self.reply("426 Connection closed; transfer aborted.")
                return True
        return False

    def keeper(self, word, name, rest):
        if "files" not in self.sc:
            return True
        if word == "STOR" and self.sc.get("stor_rest_from_0"):
            rest = 0

        def keep(data):
            with FILES_LOCK:
                old = FILES.get(name, b"")
                if word == "APPE":
                    FILES[name] = old + data
                else:
                    FILES[name] = old[:rest] + data + old[rest + len(data):] if rest else data
        return keep

    def run(self):
        self.reply("220 data peer ready")
        while True:
            raw = self.next_raw()
            if not raw:
                return
            # The Telnet IP and Synch before an ABOR (IAC IP, IAC DM; the IAC sent as urgent
            # data does not come inline).
            line = raw.rstrip(b"\r\n").lstrip(b"\xff\xf4\xf2").decode("utf-8", "surrogateescape")
            self.note(line)
            word, _, arg = line.partition(" ")
            word = word.upper()
            if word == "USER":
                self.reply("331 Password please.")
            elif word == "PASS":
                self.reply("230 Logged in.")
            elif word == "SYST":
                self.reply("215 " + self.sc.get("syst", "UNIX Type: L8"))
            elif word == "FEAT":
                feats = self.sc.get("feat", [])
                if feats:
                    self.reply("211-Features:\r\n" + "\r\n".join(" " + f for f in feats) +
                               "\r\n211 End")
                else:
                    self.reply("211 No features")
            elif (word, arg.upper()) in (("OPTS", "UTF8 ON"), ("SITE", "UTF8")) and \
                    "opts_utf8" in self.sc:
                self.reply(self.sc["opts_utf8"])
            elif word in ("TYPE", "NOOP", "PRET", "OPTS", "CLNT", "SITE"):
                self.reply("200 OK.")
            elif word == "PWD":
                self.reply('257 "/" is the current directory.')
            elif word == "CWD":
                self.reply("250 OK.")
            elif word == "REST":
                self.rest = int(arg)
                self.reply("350 Restarting at %d." % self.rest)
            elif word == "PASV":
                mode = self.sc.get("pasv", "normal")
                if mode == "refuse":
                    self.reply("500 PASV not allowed.")
                    continue
                port = self.open_pasv()
                p1, p2 = port // 256, port % 256
                if mode == "fake":
                    self.reply("227 =192,168,1,2,%d,%d" % (p1, p2))
                elif mode == "over255":
                    self.reply("227 Entering Passive Mode (127,0,0,300,%d,%d)." % (p1, p2))
                else:
                    self.reply("227 Entering Passive Mode (127,0,0,1,%d,%d)." % (p1, p2))
            elif word == "EPSV":
                mode = self.sc.get("epsv", "normal")
                if mode == "refuse":
                    self.reply("500 EPSV not allowed.")
                    continue
                family = self.sock.family
                host = self.sock.getsockname()[0]
                port = self.open_pasv(family, host)
                if mode == "junk":
                    self.reply("229 Entering Extended Passive Mode (|||junk|)")
                else:
                    self.reply("229 Entering Extended Passive Mode (|||%d|)" % port)
            elif word == "PORT":
                n = [int(x) for x in arg.split(",")]
                self.active = ("%d.%d.%d.%d" % tuple(n[:4]), n[4] * 256 + n[5])
                self.pasv = None
                self.reply("200 PORT OK.")
            elif word == "EPRT":
                parts = arg.split(arg[0])
                self.active = (parts[2], int(parts[3]))
                self.pasv = None
                self.reply("200 EPRT OK.")
            elif word == "LIST":
                listing = self.sc.get("listing", [])
                if STORED.is_set() and "listing_after_stor" in self.sc:
                    listing = self.sc["listing_after_stor"]
                with FILES_LOCK:
                    listing = listing + ["-rw-r--r-- 1 u g %d Mar 13 2005 %s" % (len(data), name)
                                         for name, data in sorted(FILES.items())]
                text = self.sc.get("listing_raw", "".join(l + "\r\n" for l in listing))
                data = text.encode("utf-8", "surrogateescape")
                self.transfer(send_bytes=data)
            elif word == "RETR":
                with RETRS_LOCK:
                    RETRS[0] += 1
                    oops = RETRS[0] <= int(self.sc.get("oops_first", 0))
                if oops:
                    self.reply("500 OOPS: vsf_sysutil_bind")
                    return
                if "retr_refuse" in self.sc:
                    self.reply(self.sc["retr_refuse"])
                    continue
                size = int(self.sc.get("size", 1024))
                self.transfer(send_bytes=pattern(self.rest, size), faults=True)
                self.rest = 0
            elif word in ("STOR", "APPE"):
                refusal = self.sc.get("upload_refuse")
                if self.rest and not refusal:
                    refusal = self.sc.get(word.lower() + "_rest_refuse")
                if not self.rest and not refusal and word == "APPE":
                    refusal = self.sc.get("appe_refuse")
                if refusal:
                    self.reply(refusal)
                    continue
                self.transfer(receive=self.keeper(word, arg.lstrip("/"), self.rest))
                self.rest = 0
            elif word == "ABOR":
                answer = self.sc.get("abor_reply", "225 No transfer to ABOR.")
                if answer:
                    self.reply(answer)
            elif word == "QUIT":
                self.reply("221 Bye.")
                return
            else:
                self.reply("502 Not implemented.")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--scenario", required=True)
    ap.add_argument("--log", required=True)
    ap.add_argument("--host", default="127.0.0.1")
    args = ap.parse_args()
    with open(args.scenario) as f:
        scenario = json.load(f)
    for name, text in scenario.get("files", {}).items():
        FILES[name] = text.encode("latin-1")
    log = open(args.log, "a", encoding="utf-8", errors="surrogateescape")
    lock = threading.Lock()
    family = socket.AF_INET6 if ":" in args.host else socket.AF_INET
    srv = socket.socket(family, socket.SOCK_STREAM)
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind((args.host, args.port))
    srv.listen(16)

    def serve(sock):
        try:
            with sock:
                Conn(sock, scenario, log, lock).run()
        except OSError as e:
            with lock:
                log.write("! connection ended: %s\n" % e)
                log.flush()

    while True:
        sock, _ = srv.accept()
        threading.Thread(target=serve, args=(sock,), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
