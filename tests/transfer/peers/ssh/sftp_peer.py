"""An SSH server (python3-asyncssh) with a small SFTP version 3 responder of its own, for the
cases a real server does not show: old ciphers and pre-authentication zlib, short READ replies,
a file that grows while it is read, a server that stops answering, STATUS 3 without a message,
a NAME that promises 2^31 entries, a window adjustment past 2^32 - 1, a server that dies in the
middle of a transfer (a TCP reset at the first READ or WRITE), one that refuses the WRITEs from
64 KiB on (a full disk), and one that announces OpenSSH's limits (255 KiB requests) and notes
each WRITE's offset and length in ROOT/.writes.

    sftp_peer.py PORT ROOT MODE [CIPHER] [COMPRESSION]

Password login for user "tvx" with password "pw". ROOT is the folder the SFTP paths start from.
"""
import asyncio
import os
import random
import socket
import struct
import sys
import warnings

warnings.simplefilter("ignore")
import asyncssh  # noqa: E402

PORT = int(sys.argv[1])
ROOT = sys.argv[2]
MODE = sys.argv[3]
CIPHER = sys.argv[4] if len(sys.argv) > 4 and sys.argv[4] != "-" else None
COMPRESSION = sys.argv[5] if len(sys.argv) > 5 else None


def u32(v):
    return struct.pack(">I", v)


def u64(v):
    return struct.pack(">Q", v)


def string(b):
    if isinstance(b, str):
        b = b.encode()
    return u32(len(b)) + b


def attrs(st):
    # The size alone, so a raw listing line shows name and size only.
    return u32(1) + u64(st.st_size)


class Reader:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def u32(self):
        v = struct.unpack(">I", self.data[self.pos:self.pos + 4])[0]
        self.pos += 4
        return v

    def u64(self):
        v = struct.unpack(">Q", self.data[self.pos:self.pos + 8])[0]
        self.pos += 8
        return v

    def string(self):
        n = self.u32()
        v = self.data[self.pos:self.pos + n]
        self.pos += n
        return v


class Sftp(asyncssh.SSHServerSession):
    def __init__(self):
        self.buf = b""
        self.handles = {}
        self.next_handle = 0
        self.rng = random.Random(7)

    def connection_made(self, chan):
        self.chan = chan

    def subsystem_requested(self, subsystem):
        return subsystem == "sftp"

    def path(self, raw):
        return os.path.join(ROOT, raw.decode().lstrip("/"))

    def reset(self):
        """Drops the connection the way a host answers for a killed server: a TCP reset
        (SO_LINGER of 0, then the close)."""
        sock = self.chan.get_extra_info("socket")
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.chan.get_extra_info("connection").abort()

    def send(self, body):
        self.chan.write(u32(len(body)) + body)

    def status(self, rid, code, msg=b""):
        self.send(bytes([101]) + u32(rid) + u32(code) + string(msg) + string(b""))

    def data_received(self, data, datatype):
        self.buf += data
        while len(self.buf) >= 4:
            n = struct.unpack(">I", self.buf[:4])[0]
            if len(self.buf) < 4 + n:
                break
            body, self.buf = self.buf[4:4 + n], self.buf[4 + n:]
            self.handle(body)

    def handle(self, body):
        t = body[0]
        r = Reader(body[1:])
        if t == 1:  # INIT
            if MODE == "limits":
                self.send(bytes([2]) + u32(3) + string(b"limits@openssh.com") + string(b"1"))
                return
            self.send(bytes([2]) + u32(3))
            if MODE == "window":
                # A window adjustment that lets the client's window pass 2^32 - 1.
                self.chan.send_packet(93, u32(0xFFFFFFF0))
            return
        rid = r.u32()
        if MODE == "delay":
            return  # never answers
        if MODE == "reset" and t in (5, 6):  # READ, WRITE
            self.reset()
            return
        if t == 16:  # REALPATH
            self.send(bytes([104]) + u32(rid) + u32(1) + string(b"/") + string(b"/") + u32(0))
        elif t == 3:  # OPEN
            path, flags = self.path(r.string()), r.u32()
            try:
                f = open(path, "rb" if flags == 1 else ("ab" if flags & 4 else "wb"))
            except OSError:
                self.status(rid, 2)
                return
            self.next_handle += 1
            h = str(self.next_handle).encode()
            self.handles[h] = f
            self.send(bytes([102]) + u32(rid) + string(h))
        elif t == 5:  # READ
            h, off, length = r.string(), r.u64(), r.u32()
            f = self.handles[h]
            if MODE == "grow":
                # The file grows by a block whenever it is read, up to 3 MB.
                with open(f.name, "ab") as g:
                    if os.path.getsize(f.name) < 3000000:
                        g.write(os.urandom(50000))
            if MODE in ("short", "grow") and length > 1:
                length = self.rng.randint(1, length)
            f.seek(off)
            data = f.read(length)
            if not data:
                self.status(rid, 1)
            else:
                self.send(bytes([103]) + u32(rid) + string(data))
        elif t == 6:  # WRITE
            h, off, data = r.string(), r.u64(), r.string()
            f = self.handles[h]
            if MODE == "write-fail" and off >= 65536:
                # A full disk from 64 KiB on: the WRITE is refused, the connection goes on.
                self.status(rid, 4, b"No space left on device")
                return
            if MODE == "limits":
                with open(os.path.join(ROOT, ".writes"), "a") as log:
                    log.write("%d %d\n" % (off, len(data)))
            f.seek(off)
            f.write(data)
            self.status(rid, 0)
        elif t == 4:  # CLOSE
            h = r.string()
            f = self.handles.pop(h, None)
            if f:
                f.close()
            self.status(rid, 0)
        elif t == 11:  # OPENDIR
            path = self.path(r.string())
            self.next_handle += 1
            h = ("d" + str(self.next_handle)).encode()
            self.handles[h] = sorted(os.listdir(path), reverse=True)
            self.dirs = getattr(self, "dirs", {})
            self.dirs[h] = path
            self.send(bytes([102]) + u32(rid) + string(h))
        elif t == 12:  # READDIR
            h = r.string()
            names = self.handles[h]
            if MODE == "name-count":
                # 2^31 entries promised, one present.
                self.send(bytes([104]) + u32(rid) + u32(0x80000000) + string(b"x") +
                          string(b"x") + u32(0))
                return
            if not names:
                self.status(rid, 1)
                return
            batch, self.handles[h] = names[:100], names[100:]
            out = bytes([104]) + u32(rid) + u32(len(batch))
            for name in batch:
                st = os.stat(os.path.join(self.dirs[h], name))
                out += string(name) + string(name) + attrs(st)
            self.send(out)
        elif t == 13:  # REMOVE
            path = self.path(r.string())
            if MODE == "deny":
                self.status(rid, 3)
                return
            os.remove(path)
            self.status(rid, 0)
        elif t == 200 and MODE == "limits":  # EXTENDED "limits@openssh.com"
            # Packet, READ and WRITE lengths as OpenSSH's sftp-server gives them; open handles.
            self.send(bytes([201]) + u32(rid) + u64(262144) + u64(261120) + u64(261120) + u64(0))
        else:
            self.status(rid, 8)


class Server(asyncssh.SSHServer):
    def begin_auth(self, username):
        return True

    def password_auth_supported(self):
        return True

    def validate_password(self, username, password):
        return username == "tvx" and password == "pw"

    def session_requested(self):
        return Sftp()


async def main():
    options = dict(server_host_keys=[asyncssh.generate_private_key("ssh-ed25519")],
                   encoding=None)
    if CIPHER:
        options["encryption_algs"] = [CIPHER]
    if COMPRESSION:
        options["compression_algs"] = [COMPRESSION]
    await asyncssh.create_server(Server, "127.0.0.1", PORT, **options)
    await asyncio.Event().wait()


asyncio.run(main())
