#!/usr/bin/env python3
"""Serves a folder over https on 127.0.0.1 with the given certificate; prints
the port it listens on, then serves until it is ended."""
import functools
import http.server
import ssl
import sys

folder, certificate, key = sys.argv[1:4]
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certificate, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
