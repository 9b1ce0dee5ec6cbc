#!/usr/bin/env python3
"""A scripted HTTP/1.1 peer for the HTTP engine's tests: the replies real servers do not give
(an NTLM handshake, Digest with qop="auth,auth-int" and MD5-sess, status lines without reason,
interim replies, hostile framing, redirection loops and redirections to another host).

Usage: http_peer.py PORT. One thread per connection; the connection stays open between requests
unless the reply says otherwise. What each path does is in serve() below.

Under /pipe/ the answers of pipelined HEADs and GETs: "/pipe/<n>" a resource of n bytes,
"/pipe/denied" 403, "/pipe/gone" 404, "/pipe/moved" a redirection, "/pipe/drop" an answer after
which the connection ends without a word; GET /pipe-stats tells how many requests had another
one behind them when they were read ("ahead=N first=F", F of them the first of a connection).

A request with "Expect: 100-continue" gets "100 Continue" before its body is read, except under
/expect/<mode>/<name>, whose mode says what the server does with the expectation: "ok" as any
path, "ignore" (no go-ahead: the body comes after the client's wait), "refuse" (417), "early"
(201 before the body) and "digest" (a Digest login asked before the body). Uploads there are
answered 201 and recorded; GET /last/<name> tells what the last one carried ("expect=... body=N
puts=K stray=S": K the uploads read, S the bytes that came after an answer given without reading
the body, on a connection the client should have closed).
"""
import base64
import hashlib
import hmac
import os
import socket
import struct
import sys
import threading

USER = "user"
PASSWORD = "pa ss"
REALM = "peer, with a comma"

# Requests read while another one had come behind them (pipelined), and among them the first
# requests of their connections; GET /pipe-stats tells and clears them.
PIPE = {"ahead": 0, "first": 0}
# What /expect/<mode>/<name> uploads carried, by name (see the docstring).
LAST = {}
PUTS = {}
STRAY = {}
STRAY_DONE = {}
LOCK = threading.Lock()


def md4(data):
    """MD4 (RFC 1320); the system's OpenSSL does not offer it by default."""
    def f(x, y, z): return (x & y) | (~x & z)
    def g(x, y, z): return (x & y) | (x & z) | (y & z)
    def h(x, y, z): return x ^ y ^ z
    def rol(v, s): v &= 0xFFFFFFFF; return ((v << s) | (v >> (32 - s))) & 0xFFFFFFFF
    msg = bytearray(data)
    bits = len(data) * 8
    msg.append(0x80)
    while len(msg) % 64 != 56:
        msg.append(0)
    msg += struct.pack("<Q", bits)
    a, b, c, d = 0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476
    for off in range(0, len(msg), 64):
        x = list(struct.unpack("<16I", msg[off:off + 64]))
        aa, bb, cc, dd = a, b, c, d
        for i in (0, 4, 8, 12):
            a = rol(a + f(b, c, d) + x[i], 3); d = rol(d + f(a, b, c) + x[i + 1], 7)
            c = rol(c + f(d, a, b) + x[i + 2], 11); b = rol(b + f(c, d, a) + x[i + 3], 19)
        for i in (0, 1, 2, 3):
            a = rol(a + g(b, c, d) + x[i] + 0x5A827999, 3); d = rol(d + g(a, b, c) + x[i + 4] + 0x5A827999, 5)
            c = rol(c + g(d, a, b) + x[i + 8] + 0x5A827999, 9); b = rol(b + g(c, d, a) + x[i + 12] + 0x5A827999, 13)
        for i in (0, 2, 1, 3):
            a = rol(a + h(b, c, d) + x[i] + 0x6ED9EBA1, 3); d = rol(d + h(a, b, c) + x[i + 8] + 0x6ED9EBA1, 9)
            c = rol(c + h(d, a, b) + x[i + 4] + 0x6ED9EBA1, 11); b = rol(b + h(c, d, a) + x[i + 12] + 0x6ED9EBA1, 15)
        a, b, c, d = (a + aa) & 0xFFFFFFFF, (b + bb) & 0xFFFFFFFF, (c + cc) & 0xFFFFFFFF, (d + dd) & 0xFFFFFFFF
    return struct.pack("<4I", a, b, c, d)


class Conn:
    def __init__(self, sock, port):
        self.sock = sock
        self.port = port
        self.buf = b""
        self.ntlm_challenge = None
        self.digest_nc = {}

    def read_line(self):
        while b"\n" not in self.buf:
            chunk = self.sock.recv(65536)
            if not chunk:
                return None
            self.buf += chunk
        line, _, self.buf = self.buf.partition(b"\n")
        return line.rstrip(b"\r").decode("latin-1")

    def read_n(self, n):
        while len(self.buf) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                break
            self.buf += chunk
        data, self.buf = self.buf[:n], self.buf[n:]
        return data

    def read_request(self):
        line = self.read_line()
        while line == "":
            line = self.read_line()
        if line is None:
            return None
        method, target, _ = line.split(" ", 2)
        headers = {}
        while True:
            h = self.read_line()
            if h is None:
                return None
            if h == "":
                break
            name, _, value = h.partition(":")
            headers.setdefault(name.strip().lower(), []).append(value.strip())
        body = b""
        if "100-continue" in ",".join(headers.get("expect", [])).lower():
            self.go_ahead(target.split("?")[0], headers)
        if "content-length" in headers:
            body = self.read_n(int(headers["content-length"][0]))
        elif "chunked" in ",".join(headers.get("transfer-encoding", [])).lower():
            while True:
                size = int(self.read_line().split(";")[0], 16)
                if size == 0:
                    while self.read_line():
                        pass
                    break
                body += self.read_n(size)
                self.read_line()
        return method, target, headers, body

    def go_ahead(self, path, headers):
        """Answers an expectation. A request answered without its body ends the connection
        once the client has closed it (OSError), counting what it sent after the answer."""
        parts = path.split("/")
        mode = parts[2] if len(parts) > 3 and parts[1] == "expect" else "ok"
        if mode == "ignore":
            return
        if mode == "digest" and "authorization" in headers:
            mode = "ok"
        if mode == "ok":
            self.send("HTTP/1.1 100 Continue\r\n\r\n")
            return
        if mode == "refuse":
            self.reply(417, b"", reason="Expectation Failed")
        elif mode == "early":
            self.reply(201, b"")
        else:
            self.reply(401, b"denied", [("WWW-Authenticate",
                                         'Digest realm="%s", qop="auth", nonce="n0nce-%s"'
                                         % (REALM, path.replace("/", "")))])
        name = parts[3]
        done = threading.Event()
        with LOCK:
            STRAY_DONE[name] = done
        stray = len(self.buf)
        self.sock.settimeout(2)
        try:
            while True:
                chunk = self.sock.recv(65536)
                if not chunk:
                    break
                stray += len(chunk)
        except OSError:
            pass
        with LOCK:
            STRAY[name] = STRAY.get(name, 0) + stray
        done.set()
        raise OSError("answered without the body")

    def send(self, data):
        self.sock.sendall(data if isinstance(data, bytes) else data.encode("latin-1"))

    def reply(self, status, body=b"", headers=(), reason=None, method="GET"):
        reason = {200: "OK", 201: "Created", 302: "Found", 401: "Unauthorized", 403: "Forbidden", 404: "Not Found"}.get(status, "X") if reason is None else reason
        head = "HTTP/1.1 %d%s\r\n" % (status, (" " + reason) if reason else "")
        for name, value in headers:
            head += "%s: %s\r\n" % (name, value)
        head += "Content-Length: %d\r\n\r\n" % len(body)
        self.send(head.encode("latin-1") + (b"" if method == "HEAD" else body))


def parse_params(value):
    """Digest credentials into a dict (quoted strings may hold commas)."""
    out, i = {}, 0
    while i < len(value):
        while i < len(value) and value[i] in " ,":
            i += 1
        j = value.find("=", i)
        if j < 0:
            break
        name = value[i:j].strip().lower()
        i = j + 1
        if i < len(value) and value[i] == '"':
            k, v = i + 1, ""
            while k < len(value) and value[k] != '"':
                if value[k] == "\\":
                    k += 1
                v += value[k]
                k += 1
            i = k + 1
        else:
            k = value.find(",", i)
            k = len(value) if k < 0 else k
            v = value[i:k].strip()
            i = k
        out[name] = v
    return out


def digest(conn, method, target, headers, body, sess, qop):
    """401 with a Digest challenge until the credentials check out (nc must count up)."""
    nonce = "n0nce-" + target.replace("/", "")
    auth = headers.get("authorization", [""])[0]
    if auth.startswith("Digest "):
        p = parse_params(auth[7:])
        algorithm = p.get("algorithm", "MD5")
        ha1 = hashlib.md5(("%s:%s:%s" % (p.get("username"), REALM, PASSWORD)).encode()).hexdigest()
        if sess:
            if algorithm != "MD5-sess":
                return conn.reply(400, b"algorithm not echoed")
            ha1 = hashlib.md5(("%s:%s:%s" % (ha1, nonce, p.get("cnonce"))).encode()).hexdigest()
        a2 = "%s:%s" % (method, p.get("uri"))
        if p.get("qop") == "auth-int":
            a2 += ":" + hashlib.md5(body).hexdigest()
        ha2 = hashlib.md5(a2.encode()).hexdigest()
        want = hashlib.md5(("%s:%s:%s:%s:%s:%s" % (ha1, nonce, p.get("nc"), p.get("cnonce"), p.get("qop"), ha2)).encode()).hexdigest()
        nc = int(p.get("nc", "0"), 16)
        last = conn.digest_nc.get(nonce, 0)
        if p.get("response") == want and p.get("uri") == target and nc > last and len(p.get("cnonce", "")) >= 16:
            conn.digest_nc[nonce] = nc
            return conn.reply(200, ("digest ok qop=%s nc=%d body=%d" % (p.get("qop"), nc, len(body))).encode())
    challenge = 'Digest realm="%s", qop="%s", nonce="%s", opaque="op"' % (REALM, qop, nonce)
    if sess:
        challenge += ", algorithm=MD5-sess"
    conn.reply(401, b"denied", [("WWW-Authenticate", challenge)])


def ntlm(conn, method, target, headers, body):
    auth = headers.get("authorization", [""])[0]
    if not auth.startswith("NTLM "):
        conn.ntlm_challenge = None
        return conn.reply(401, b"", [("WWW-Authenticate", "NTLM")])
    msg = base64.b64decode(auth[5:])
    kind = struct.unpack("<I", msg[8:12])[0]
    if kind == 1:
        conn.ntlm_challenge = os.urandom(8)
        info = b"\x02\x00\x08\x00" + "PEER".encode("utf-16-le") + b"\x00\x00\x00\x00"
        flags = 0x00000001 | 0x00000200 | 0x00080000 | 0x00800000 | 0x00020000
        name = "PEER".encode("utf-16-le")
        head = b"NTLMSSP\x00" + struct.pack("<I", 2) + struct.pack("<HHI", len(name), len(name), 48)
        head += struct.pack("<I", flags) + conn.ntlm_challenge + b"\x00" * 8
        head += struct.pack("<HHI", len(info), len(info), 48 + len(name))
        m2 = head + name + info
        return conn.reply(401, b"", [("WWW-Authenticate", "NTLM " + base64.b64encode(m2).decode())])
    if kind == 3 and conn.ntlm_challenge:
        def buf(at):
            ln, _, off = struct.unpack("<HHI", msg[at:at + 8])
            return msg[off:off + ln]
        nt, user, domain = buf(20), buf(36).decode("utf-16-le"), buf(28).decode("utf-16-le")
        key = hmac.new(md4(PASSWORD.encode("utf-16-le")), (user.upper() + domain).encode("utf-16-le"), "md5").digest()
        if len(nt) > 24 and hmac.new(key, conn.ntlm_challenge + nt[16:], "md5").digest() == nt[:16]:
            conn.ntlm_challenge = None
            return conn.reply(200, b"ntlm ok")
    conn.reply(401, b"", [("WWW-Authenticate", "NTLM")])


def pipe(conn, method, path):
    """The answers under /pipe/ (see the docstring); False when the connection ends."""
    name = path[len("/pipe/"):]
    if name == "denied":
        conn.reply(403, b"denied", method=method)
    elif name == "gone":
        conn.reply(404, b"gone", method=method)
    elif name == "moved":
        conn.reply(302, b"", [("Location", "/pipe/1")], method=method)
    elif name == "drop":
        conn.reply(200, b"", method=method)
        return False
    else:
        conn.reply(200, b"p" * int(name), method=method)
    return True


def serve(sock, port):
    conn = Conn(sock, port)
    served = 0
    try:
        while True:
            req = conn.read_request()
            if req is None:
                return
            method, target, headers, body = req
            path = target.split("?")[0]
            if conn.buf:
                with LOCK:
                    PIPE["ahead"] += 1
                    PIPE["first"] += 1 if served == 0 else 0
            served += 1
            if path == "/pipe-stats":
                with LOCK:
                    text = "ahead=%d first=%d" % (PIPE["ahead"], PIPE["first"])
                    PIPE["ahead"] = PIPE["first"] = 0
                conn.reply(200, text.encode())
            elif path.startswith("/pipe/"):
                if not pipe(conn, method, path):
                    return
            elif path.startswith("/expect/"):
                # Recorded before the answer: the client may ask for it on another connection
                # as soon as the answer came.
                name = path.split("/")[3]
                with LOCK:
                    PUTS[name] = PUTS.get(name, 0) + 1
                    LAST[name] = "expect=%s body=%d" % (headers.get("expect", ["none"])[0],
                                                        len(body))
                if path.split("/")[2] == "digest":
                    digest(conn, method, target, headers, body, False, "auth")
                else:
                    conn.reply(201, b"")
            elif path.startswith("/last/"):
                name = path[len("/last/"):]
                with LOCK:
                    done = STRAY_DONE.get(name)
                if done:
                    done.wait(5)
                with LOCK:
                    text = "%s puts=%d stray=%d" % (LAST.get(name, "none"), PUTS.get(name, 0),
                                                    STRAY.get(name, 0))
                conn.reply(200, text.encode())
            elif path == "/noreason":
                conn.send("HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok")
            elif path == "/interim":
                conn.send("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n"
                          "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfinal")
            elif path.startswith("/digest-sess"):
                digest(conn, method, target, headers, body, True, "auth,auth-int")
            elif path.startswith("/digest-int"):
                digest(conn, method, target, headers, body, False, "auth-int")
            elif path.startswith("/ntlm"):
                ntlm(conn, method, target, headers, body)
            elif path in ("/head-found", "/head-denied"):
                conn.reply(401, b"", [("Content-Length-Hint", "x")],
                           reason="Found" if path == "/head-found" else "Unauthorized")
            elif path == "/basic":
                conn.reply(401, b"", [("WWW-Authenticate", 'Basic realm="b"')])
            elif path == "/echo-auth":
                conn.reply(200, ("auth=" + headers.get("authorization", ["none"])[0]).encode())
            elif path == "/redirect-other":
                conn.reply(302, b"", [("Location", "http://localhost:%d/echo-auth" % port)])
            elif path == "/redirect-a":
                conn.reply(302, b"", [("Location", "/redirect-b")])
            elif path == "/redirect-b":
                conn.reply(302, b"", [("Location", "http://127.0.0.1:%d/redirect-a" % port)])
            elif path == "/set-cookie":
                conn.reply(200, b"", [("Set-Cookie", "sid=abc123; Path=/; HttpOnly"),
                                      ("Set-Cookie", "wide=1; Domain=com")])
            elif path == "/echo-cookie":
                conn.reply(200, ("cookie=" + headers.get("cookie", ["none"])[0]).encode())
            elif path == "/range-wrong":
                conn.send("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-9/100\r\n"
                          "Content-Length: 10\r\n\r\n0123456789")
            elif path == "/whole-only":
                # Says it sends ranges, then answers every GET with the whole body.
                conn.reply(200, b"0123456789" * 10, [("Accept-Ranges", "bytes")])
            elif path == "/moved-whole":
                conn.reply(302, b"", [("Location", "/whole-only")])
            elif path == "/short-length":
                # A server whose Content-Length is smaller than the body it sends; with the
                # request's "Connection: close" it ends the body by closing.
                conn.send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n0123456789AB")
                if "close" in ",".join(headers.get("connection", [])).lower():
                    return
            elif path in ("/refuse-403", "/refuse-409", "/refuse-507"):
                # An upload refused after its body came: the reason in the status line and the body.
                status = int(path[-3:])
                reason = {403: "Forbidden", 409: "Conflict", 507: "Insufficient Storage"}[status]
                conn.reply(status, ("refused: " + reason).encode(), reason=reason)
            elif path == "/hang":
                # Reads the request and never answers (the client gives up or is stopped).
                conn.sock.settimeout(30)
                conn.read_line()
                return
            elif path == "/endless-header":
                conn.send("HTTP/1.1 200 OK\r\nX-Endless: ")
                while True:
                    conn.send("a" * 65536)
            elif path == "/chunk-overflow":
                conn.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "fffffffffffffffffffffff\r\nabc")
                conn.read_line()
                return
            elif path == "/negative-length":
                conn.send("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\nabc")
                conn.read_line()
                return
            else:
                conn.reply(404, b"no such path")
    except (OSError, ValueError, IndexError, struct.error):
        return
    finally:
        sock.close()


def main():
    port = int(sys.argv[1])
    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", port))
    srv.listen(16)
    while True:
        sock, _ = srv.accept()
        threading.Thread(target=serve, args=(sock, port), daemon=True).start()


if __name__ == "__main__":
    main()
