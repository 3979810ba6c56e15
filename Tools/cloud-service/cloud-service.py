#!/usr/bin/env python3
"""A local firmware cloud service for Stompdeck: the tests run the real client against it, and it
lets the application be tried without the maker's service.

It listens on 127.0.0.1 (plain HTTP, or TLS with --tls-cert/--tls-key), serves the service side of
the two-step token handshake with the same client secret as the application, the latest firmware
descriptions, the download addresses and the files, and prints "PORT <n>" once it listens.

Like a strict server it answers 400 to a request with a folded header line (one that starts with a
blank), and 400 when the headers the client must send are missing or differ.

Configuration (--config, JSON):
  clientSecret   hexadecimal digits; else STOMPDECK_CLOUD_CLIENT_SECRET
  clientId       else STOMPDECK_CLOUD_CLIENT_ID, else the application's default
  firmware       {"<brand>/<family>/<model>": entry}; an empty family is left out of the key
                 entry: version, notes, files [{name, hex | path, url?, override?, omit?,
                        redirects?, redirectTo?}],
                 binaries (true: the description lists every file), s3Url (override),
                 override {...} and omit [...] applied to the description
                 A file with "redirects": n answers its address with a chain of n redirects
                 (statuses 302, 301, 307, 308, 303 in turn; Locations alternately absolute and
                 relative) before the file itself; with "redirectTo" the last one leads there.
  faults         [{target, mode, times?, seconds?, member?}]
                 target: token | response | latest | address | file
                 mode:   status500 | badjson | missing | drop | slow | badproof (token) |
                         wrongsize | wrongchecksum (file) |
                         forgettokens (latest, address: every token handed out so far is
                         forgotten before the request is checked, as after a restart)
                 A fault applies to the first `times` requests of its target (always when absent);
                 with "name" only to requests whose address ends in that name (a file).
With --record FILE every request is appended to FILE as one JSON line, before it is answered.
"""

import argparse
import hashlib
import json
import os
import secrets
import socketserver
import ssl
import threading
import time
import uuid

API = "/api/v2"
DEFAULT_CLIENT_ID = "d2c90e4b-7f36-4c0a-9e52-b8170f6ac3e9"
MAX_LINE = 8192
MAX_HEADER_LINES = 100
MAX_BODY = 1 << 20


def sha256_of_hex(text):
    return hashlib.sha256(bytes.fromhex(text.lower())).hexdigest()


def remove_member(obj, dotted):
    *path, last = dotted.split(".")
    for name in path:
        obj = obj.get(name, {}) if isinstance(obj, dict) else {}
    if isinstance(obj, dict):
        obj.pop(last, None)


class Service:
    def __init__(self, config, config_dir, record_path, tls):
        self.lock = threading.Lock()
        self.secret = config.get("clientSecret") or os.environ.get("STOMPDECK_CLOUD_CLIENT_SECRET", "")
        self.client_id = (config.get("clientId") or os.environ.get("STOMPDECK_CLOUD_CLIENT_ID")
                          or DEFAULT_CLIENT_ID)
        if not self.secret or any(c not in "0123456789abcdefABCDEF" for c in self.secret):
            raise SystemExit("cloud-service: a hexadecimal client secret is needed "
                             "(clientSecret or STOMPDECK_CLOUD_CLIENT_SECRET)")
        self.firmware = {}
        for key, entry in config.get("firmware", {}).items():
            files = []
            for f in entry.get("files", []):
                if "hex" in f:
                    data = bytes.fromhex(f["hex"])
                else:
                    with open(os.path.join(config_dir, f["path"]), "rb") as stream:
                        data = stream.read()
                files.append(dict(f, data=data))
            self.firmware[key] = dict(entry, files=files)
        self.faults = [dict(f) for f in config.get("faults", [])]
        self.fault_uses = [0] * len(self.faults)
        self.record_path = record_path
        self.tls = tls
        self.sessions = {}
        self.tokens = set()
        self.origin = ""

    def take_fault(self, target, name):
        with self.lock:
            for index, fault in enumerate(self.faults):
                times = fault.get("times")
                if (fault.get("target") == target and fault.get("name", name) == name
                        and (times is None or self.fault_uses[index] < times)):
                    self.fault_uses[index] += 1
                    return fault
        return None

    def record(self, entry):
        if not self.record_path:
            return
        with self.lock, open(self.record_path, "a", encoding="utf-8") as out:
            out.write(json.dumps(entry) + "\n")

    def file_url(self, f):
        return f.get("url") or f"{self.origin}/files/{f['name']}"

    def describe(self, entry):
        files = entry["files"]
        first = files[0]["data"] if files else b""
        description = {
            "version": entry.get("version", ""),
            "notes": entry.get("notes", ""),
            # One file is fetched through the download address; several are listed.
            "bytes": sum(len(f["data"]) for f in files) if entry.get("binaries") else len(first),
            "checksum": hashlib.sha256(first).hexdigest(),
            "binaries": [],
        }
        if entry.get("binaries"):
            for f in files:
                item = {"downloadUrl": self.file_url(f), "checksum": hashlib.sha256(f["data"]).hexdigest(),
                        "bytes": len(f["data"])}
                item.update(f.get("override", {}))
                for member in f.get("omit", []):
                    item.pop(member, None)
                description["binaries"].append(item)
        description.update(entry.get("override", {}))
        for member in entry.get("omit", []):
            description.pop(member, None)
        return description

    def find_file(self, name):
        for entry in self.firmware.values():
            for f in entry["files"]:
                if f["name"] == name:
                    return f
        return None


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        service = self.server.service
        connection = self.request
        connection.settimeout(30)
        try:
            if service.tls is not None:
                connection = service.tls.wrap_socket(connection, server_side=True)
            self.serve(service, connection)
        except (OSError, ValueError, ssl.SSLError):
            pass
        finally:
            try:
                connection.close()
            except OSError:
                pass

    def serve(self, service, connection):
        reader = connection.makefile("rb")
        request_line = reader.readline(MAX_LINE + 1).decode("latin-1").rstrip("\r\n")
        if not request_line:
            return
        lines = []
        while True:
            line = reader.readline(MAX_LINE + 1)
            if not line or line in (b"\r\n", b"\n") or len(lines) > MAX_HEADER_LINES:
                break
            lines.append(line.decode("latin-1").rstrip("\r\n"))
        parts = request_line.split()
        method, path = (parts[0], parts[1]) if len(parts) == 3 else ("", "")

        folded = any(line[:1] in (" ", "\t") for line in lines)
        headers = {}
        for line in lines:
            header_name, _, value = line.partition(":")
            headers.setdefault(header_name.strip().lower(), value.strip())
        try:
            length = min(int(headers.get("content-length", "0") or "0"), MAX_BODY)
        except ValueError:
            length = 0
        body = reader.read(length) if length > 0 else b""

        target = self.route(method, path)
        bare, _, query = path.partition("?")
        name = bare.rsplit("/", 1)[-1]
        fault = None if folded or target is None else service.take_fault(target, name)
        mode = fault.get("mode") if fault else None
        location = self.redirect(service, target, name, query) if not folded and mode is None else None

        if folded:
            status, payload = 400, {"error": "folded header line"}
        elif target is None:
            status, payload = 404, {"error": "not found"}
        elif location is not None:
            status, payload = location[0], b""
        else:
            status, payload = self.answer(service, target, method, path, headers, body, mode)
            if mode == "missing" and isinstance(payload, dict):
                default = {"token": "user", "response": "token", "latest": "bytes", "address": "s3Url"}
                remove_member(payload, fault.get("member", default.get(target, "")))

        if isinstance(payload, (bytes, bytearray)):
            content, content_type = bytes(payload), "application/octet-stream"
        else:
            content, content_type = json.dumps(payload).encode(), "application/json"
        if mode == "status500":
            status, content = 500, b'{"error": "fault"}'
        elif mode == "badjson":
            status, content = 200, b'{"client": {"proof": '
        elif mode == "wrongsize" and status == 200:
            content = content + b"\x00"
        elif mode == "wrongchecksum" and status == 200 and content:
            content = content[:-1] + bytes([content[-1] ^ 0xFF])

        service.record({"target": target, "method": method, "path": path, "headerLines": lines,
                        "headers": headers, "body": body.decode("utf-8", "replace"), "status": status,
                        "fault": mode})

        if mode == "slow":
            time.sleep(float(fault.get("seconds", 2)))
        # Location after the first header, as servers send it: the framework's curl reader drops
        # the first header line of an answer.
        head = (f"HTTP/1.1 {status} {'OK' if status == 200 else 'Error'}\r\n"
                f"Content-Type: {content_type}\r\nContent-Length: {len(content)}\r\n"
                + (f"Location: {location[1]}\r\n" if location is not None else "")
                + "Connection: close\r\n\r\n").encode()
        if mode == "drop":
            # An answer cut off: nothing at all, or a file that stops half way.
            if target == "file":
                connection.sendall(head + content[: len(content) // 2])
            return
        connection.sendall(head + content)

    @staticmethod
    def redirect(service, target, name, query):
        """(status, location) while a file's redirect chain is not yet at its end, else None."""
        found = service.find_file(name) if target == "file" else None
        if not found:
            return None
        hop = 0
        for pair in query.split("&"):
            key, _, value = pair.partition("=")
            if key == "hop" and value.isdigit():
                hop = int(value)
        count = int(found.get("redirects", 0))
        if hop >= count:
            return None
        status = (302, 301, 307, 308, 303)[hop % 5]
        if hop == count - 1 and found.get("redirectTo"):
            return status, found["redirectTo"]
        following = f"/files/{name}?hop={hop + 1}"
        return status, following if hop % 2 else service.origin + following

    @staticmethod
    def route(method, path):
        if method == "POST" and path == API + "/auth/tokens":
            return "token"
        if method == "POST" and path.startswith(API + "/auth/tokens/"):
            return "response"
        if method == "GET" and path.startswith(API + "/firmware/"):
            parts = path[len(API + "/firmware/"):].split("/")
            if parts[-1] == "latest":
                return "latest"
            if len(parts) >= 3 and parts[-1] == "60":
                return "address"
        if method == "GET" and path.startswith("/files/"):
            return "file"
        return None

    @staticmethod
    def header_problem(service, target, headers):
        if target == "file":
            return None
        if headers.get("accept") != "application/json":
            return 400, "Accept"
        if headers.get("content-type") != "application/json;":
            return 400, "Content-Type"
        authorization = headers.get("authorization")
        if authorization is None:
            return 400, "Authorization"
        if target in ("token", "response"):
            return None if authorization == "Bearer" else (400, "Authorization")
        with service.lock:
            known = authorization.startswith("Bearer ") and authorization[7:] in service.tokens
        return None if known else (401, "Authorization")

    def answer(self, service, target, method, path, headers, body, mode):
        if mode == "forgettokens":
            with service.lock:
                service.tokens.clear()
        problem = self.header_problem(service, target, headers)
        if problem is not None:
            return problem[0], {"error": f"header {problem[1]} missing or wrong"}
        try:
            request = json.loads(body) if body else {}
        except ValueError:
            request = {}

        if target == "token":
            if not isinstance(request, dict) or request.get("Client") != service.client_id:
                return 401, {"error": "unknown client"}
            session, proof_salt, salt = uuid.uuid4().hex, secrets.token_hex(16), secrets.token_hex(16)
            with service.lock:
                service.sessions[session] = salt
            proof = sha256_of_hex(service.secret + proof_salt)
            if mode == "badproof":
                proof = sha256_of_hex("00" + proof_salt)
            return 200, {"client": {"proof": proof, "proofSalt": proof_salt, "salt": salt},
                         "responsePath": f"/auth/tokens/{session}", "user": {"name": "stompdeck"}}

        if target == "response":
            with service.lock:
                salt = service.sessions.pop(path.rsplit("/", 1)[-1], None)
            answer = request.get("clientResponse") if isinstance(request, dict) else None
            if salt is None or answer != sha256_of_hex(service.secret + salt):
                return 401, {"success": False, "token": "", "uuid": ""}
            token = secrets.token_hex(16)
            with service.lock:
                service.tokens.add(token)
            return 200, {"success": True, "token": token, "uuid": str(uuid.uuid4())}

        parts = path[len(API + "/firmware/"):].split("/")
        if target == "latest":
            entry = service.firmware.get("/".join(parts[:-1]))
            return (200, service.describe(entry)) if entry else (404, {"error": "no such firmware"})

        if target == "address":
            entry = service.firmware.get("/".join(parts[:-2]))
            if not entry or entry.get("version") != parts[-2] or not (entry["files"] or "s3Url" in entry):
                return 404, {"error": "no such firmware"}
            return 200, {"s3Url": entry.get("s3Url") or service.file_url(entry["files"][0])}

        found = service.find_file(path.partition("?")[0][len("/files/"):])
        return (200, found["data"]) if found else (404, {"error": "no such file"})


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True
    request_queue_size = 64


def main():
    parser = argparse.ArgumentParser(description="Local Stompdeck firmware cloud service")
    parser.add_argument("--port", type=int, default=0, help="0 picks a free port")
    parser.add_argument("--config", help="JSON configuration (see the top of this file)")
    parser.add_argument("--record", help="append every request to this file as a JSON line")
    parser.add_argument("--tls-cert", help="PEM certificate chain; serves TLS with --tls-key")
    parser.add_argument("--tls-key", help="PEM private key")
    args = parser.parse_args()

    config, config_dir = {}, os.getcwd()
    if args.config:
        with open(args.config, encoding="utf-8") as stream:
            config = json.load(stream)
        config_dir = os.path.dirname(os.path.abspath(args.config))

    tls = None
    if args.tls_cert:
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(args.tls_cert, args.tls_key)

    service = Service(config, config_dir, args.record, tls)
    server = Server(("127.0.0.1", args.port), Handler)
    server.service = service
    port = server.server_address[1]
    service.origin = f"{'https' if tls else 'http'}://127.0.0.1:{port}"
    print(f"PORT {port}", flush=True)
    print(f"BASE {service.origin}{API}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
