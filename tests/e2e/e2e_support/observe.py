"""What the tests read off a run of the shell from outside: its process
tree and memory from /proc, its pages over Chromium's remote debugging
protocol, and the error page that the shell generates for a failed load.
"""

import base64
import json
import os
import socket
import struct
import urllib.parse
import urllib.request

# The error page's address starts so; the rest is its Base64, escaped.
DATA_PREFIX = "data:text/html;base64,"


# ----------------------------------------------------------- processes

def descendants(pid):
    """Every process below |pid|, from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def process_info(pid):
    """exe, argv, Seccomp mode and namespace pids of |pid| (None if gone)."""
    try:
        exe = os.readlink("/proc/%d/exe" % pid)
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            argv = [a.decode() for a in f.read().split(b"\0") if a]
        if len(argv) == 1 and " --" in argv[0]:
            # Chromium's helpers rewrite their command line as one string,
            # its words between spaces (a word with a space of its own is
            # cut; the tests look for switches).
            argv = argv[0].split(" ")
        status = {}
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                key, _, value = line.partition(":")
                status[key] = value.strip()
    except OSError:
        return None
    return {"pid": pid, "exe": exe, "argv": argv,
            "seccomp": status.get("Seccomp"), "nspid": status.get("NSpid", ""),
            "uid": int(status.get("Uid", "0").split()[0])}


def anonymous_kib(pid):
    """Resident anonymous memory of |pid| in KiB (RssAnon), or None when
    the process is gone."""
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("RssAnon:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def pss_kib(pid):
    """Proportional set size of |pid| in KiB (smaps_rollup), or None when
    the process is gone."""
    try:
        with open("/proc/%d/smaps_rollup" % pid) as rollup:
            for line in rollup:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


# -------------------------------------------------- the shell's error page

def _escaped(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(
        ">", "&gt;").replace('"', "&quot;")


def error_page(url, text, code):
    """The page the shell shows for a load of |url| that failed with the
    error |text| and |code|; markup in the address and the text is
    escaped."""
    return ("<html><body bgcolor=\"white\"><h2>Failed to load URL %s with "
            "error %s (%d).</h2></body></html>" % (_escaped(url),
                                                    _escaped(text), code))


def error_page_caption(url):
    """The caption of the window that shows the error page for |url|: the
    page has no title of its own, and is named by the host that failed, as
    Chromium names its own error page (never by its data: address); an
    address without a host by itself, and one that is only white space by
    the program's name."""
    return urllib.parse.urlsplit(url).hostname or url.strip() or "varnholt"


def decode_data_page(url):
    """The page that a data: address of the shell's error page carries (bytes
    that are not UTF-8 show as U+FFFD, for a comparison to point out)."""
    assert url.startswith(DATA_PREFIX), url[:100]
    return base64.b64decode(urllib.parse.unquote(
        url[len(DATA_PREFIX):])).decode("utf-8", "replace")


# ------------------------------------------------------ remote debugging

def devtools_pages(port):
    """The pages over remote debugging on |port|; None while it is not
    up."""
    try:
        with urllib.request.urlopen(
                "http://127.0.0.1:%d/json/list" % port, timeout=5) as answer:
            return [t for t in json.load(answer) if t.get("type") == "page"]
    except OSError:
        return None


def devtools_evaluate(ws_url, expression):
    """Runtime.evaluate over a minimal WebSocket client; answers the value."""
    parts = urllib.parse.urlparse(ws_url)
    with socket.create_connection((parts.hostname, parts.port),
                                  timeout=10) as s:
        key = base64.b64encode(os.urandom(16)).decode()
        s.sendall(("GET %s HTTP/1.1\r\nHost: %s:%d\r\nUpgrade: websocket\r\n"
                   "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n"
                   "Sec-WebSocket-Version: 13\r\n\r\n" %
                   (parts.path, parts.hostname, parts.port, key)).encode())
        reply = b""
        while b"\r\n\r\n" not in reply:
            chunk = s.recv(4096)
            if not chunk:
                raise AssertionError("DevTools closed the connection")
            reply += chunk
        if b" 101 " not in reply.split(b"\r\n", 1)[0]:
            raise AssertionError("DevTools refused: %r" % reply[:200])
        pending = reply.split(b"\r\n\r\n", 1)[1]

        message = json.dumps({"id": 1, "method": "Runtime.evaluate", "params": {
            "expression": expression, "returnByValue": True}}).encode()
        mask = os.urandom(4)
        header = bytes([0x81])
        if len(message) < 126:
            header += bytes([0x80 | len(message)])
        elif len(message) < 65536:
            header += bytes([0x80 | 126]) + struct.pack(">H", len(message))
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", len(message))
        s.sendall(header + mask + bytes(b ^ mask[i % 4]
                                        for i, b in enumerate(message)))

        def read(count):
            nonlocal pending
            while len(pending) < count:
                chunk = s.recv(65536)
                if not chunk:
                    raise AssertionError("DevTools closed the connection")
                pending += chunk
            data, pending = pending[:count], pending[count:]
            return data

        payload = b""
        while True:
            first, second = read(2)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack(">H", read(2))[0]
            elif length == 127:
                length = struct.unpack(">Q", read(8))[0]
            payload += read(length)
            if not first & 0x80:
                continue
            answer = json.loads(payload)
            payload = b""
            if answer.get("id") == 1:
                return answer["result"]["result"].get("value")
