"""A server that breaks the SSH transport before any key is in force, one fault per run:

    fault_peer.py PORT FAULT

huge-length: a packet length of 2^31 - 1 after the identification;
big-mpint:   a key exchange reply whose f is a 9 KB mpint;
big-namelist: a KEXINIT whose key-exchange list is 1 MB long;
silent:      takes the connection and never sends a byte;
stall-kex:   sends its identification, then nothing more.
Packets travel in clear (RFC 4253, section 6: no cipher and no MAC before the first NEWKEYS).
"""
import os
import socket
import struct
import sys

PORT = int(sys.argv[1])
FAULT = sys.argv[2]


def u32(v):
    return struct.pack(">I", v)


def string(b):
    if isinstance(b, str):
        b = b.encode()
    return u32(len(b)) + b


def packet(payload):
    pad = 8 - (5 + len(payload)) % 8
    if pad < 4:
        pad += 8
    return u32(1 + len(payload) + pad) + bytes([pad]) + payload + os.urandom(pad)


def read_packet(conn):
    head = b""
    while len(head) < 4:
        chunk = conn.recv(4 - len(head))
        if not chunk:
            raise EOFError
        head += chunk
    n = struct.unpack(">I", head)[0]
    body = b""
    while len(body) < n:
        chunk = conn.recv(n - len(body))
        if not chunk:
            raise EOFError
        body += chunk
    return body[1:len(body) - body[0]]


def kexinit(kex=b"diffie-hellman-group1-sha1"):
    lists = [kex, b"ssh-rsa", b"aes128-ctr", b"aes128-ctr", b"hmac-sha1", b"hmac-sha1", b"none",
             b"none", b"", b""]
    return bytes([20]) + os.urandom(16) + b"".join(string(x) for x in lists) + b"\0" + u32(0)


def drain(conn):
    while conn.recv(65536):
        pass


def serve(conn):
    if FAULT == "silent":
        drain(conn)
        return
    conn.sendall(b"SSH-2.0-FaultPeer\r\n")
    line = b""
    while not line.endswith(b"\n"):
        byte = conn.recv(1)
        if not byte:  # the rig's probe of the port
            raise EOFError
        line += byte
    if FAULT == "stall-kex":
        drain(conn)
    elif FAULT == "huge-length":
        conn.sendall(u32(0x7FFFFFFF) + b"\0" * 64)
    elif FAULT == "big-namelist":
        conn.sendall(packet(kexinit(b"x" * (1024 * 1024))))
    elif FAULT == "big-mpint":
        conn.sendall(packet(kexinit()))
        while read_packet(conn)[0] != 30:
            pass
        host_key = string(b"ssh-rsa") + string(b"\x01\x00\x01") + string(b"\x00" + os.urandom(256))
        f = string(b"\x7f" + os.urandom(9 * 1024))
        conn.sendall(packet(bytes([31]) + string(host_key) + f + string(b"sig")))
    conn.recv(65536)


listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", PORT))
listener.listen(5)
while True:
    c, _ = listener.accept()
    try:
        serve(c)
    except (OSError, EOFError):
        pass
    c.close()
