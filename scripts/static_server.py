#!/usr/bin/env python3
"""A small static file server with byte ranges, as any web server serves.

Usage: static_server.py FOLDER [PORT] [ADDRESS]   (default 8478 on 127.0.0.1)

Serves the files below FOLDER as they are, to GET and HEAD: an ETag and a
Last-Modified with every file, one byte range per request (Range, and
If-Range on either validator), no folder listings, and nothing that lies
outside FOLDER once links are followed. The content server of Sorvand is
only such files, so that a broken download can continue where it stopped.
"""

import email.utils
import http.server
import os
import re
import sys
import urllib.parse

PIECE = 1024 * 1024


class StaticHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # The headers and the body leave at once, without waiting for the
    # client's acknowledgement of the headers.
    disable_nagle_algorithm = True
    server_version = "SorvandStatic/1"
    root = "."

    def file_path(self, relative):
        """The real path of the plain file `relative` below the root, or None."""
        root = os.path.realpath(self.root)
        path = os.path.realpath(os.path.join(root, urllib.parse.unquote(relative).lstrip("/")))
        if not path.startswith(root + os.sep) or not os.path.isfile(path):
            return None
        return path

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def requested_range(self, size, etag, modified):
        """(start, end) of the range asked for, None for the whole body, or
        "unsatisfiable". A range whose If-Range names another version of the
        file is the whole file, as the standard says."""
        wanted = self.headers.get("Range")
        if not wanted:
            return None
        condition = self.headers.get("If-Range")
        if condition is not None and condition not in (etag, modified):
            return None
        match = re.fullmatch(r"\s*bytes=(\d*)-(\d*)\s*", wanted)
        if not match or (not match.group(1) and not match.group(2)):
            return None
        if match.group(1):
            start = int(match.group(1))
            end = int(match.group(2)) if match.group(2) else size - 1
        else:
            start = max(0, size - int(match.group(2)))
            end = size - 1
        if start >= size or end < start:
            return "unsatisfiable"
        return start, min(end, size - 1)

    def body_sent(self, count):
        """Called once a body has been written, whole or not."""

    def send_content(self, size, read, etag, modified, ranges=True, validators=True, cut=None):
        """Sends `size` bytes that read(offset, length) gives, honouring a
        range when `ranges`, with both validators (or none, or only
        Last-Modified for "modified"); after `cut` bytes of the body the
        connection is closed, as a broken transfer."""
        span = self.requested_range(size, etag, modified) if ranges else None
        if span == "unsatisfiable":
            return self.answer(416, headers=[("Content-Range", "bytes */%d" % size)])
        start, end = span if span else (0, size - 1)
        self.send_response(206 if span else 200)
        if validators:
            if validators != "modified":
                self.send_header("ETag", etag)
            self.send_header("Last-Modified", modified)
        if ranges:
            self.send_header("Accept-Ranges", "bytes")
        if span:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, size))
        self.send_header("Content-Length", str(end - start + 1))
        self.end_headers()
        if self.command == "HEAD":
            return
        sent = 0
        left = end - start + 1
        if cut is not None:
            left = min(left, cut)
            self.close_connection = True
        try:
            while left > 0:
                piece = read(start + sent, min(PIECE, left))
                if not piece:
                    break
                self.wfile.write(piece)
                sent += len(piece)
                left -= len(piece)
        finally:
            self.body_sent(sent)

    def send_file(self, path, **options):
        status = os.stat(path)
        etag = '"%x-%x"' % (status.st_mtime_ns, status.st_size)
        modified = email.utils.formatdate(status.st_mtime, usegmt=True)
        with open(path, "rb") as handle:

            def read(offset, length):
                handle.seek(offset)
                return handle.read(length)

            self.send_content(status.st_size, read, etag, modified, **options)

    def serve_static(self):
        path = self.file_path(urllib.parse.urlsplit(self.path).path)
        if path is None:
            return self.answer(404, b"not found\n")
        self.send_file(path)

    def do_GET(self):
        try:
            self.serve_static()
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    do_HEAD = do_GET


def main():
    if len(sys.argv) < 2 or len(sys.argv) > 4:
        sys.exit(__doc__)
    StaticHandler.root = os.path.realpath(sys.argv[1])
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8478
    address = sys.argv[3] if len(sys.argv) > 3 else "127.0.0.1"
    server = http.server.ThreadingHTTPServer((address, port), StaticHandler)
    server.daemon_threads = True
    print("Serving %s at http://%s:%d/" % (StaticHandler.root, address, port), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
