#!/usr/bin/python3
"""pyftpdlib as an FTP peer of the transfer tests.

Serves one account with full rights on its home folder on 127.0.0.1 (or ::1). It accepts data
connections to and from other hosts than the client (permit_foreign_addresses), so it can be one
end of a server-to-server transfer. With --cert and --key it speaks explicit FTPS (AUTH TLS) and
protects data connections when the client asks for it with PROT P.

  pyftpd_peer.py --port N --user U --password P --home DIR [--host 127.0.0.1]
                 [--cert FILE --key FILE] [--log FILE]
"""

import argparse
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--user", required=True)
    ap.add_argument("--password", required=True)
    ap.add_argument("--home", required=True)
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--log")
    args = ap.parse_args()

    logging.basicConfig(filename=args.log, level=logging.INFO,
                        format="%(asctime)s %(message)s")

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.home, perm="elradfmwMT")

    if args.cert:
        handler = TLS_FTPHandler
        handler.certfile = args.cert
        handler.keyfile = args.key
    else:
        handler = FTPHandler
    handler.authorizer = authorizer
    handler.permit_foreign_addresses = True
    handler.banner = "pyftpdlib test peer ready."
    handler.timeout = 120

    server = FTPServer((args.host, args.port), handler)
    server.max_cons = 64
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
