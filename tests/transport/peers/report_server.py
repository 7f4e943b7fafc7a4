#!/usr/bin/env python3
"""Stand-in of the report server for the transport tests.

Serves the client pages (".jsp" and ".do?act=") with the tagged reply head and an optional payload, plus a
few plain pages that exercise the HTTP client. Listens on 127.0.0.1 on a free port (written to --port-file
once listening), over HTTPS when --cert is given. Every request is appended as one JSON line to
<state>/requests.txt as a block of tab-separated lines (the request line, headers of interest, fields in
order, files with size and MD5), blocks separated by an empty line.
Scenario switches are read from <state>/scenario.json at every request, so a test may change them while
the server runs; one-shot switches are consumed by writing the file back.

With the switch "task_store" the task pages (listgroup, listtask, creategroup, publish, downloadtask) work
on a store kept in <state>/store.json (seeded from the switch "store_seed"): groups made, tasks published
(their server task packages kept under <state>/store/) and served again, so that publishing and loading
round-trip. "fail_pages" maps a page's name ("listtask", "publish", ...) to the message it fails with.
"slow_body_pages" maps a page's name to the seconds its reply pauses after half its body; "delay_pages"
to the seconds the stand-in waits before it reads a request to that page. "endless_pages" maps a page's
name to a reply that never ends (until the client goes, or "endless_bytes" were sent): "head" (a message
block that is never closed) or "payload" (an "OK" head and a payload without end). "generated_task" makes
downloadtask.jsp answer a payload of that many bytes, generated and sent as it is made ("generated_cut":
the reply announces more bytes than it sends). With "keep_multipart" the last
multipart request is kept in <state>/multipart.bin (its Content-Type header, a blank line, the body).
"""
import argparse
import hashlib
import http.server
import json
import os
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import read_task_package  # noqa: E402

LOCK = threading.Lock()
STATE = "."


def gbk(text):
    return text.encode("gbk", errors="surrogateescape")


def ungbk(data):
    return data.decode("gbk", errors="replace")


def scenario():
    try:
        with open(os.path.join(STATE, "scenario.json"), encoding="utf-8") as f:
            return json.load(f)
    except FileNotFoundError:
        return {}


def save_scenario(s):
    tmp = os.path.join(STATE, "scenario.json.tmp")
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(s, f, ensure_ascii=False)
    os.replace(tmp, os.path.join(STATE, "scenario.json"))


def take(key, default=None):
    """Pops the next answer of a sequence switch (default when empty or absent); "ENDLESS" stays and answers
    PROCESSING for ever."""
    with LOCK:
        s = scenario()
        seq = s.get(key)
        if not seq:
            return default
        if seq[0] == "ENDLESS":
            return "PROCESSING"
        value = seq.pop(0)
        save_scenario(s)
        return value


def reply_bytes(result="OK", message="", exception="", option="", payload=None, extra_block=False):
    lines = ["<result>", result, "</result>"]
    if extra_block:
        lines += ["<server>", "ignored line", "</server>"]
    if message:
        lines += ["<message>"] + message.split("\r\n") + ["</message>"]
    if exception:
        lines += ["<exception>", exception, "</exception>"]
    if option:
        lines += ["<option>", option, "</option>"]
    head = gbk("\r\n".join(lines) + "\r\n")
    if payload is not None:
        head += b"<detail>\r\n" + payload
    return head


def kv(**pairs):
    return "\r\n".join(f"{k}={v}" for k, v in pairs.items())


def parse_multipart(body, boundary):
    fields, files = [], []
    delim = b"--" + boundary
    parts = body.split(delim)
    for part in parts[1:]:
        if part.startswith(b"--"):
            break
        part = part[2:] if part.startswith(b"\r\n") else part
        head, _, data = part.partition(b"\r\n\r\n")
        if data.endswith(b"\r\n"):
            data = data[:-2]
        disp = ""
        ctype = ""
        for line in head.split(b"\r\n"):
            name, _, value = line.partition(b":")
            if name.lower() == b"content-disposition":
                disp = ungbk(value.strip())
            if name.lower() == b"content-type":
                ctype = ungbk(value.strip())
        attrs = {}
        for item in disp.split(";")[1:]:
            k, _, v = item.strip().partition("=")
            attrs[k] = v.strip('"')
        if "filename" in attrs:
            files.append({"name": attrs.get("name", ""), "filename": attrs["filename"], "type": ctype,
                          "size": len(data), "md5": hashlib.md5(data).hexdigest(), "data": data})
        else:
            fields.append([attrs.get("name", ""), ungbk(data)])
    return fields, files


def parse_piece(data):
    """A piece file: <head> key=value lines </head> <data> size bytes."""
    pos = data.index(b"<head>") + len(b"<head>\r\n")
    end = data.index(b"</head>", pos)
    head = {}
    for line in data[pos:end].split(b"\r\n"):
        if b"=" in line:
            k, _, v = line.partition(b"=")
            head[k.decode().lower()] = v.decode()
    start = data.index(b"<data>\r\n", end) + len(b"<data>\r\n")
    size = int(head["size"])
    return head, data[start:start + size]


def make_piece(guid, index, total, total_size, data):
    head = f"guid={guid}\r\nindex={index}\r\nsize={len(data)}\r\ntotal={total}\r\ntotalSize={total_size}"
    return ("<head>\r\n" + head + "\r\n</head>\r\n<data>\r\n").encode() + data + b"\r\n\r\n<data>\r\n"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "StandIn/1.0"
    # A reply goes out as its head and then its body; with Nagle's algorithm the body waited for the
    # client's delayed acknowledgement (some 40 ms a request on a kept connection), which a real server
    # writing its reply at once does not make anyone wait.
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    # ---- plumbing ----
    def send(self, status=200, body=b"", headers=None, reason=None):
        self.send_response(status, reason)
        headers = dict(headers or {})
        if "Content-Length" not in headers and not headers.pop("no-length", False):
            headers["Content-Length"] = str(len(body))
        for k, v in headers.items():
            self.send_header(k, v)
        if "Content-Length" not in headers:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def send_stream(self, head, chunks, length=None):
        """A reply of a head and the chunks as they come, without a length (ends when the connection does)
        or announcing the length given."""
        self.send_response(200)
        self.send_header("Content-Type", "text/plain; charset=GBK")
        if length is not None:
            self.send_header("Content-Length", str(length))
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        try:
            self.wfile.write(head)
            for chunk in chunks:
                self.wfile.write(chunk)
        except OSError:  # the client went
            pass

    def send_endless(self, kind, limit):
        if kind == "head":
            head, line = gbk("<result>\r\nOK\r\n</result>\r\n<message>\r\n"), b"msg=" + b"m" * 1018 + b"\r\n"
        else:
            head, line = reply_bytes("OK", payload=b""), b"p" * 65536
        self.send_stream(head, (line for _ in range(limit // len(line) + 1)))

    def reply(self, *args, **kw):
        s = scenario()
        body = reply_bytes(*args, **kw)
        headers = {"Content-Type": "text/plain; charset=GBK"}
        if s.get("deflate_replies"):
            body = zlib.compress(body)
            headers["Content-Encoding"] = "deflate"
        pause = s.get("slow_body_pages", {}).get(self.page_base())
        if pause:
            # Half the body, a pause, then the rest: a client may be stopped while it receives.
            self.send_response(200)
            for k, v in dict(headers, **{"Content-Length": str(len(body))}).items():
                self.send_header(k, v)
            self.end_headers()
            try:
                self.wfile.write(body[:len(body) // 2])
                self.wfile.flush()
                time.sleep(float(pause))
                self.wfile.write(body[len(body) // 2:])
                self.wfile.flush()
            except OSError:
                self.close_connection = True
            return
        self.send(200, body, headers)

    def page_base(self):
        return urllib.parse.urlsplit(self.path).path.rsplit("/", 1)[-1].split(".", 1)[0]

    def read_request(self):
        parsed = urllib.parse.urlsplit(self.path)
        fields = [[ungbk(urllib.parse.unquote_to_bytes(k.replace("+", " "))), ungbk(urllib.parse.unquote_to_bytes(v.replace("+", " ")))]
                  for k, _, v in (p.partition("=") for p in parsed.query.split("&") if p)]
        query_fields = list(fields)
        files = []
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(length) if length else b""
        ctype = self.headers.get("Content-Type", "")
        if ctype.startswith("multipart/form-data"):
            if scenario().get("keep_multipart"):
                # As a MIME entity, for a reader other than this stand-in's own parser.
                with open(os.path.join(STATE, "multipart.bin"), "wb") as kept:
                    kept.write(b"Content-Type: " + ctype.encode("latin-1") + b"\r\n\r\n" + body)
            boundary = ctype.split("boundary=", 1)[1].encode()
            f, files = parse_multipart(body, boundary)
            fields += f
        elif ctype.startswith("application/x-www-form-urlencoded"):
            for p in body.split(b"&"):
                if p:
                    k, _, v = p.partition(b"=")
                    fields.append([ungbk(urllib.parse.unquote_to_bytes(k.replace(b"+", b" "))),
                                   ungbk(urllib.parse.unquote_to_bytes(v.replace(b"+", b" ")))])
        self.fields = fields
        self.files = files
        self.page = parsed.path
        self.act = dict(urllib.parse.parse_qsl(parsed.query)).get("act", "")
        def esc(text):
            return str(text).replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")
        lines = ["request\t" + "\t".join(esc(x) for x in (self.command, parsed.path, self.act, parsed.query))]
        lines.append("content_type\t" + esc(ctype))
        lines.append("content_length\t" + str(length))
        lines.append("cookie\t" + esc(self.headers.get("Cookie", "")))
        lines.append("accept_encoding\t" + esc(self.headers.get("accept-encoding", "")))
        lines.append("authorization\t" + ("yes" if self.headers.get("Authorization") else ""))
        for k, v in query_fields:
            lines.append("query_field\t" + esc(k) + "\t" + esc(v))
        for k, v in fields:
            lines.append("field\t" + esc(k) + "\t" + esc(v))
        for f in files:
            lines.append("file\t" + "\t".join(esc(f[k]) for k in ("name", "filename", "type", "size", "md5")))
        with LOCK:
            with open(os.path.join(STATE, "requests.txt"), "a", encoding="utf-8") as log:
                log.write("\n".join(lines) + "\n\n")

    def field(self, name, default=""):
        for k, v in self.fields:
            if k == name:
                return v
        return default

    def do_GET(self):
        self.handle_any()

    def do_POST(self):
        self.handle_any()

    def handle_any(self):
        pause = scenario().get("delay_pages", {}).get(self.page_base())
        if pause:
            # The request's body stays unread for a while: a client may be stopped while it sends.
            time.sleep(float(pause))
        try:
            self.read_request()
        except Exception as e:  # a request the stand-in cannot read
            self.send(400, str(e).encode())
            return
        s = scenario()
        if s.get("drop_all"):
            self.close_connection = True
            self.connection.shutdown(2)
            return
        if s.get("html_error") and self.page.startswith("/client/"):
            self.send(200, b"<html><body>Internal error</body></html>", {"Content-Type": "text/html"})
            return
        if s.get("empty_reply") and self.page.startswith("/client/"):
            self.send(200, b"")
            return
        if s.get("require_jsession") and self.page.startswith("/client/") and \
                not self.page.endswith(("logintask.jsp", "loginadmin.jsp")) and \
                f"JSESSIONID={s.get('jsession', 'S1')}" not in self.headers.get("Cookie", ""):
            self.reply("FAIL", "msg=no session")
            return
        failing = s.get("fail_pages", {})
        base = self.page.rsplit("/", 1)[-1].split(".", 1)[0]
        endless = s.get("endless_pages", {}).get(base)
        if endless:
            self.send_endless(endless, int(s.get("endless_bytes", 1 << 33)))
            return
        if base in failing:
            self.reply("FAIL", failing[base])
            return
        name = "page_" + self.page.strip("/").replace("/", "_").replace(".", "_")
        handler = getattr(self, name, None)
        if handler is None:
            self.send(404, b"not found", reason="Not Found")
            return
        handler(s)

    # ---- plain pages for the HTTP client ----
    def page_echo(self, s):
        body = json.dumps({"method": self.command, "fields": self.fields,
                           "files": [{k: v for k, v in f.items() if k != "data"} for f in self.files],
                           "cookie": self.headers.get("Cookie", "")}, ensure_ascii=False).encode()
        self.send(200, body, {"Content-Type": "application/json"})

    def page_status(self, s):
        self.send(int(self.field("code", "404")), b"status page", reason=self.field("reason") or None)

    def page_deflate(self, s):
        data = ("压缩的内容" * 1000).encode("gbk")
        self.send(200, zlib.compress(data), {"Content-Encoding": "deflate"})

    def page_bomb(self, s):
        self.send(200, zlib.compress(b"\0" * (8 << 20)), {"Content-Encoding": "deflate"})

    def page_gzip(self, s):
        self.send(200, b"\x1f\x8b", {"Content-Encoding": "gzip"})

    def page_privatelength(self, s):
        self.send(200, b"abcdef", {"MORVANE-DATA-LENGTH": "6", "no-length": True})

    def page_slow(self, s):
        self.send_response(200)
        self.send_header("Content-Length", "100")
        self.end_headers()
        self.wfile.write(b"x")
        self.wfile.flush()
        time.sleep(float(self.field("seconds", "30")))

    def page_basic(self, s):
        import base64
        expected = "Basic " + base64.b64encode(b"user:secret").decode()
        if self.headers.get("Authorization") != expected:
            self.send(401, b"denied", {"WWW-Authenticate": 'Basic realm="stand-in"'}, reason="Unauthorized")
            return
        self.send(200, b"welcome")

    def page_tohttp(self, s):
        self.send(302, b"", {"Location": f"http://127.0.0.1:{self.server.server_address[1]}/echo"})

    def page_redirect(self, s):
        """A redirect to the echo page with the status asked for ("code", default 307: the method and body
        are to be sent again)."""
        self.send(int(self.field("code", "307")), b"", {"Location": "/echo"}, reason="Temporary Redirect")

    def page_setcookie(self, s):
        self.send(200, b"ok", {"Set-Cookie": "JSESSIONID=ABC123; Path=/"})

    # ---- report-server pages (Part of the server's client API) ----
    def page_client_loginadmin_jsp(self, s):
        if self.field("pw") != s.get("password", "pw1"):
            self.reply("FAIL", "密码错误")
            return
        self.reply("OK")

    def page_client_logintask_jsp(self, s):
        if self.field("pw") != s.get("password", "pw1"):
            self.reply("FAIL", "密码错误")
            return
        self.send(200, reply_bytes("OK"), {"Set-Cookie": f"JSESSIONID={s.get('jsession', 'S1')}; Path=/client"})

    def page_client_getlogininfo_jsp(self, s):
        info = s.get("login_info", "taskid=T1\nid=U1\ntp=user\npw=pw1\ntitle=经理\nname=张三\ndepartment=办公室")
        self.reply("OK", payload=gbk(info))

    def page_client_loginout_jsp(self, s):
        self.reply("OK")

    def page_client_creategroup_jsp(self, s):
        if s.get("task_store"):
            return self.store_creategroup(s)
        self.reply("OK")

    def page_client_listgroup_jsp(self, s):
        if s.get("task_store"):
            return self.store_listgroup(s)
        payload = "<group>\nname=g1\ncaption=组一\ndescription=a\\nb\ntasklevel=true\n</group>\n" \
                  "<group>\nname=g2\ncaption=组二\ndescription=\ntasklevel=false\n</group>\n"
        self.reply("OK", payload=gbk(payload))

    def page_client_listtask_jsp(self, s):
        if s.get("task_store"):
            return self.store_listtask(s)
        if self.field("guid"):
            # "task_version": the version key (the client's structure hash) the task is found by.
            if self.field("guid") != s.get("task_guid", "{G}") or \
                    self.field("majorVersion") != s.get("task_version", self.field("majorVersion")):
                self.reply("OK", payload=b"")
                return
        payload = ("<task>\nid=T1\ngroup=g1\ncaption=任务一\nguid={G}\nmajorVersion= 2 \nminorVersion=1\n"
                   "outofdate=false\ncanUploadSub=true\nBbqType=3\n</task>\n"
                   "<task>\nid=T2\ngroup=g1\ncaption=任务二\nguid={H}\nmajorVersion=1\nminorVersion=0\n"
                   "outofdate=true\ncanUploadSub=TRUE\n</task>\n")
        if self.field("guid"):
            payload = payload.split("<task>\nid=T2")[0]
        self.reply("OK", payload=gbk(payload))

    def page_client_listuser_jsp(self, s):
        self.reply("OK", payload=gbk("U1\t单位一\t9\t0\tf5\tf6\tf7\tf8"))

    def page_client_listbbhofuser_jsp(self, s):
        self.reply("OK", payload=gbk(" 001\t甲\t0\tx\treadonly \n\n002\t乙\t9\ty\t\n"))

    def page_client_listbbq_jsp(self, s):
        self.reply("OK", payload=b" 2024----\n\n  2025----  \n")

    def page_client_listdoc_jsp(self, s):
        self.reply("OK", payload=gbk("<group>\nname=d1\ncaption=文档\n</group>\n"))

    def page_client_downloaddata_jsp(self, s):
        if s.get("no_payload"):
            self.reply("OK")
            return
        with open(s["download_file"], "rb") as f:
            self.reply("OK", "旧页面下载", payload=f.read())

    def page_client_downloadtask_jsp(self, s):
        if s.get("task_store"):
            return self.store_downloadtask(s)
        if s.get("generated_task"):
            size = int(s["generated_task"])
            block = bytes(range(256)) * 256
            head = reply_bytes("OK", payload=b"")
            # "generated_cut": the reply announces more than it sends, as a connection broken off does.
            length = len(head) + size + 1000 if s.get("generated_cut") else None
            self.send_stream(head, (block[:min(len(block), size - at)] for at in range(0, size, len(block))),
                             length)
            return
        if s.get("no_payload"):
            self.reply("OK")
            return
        self.reply("OK", payload=b"TASKBYTES")

    def page_client_uploaddoc_jsp(self, s):
        self.reply("OK")

    def page_client_publish_jsp(self, s):
        if s.get("task_store"):
            return self.store_publish(s)
        self.reply("OK")

    def page_client_uploaddata_jsp(self, s):
        if self.files:
            with open(os.path.join(STATE, "old_upload.bin"), "wb") as f:
                f.write(self.files[-1]["data"])
        self.reply("OK", "旧页面上报成功")

    def page_client_listcodes_do(self, s):
        if s.get("listcodes_fail"):
            self.reply("FAIL", "msg=no such group")
            return
        if self.field("op") == "listall":
            self.reply("OK", payload=gbk("行业代码\r\n地区代码\r\n"))
            return
        data = gbk("code=" + self.field("code") + "\r\n01 农业\r\n02 工业\r\n")
        if self.field("zip") == "true":
            self.reply("OK", option="format=zip", payload=zlib.compress(data))
        else:
            self.reply("OK", payload=data)

    # ---- the document page of document publishing ----
    # The viewer page leads the publishing window through window.external (the window's bridge): it asks
    # for the upload to "client/ie/receive.jsp" (switch "viewer_upload" names another URL), reports the
    # answer to mark.jsp and ends with the call the switch "viewer_end" names ("Finish", "Cancel",
    # "stepNext", "StepPrev"; default "Finish"). With "viewer_redirect" it goes to that address instead
    # (a page of another origin, which then reports whether it got the bridge).
    BRIDGE_READY = ("function whenReady(run) {"
                    "  var done = false;"
                    "  function once() { if (!done) { done = true; run(); } }"
                    "  if (window.qsExternal) once();"
                    "  document.addEventListener('externalready', once);"
                    "  setTimeout(once, 8000);"
                    "}")

    def html_page(self, script):
        body = ("<html><head><meta charset='utf-8'></head><body><script>" + self.BRIDGE_READY + script +
                "</script></body></html>").encode()
        self.send(200, body, {"Content-Type": "text/html; charset=utf-8"})

    def page_client_ie_viewer_jsp(self, s):
        if s.get("viewer_redirect"):
            self.html_page("location.href = " + json.dumps(s["viewer_redirect"]) + ";")
            return
        upload = json.dumps(s.get("viewer_upload", "client/ie/receive.jsp"))
        end = json.dumps(s.get("viewer_end", "Finish"))
        self.html_page(
            "whenReady(function () {"
            "  var ext = window.qsExternal;"
            "  if (!ext) { fetch('/client/ie/mark.jsp?step=nobridge'); return; }"
            "  ext.PublishDocS('S1', 'JSESSIONID', " + upload + ", function (value) {"
            "    fetch('/client/ie/mark.jsp?step=published&value=' + encodeURIComponent(value)).then("
            "      function () { if (" + end + ") ext[" + end + "](); });"
            "  });"
            "});")

    def page_client_ie_probe_jsp(self, s):
        self.html_page(
            "whenReady(function () {"
            "  fetch('/client/ie/mark.jsp?step=probe&bridge=' + (window.qsExternal ? 'yes' : 'no'));"
            "});")

    def page_client_ie_receive_jsp(self, s):
        self.send(200, b"received", {"Content-Type": "text/plain"})

    def page_client_ie_mark_jsp(self, s):
        self.send(200, b"ok", {"Content-Type": "text/plain"})

    def page_test_jsp(self, s):
        self.send(200, b"ok")

    def page_client_listcodes_jsp(self, s):
        data = gbk("代码表内容")
        if self.field("zip") == "true":
            self.reply("OK", option="format=zip", payload=zlib.compress(data))
        else:
            self.reply("OK", payload=data)

    def page_client_fail_jsp(self, s):
        self.reply("FAIL", "服务器拒绝", exception="详情")

    def page_client_request_jsp(self, s):
        self.reply("OK", "key=value", option="format=zip", payload=zlib.compress(gbk("请求结果")),
                   extra_block=True)

    def page_client_listbids_do(self, s):
        if s.get("bids_fail"):
            self.reply("FAIL", "no")
        else:
            self.reply("OK", payload=gbk("bid1\nbid2"))

    # ---- upload and download protocol ----
    def page_client_uploaddata_do(self, s):
        act = self.act
        if act == "checkuser":
            check = s.get("check", "OK")
            if check == "FAIL":  # a server without these pages
                self.send(404, b"not found", reason="Not Found")
            elif check == "EXCEPTION":
                self.reply("EXCEPTION", "url=client/x\r\nmsg=检查异常")
            elif check == "REFUSE":
                self.reply("OK", kv(status="NO", msg="用户不能上报"))
            else:
                pairs = {"status": "OK"}
                if "datafilemaxsize" in s:
                    pairs["datafilemaxsize"] = s["datafilemaxsize"]
                self.reply("OK", kv(**pairs))
        elif act == "upload":
            if self.files:
                package = self.files[-1]["data"]
            else:
                guid = self.field("pkgguid")
                with open(os.path.join(STATE, "merged", guid), "rb") as f:
                    package = f.read()
            with open(os.path.join(STATE, "committed.bin"), "wb") as f:
                f.write(package)
            # Every commit is also kept, numbered in order, for clients that send several packages.
            commits = os.path.join(STATE, "commits")
            os.makedirs(commits, exist_ok=True)
            with open(os.path.join(commits, "%d.bin" % len(os.listdir(commits))), "wb") as f:
                f.write(package)
            pairs = {"msg": "数据已接收", "submittime": "2026-01-02 03:04:05"}
            if not s.get("no_progressguid"):
                pairs["progressguid"] = "PG1"
            self.reply("OK", kv(**pairs))
        elif act == "query":
            status = take("process_statuses", "OK")
            self.reply("OK", kv(status=status, max="10", pos="5", log="处理中", msg="处理信息",
                                submittime="t2"), payload=gbk("处理结果"))
        else:
            self.reply("FAIL", "bad act")

    def page_client_uploadfile_do(self, s):
        act = self.act
        guid = self.field("guid")
        if act == "upload":
            index = int(self.field("index"))
            if s.get("drop_at_index") == index and not s.get("dropped"):
                with LOCK:
                    sc = scenario()
                    sc["dropped"] = True
                    save_scenario(sc)
                # The answer is cut after its first bytes: a connection closed before any answer would be
                # tried again by the client on a fresh one, as a kept connection that timed out is.
                self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n<result>\r\n")
                self.wfile.flush()
                self.close_connection = True
                self.connection.shutdown(2)
                return
            head, data = parse_piece(self.files[-1]["data"])
            folder = os.path.join(STATE, "pieces", guid)
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, str(index)), "wb") as f:
                f.write(data)
            total = int(self.field("total"))
            have = {int(n) for n in os.listdir(folder)}
            missing = [str(i) for i in range(total) if i not in have]
            forced = take("lack_answers")
            lack = forced if forced is not None else ",".join(missing)
            answer_guid = s.get("hostile_guid", guid)
            self.reply("OK", kv(success=len(have), guid=answer_guid, lackpkgindexs=lack))
        elif act == "query":
            status = take("merge_statuses", "COMBINED")
            if self.field("cancel") == "true":  # the client asked to stop: the merge ends cancelled
                status = "CANCEL"
            if status == "COMBINED":
                folder = os.path.join(STATE, "pieces", guid)
                os.makedirs(os.path.join(STATE, "merged"), exist_ok=True)
                with open(os.path.join(STATE, "merged", guid), "wb") as out:
                    for i in range(int(self.field("total"))):
                        with open(os.path.join(folder, str(i)), "rb") as f:
                            out.write(f.read())
            self.reply("OK", kv(guid=guid, status=status, max="4", pos="2", log="合并中"))
        else:
            self.reply("FAIL", "bad act")

    def package_bytes(self, s):
        with open(s["download_file"], "rb") as f:
            return f.read()

    def page_client_downloaddata_do(self, s):
        act = self.act
        if act == "checkdownload":
            check = s.get("check", "OK")
            if check == "FAIL":  # a server without these pages
                self.send(404, b"not found", reason="Not Found")
            else:
                pairs = {"status": "OK"}
                if "datafilemaxsize" in s:
                    pairs["datafilemaxsize"] = s["datafilemaxsize"]
                self.reply("OK", kv(**pairs))
        elif act == "download":
            if s.get("download_mode", "direct") == "direct":
                self.reply("OK", kv(progressguid="DP1", guid=s.get("piece_guid", "{D}"), hasdata="true"),
                           payload=self.package_bytes(s))
            else:
                self.reply("OK", kv(progressguid="DP1", guid=s.get("piece_guid", "{D}"), hasdata="false"))
        elif act == "query":
            status = take("pack_statuses", "OK")
            data = self.package_bytes(s)
            size = int(s.get("datafilemaxsize", 5242880))
            total = (len(data) + size - 1) // size
            self.reply("OK", kv(status=status, hasdata="false", splitpkg="true", total=s.get("total", total),
                                totalsize=len(data), log="打包中", msg="打包信息"), payload=b"")
        else:
            self.reply("FAIL", "bad act")

    def page_client_downloadfile_do(self, s):
        status = take("piece_statuses", "SPLITED")
        if status != "SPLITED":
            self.reply("OK", kv(status=status))
            return
        data = self.package_bytes(s)
        size = int(s.get("datafilemaxsize", 5242880))
        total = (len(data) + size - 1) // size
        index = int(self.field("lackpkgindexs"))
        answered = s.get("hostile_index", index)
        piece = make_piece(self.field("guid"), index, total, len(data), data[index * size:(index + 1) * size])
        self.reply("OK", kv(status="SPLITED", index=answered), payload=piece)

    # ---- the task store ----
    def load_store(self, s):
        path = os.path.join(STATE, "store.json")
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                return json.load(f)
        seed = s.get("store_seed", {})
        return {"groups": seed.get("groups", []), "tasks": seed.get("tasks", []), "clock": 0}

    def save_store(self, store):
        path = os.path.join(STATE, "store.json")
        with open(path + ".tmp", "w", encoding="utf-8") as f:
            json.dump(store, f, ensure_ascii=False)
        os.replace(path + ".tmp", path)

    @staticmethod
    def task_block(t):
        keys = ("id", "group", "caption", "guid", "majorVersion", "minorVersion", "publishDate")
        lines = [f"{k}={t.get(k, '')}" for k in keys]
        lines.append("outofdate=" + ("true" if t.get("outofdate") else "false"))
        return "<task>\n" + "\n".join(lines) + "\n</task>\n"

    def store_listgroup(self, s):
        with LOCK:
            store = self.load_store(s)
        payload = "".join(f"<group>\nname={g['name']}\ncaption={g['caption']}\n"
                          f"description={g.get('description', '')}\ntasklevel=false\n</group>\n"
                          for g in store["groups"])
        self.reply("OK", payload=gbk(payload))

    def store_creategroup(self, s):
        with LOCK:
            store = self.load_store(s)
            caption = self.field("caption")
            if any(g["caption"] == caption for g in store["groups"]):
                self.reply("FAIL", "任务组已经存在")
                return
            store["groups"].append({"name": "grp%d" % (len(store["groups"]) + 1), "caption": caption,
                                    "description": self.field("description").replace("\r\n", "\\n")})
            self.save_store(store)
        self.reply("OK")

    def store_listtask(self, s):
        with LOCK:
            store = self.load_store(s)
        if self.field("guid"):
            found = [t for t in store["tasks"] if t["guid"] == self.field("guid")
                     and t["majorVersion"] == self.field("majorVersion") and not t.get("outofdate")]
        else:
            found = [t for t in store["tasks"] if t["group"] == self.field("group")]
        self.reply("OK", payload=gbk("".join(self.task_block(t) for t in found)))

    def store_downloadtask(self, s):
        with LOCK:
            store = self.load_store(s)
        task = next((t for t in store["tasks"] if t["id"] == self.field("taskid")), None)
        if task is None or not task.get("package"):
            self.reply("FAIL", "任务不存在")
            return
        with open(task["package"], "rb") as f:
            data = f.read()
        wanted = self.field("file")
        if wanted:
            _, _, _, entries = read_task_package.read(task["package"])
            match = [d for n, is_dir, d in entries
                     if not is_dir and n.replace("/", "\\").lstrip("\\").lower() == wanted.replace("/", "\\").lstrip("\\").lower()]
            if not match:
                self.reply("FAIL", "任务包中没有文件" + wanted)
                return
            data = match[0]
        self.reply("OK", payload=data)

    @staticmethod
    def header_of(comment):
        head = {}
        for line in comment.replace("\r\n", "\n").split("\n"):
            key, sep, value = line.partition("=")
            if sep:
                if len(value) >= 2 and value[0] == '"' and value[-1] == '"':
                    value = value[1:-1].replace('""', '"')
                head[key] = value
        return head

    def store_publish(self, s):
        if not self.files:
            self.reply("FAIL", "没有任务包")
            return
        upload = self.files[-1]["data"]
        with LOCK:
            store = self.load_store(s)
            folder = os.path.join(STATE, "store")
            os.makedirs(folder, exist_ok=True)
            staged = os.path.join(folder, "incoming.tmp")
            with open(staged, "wb") as f:
                f.write(upload)
            try:
                kind, comment, _, _ = read_task_package.read(staged)
                head = self.header_of(comment)
                if kind != "guid" or head.get("id") != "{93FED791-D7A5-4BCF-A1E7-B2678028D880}":
                    raise ValueError("not a server task package")
            except Exception as e:  # refused like a damaged upload
                os.remove(staged)
                self.reply("FAIL", "非法的任务包：" + str(e))
                return
            oldtask = self.field("oldtask")
            store["clock"] = store.get("clock", 0) + 1
            date = "2026-01-01 00:%02d:%02d" % divmod(store["clock"], 60)
            if oldtask:
                task = next((t for t in store["tasks"] if t["id"] == oldtask), None)
                if task is None:
                    os.remove(staged)
                    self.reply("FAIL", "任务不存在")
                    return
            else:
                group = self.field("group")
                if not any(g["name"] == group for g in store["groups"]):
                    os.remove(staged)
                    self.reply("FAIL", "任务组不存在")
                    return
                task = {"id": "task%d" % (len(store["tasks"]) + 1), "group": group}
                store["tasks"].append(task)
            caption = head.get("caption", "").replace("\\n", "\n")
            task.update({"caption": caption, "guid": head.get("guid", ""),
                         "majorVersion": head.get("majorVersion", ""), "minorVersion": head.get("minorVersion", ""),
                         "publishDate": date, "outofdate": False, "bids": self.field("bids")})
            task["package"] = os.path.join(folder, task["id"] + ".JWT")
            os.replace(staged, task["package"])
            self.save_store(store)
        self.reply("OK")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    global STATE
    parser = argparse.ArgumentParser()
    parser.add_argument("--state", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    STATE = args.state
    server = Server(("127.0.0.1", 0), Handler)
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    tmp = args.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(tmp, args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
