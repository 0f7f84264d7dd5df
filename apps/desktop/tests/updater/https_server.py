#!/usr/bin/env python3
"""Serves a folder over https on 127.0.0.1 with the given certificate; prints
the port it listens on, then serves until it is ended.
  https_server.py <folder> <certificate> <key> [seconds between pieces]
With a pause, files go out in pieces of 256 KiB with that pause between them,
so a download lasts long enough for a page to draw its progress."""
import functools
import http.server
import ssl
import sys
import time

folder, certificate, key = sys.argv[1:4]
pause = float(sys.argv[4]) if len(sys.argv) > 4 else 0.0


class Handler(http.server.SimpleHTTPRequestHandler):
    def copyfile(self, source, destination):
        if pause <= 0:
            return super().copyfile(source, destination)
        while piece := source.read(256 * 1024):
            destination.write(piece)
            destination.flush()
            time.sleep(pause)


handler = functools.partial(Handler, directory=folder)
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certificate, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
