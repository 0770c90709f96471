#!/usr/bin/python3
"""A small SMTP server for the tests, listening on 127.0.0.1 on a free port.

Run it with /usr/bin/python3 (the interpreter that sees Debian's aiosmtpd).

    smtp_server.py [--spool DIR] [options] [-- COMMAND ARGS...]
    smtp_server.py --parse FILE --into DIR


It prints the chosen port on standard output ("PORT\\n") and, with
--port-file, also writes it there (atomically) once it listens. With a
command after "--" it serves while the command runs, passes it the
environment below and exits with the command's exit status (the spool is
then a fresh temporary directory, removed at the end, unless --spool names
one); without one it serves until SIGTERM or SIGINT, or until its parent
process goes away.

Environment given to the command:
    SMTP_TEST_PORT   the port
    SMTP_TEST_URL    smtp://127.0.0.1:PORT (smtps:// with --implicit-tls)
    SMTP_TEST_SPOOL  the spool directory
    SMTP_TEST_CA     the server's certificate (only with TLS)

Every accepted message is saved as a directory SPOOL/NNNN (moved into place
complete, so a reader never sees half a message) holding:
    raw.eml      the bytes received after DATA, dot-unstuffed
    mail_from    the envelope sender
    rcpt_to      the envelope recipients, one per line
    auth_user    the login that authenticated (absent without AUTH)
    tls          "1" when the message came over TLS, else "0"
    subject, from, to, cc
                 header values decoded by Python's email package (UTF-8)
    body         the decoded text of the first text/plain part that is not an
                 attachment, line ends as sent (CR-LF)
    defects      the parser's complaints, one per line (empty when clean)
    att<i>.name, att<i>.type, att<i>.data
                 each attachment: its decoded file name, its content type,
                 its decoded bytes

The second form writes what the parser makes of a message file (an outbox
delivery, say) into DIR the same way, without serving.

The password is never printed or saved.
"""

import argparse
import asyncio
import ctypes
import email
import email.policy
import logging
import os
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def write_file(path, data):
    if isinstance(data, str):
        data = data.encode("utf-8", "surrogateescape")
    with open(path, "wb") as f:
        f.write(data)


def header_text(msg, name):
    value = msg.get(name)
    return "" if value is None else str(value)


def save_parsed(directory, raw):
    """Writes what Python's email package makes of the message."""
    defects = []
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    for name in ("subject", "from", "to", "cc"):
        try:
            write_file(os.path.join(directory, name), header_text(msg, name))
        except Exception as e:  # a header the parser cannot decode
            defects.append(f"{name}: {e}")
    body = None
    index = 0
    for part in msg.walk():
        defects.extend(type(d).__name__ for d in part.defects)
        if part.is_multipart():
            continue
        if part.get_content_disposition() == "attachment" or part.get_filename():
            base = os.path.join(directory, f"att{index}")
            write_file(base + ".name", part.get_filename() or "")
            write_file(base + ".type", part.get_content_type())
            write_file(base + ".data", part.get_payload(decode=True) or b"")
            index += 1
        elif body is None and part.get_content_type() == "text/plain":
            try:
                body = part.get_content()
            except Exception as e:
                defects.append(f"body: {e}")
                body = ""
    write_file(os.path.join(directory, "body"), body or "")
    write_file(os.path.join(directory, "defects"), "".join(d + "\n" for d in defects))


class Handler:
    def __init__(self, spool, refused, refuse_data, advertise_auth):
        self.spool = spool
        self.refused = {r.lower() for r in refused}
        self.refuse_data = refuse_data
        self.advertise_auth = advertise_auth
        self.count = 0

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        if not self.advertise_auth:
            responses = [r for r in responses if not r.startswith("250-AUTH")]
        return responses

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.refused:
            return f"550 5.1.1 <{address}>: recipient address rejected"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.refuse_data:
            return "554 5.6.0 message refused"
        raw = envelope.original_content
        if raw is None:
            raw = envelope.content
        self.count += 1
        name = f"{self.count:04d}"
        tmp = os.path.join(self.spool, "." + name + ".tmp")
        os.makedirs(tmp)
        write_file(os.path.join(tmp, "raw.eml"), raw)
        write_file(os.path.join(tmp, "mail_from"), envelope.mail_from or "")
        write_file(os.path.join(tmp, "rcpt_to"), "".join(r + "\n" for r in envelope.rcpt_tos))
        auth = session.auth_data
        if session.authenticated and isinstance(auth, LoginPassword):
            write_file(os.path.join(tmp, "auth_user"), auth.login)
        over_tls = session.ssl is not None or (
            server.transport is not None and server.transport.get_extra_info("ssl_object") is not None)
        write_file(os.path.join(tmp, "tls"), "1" if over_tls else "0")
        try:
            save_parsed(tmp, raw)
        except Exception as e:
            write_file(os.path.join(tmp, "defects"), f"unparsable: {e}\n")
        os.rename(tmp, os.path.join(self.spool, name))
        return "250 2.0.0 OK queued"


def make_certificate(workdir):
    cert = os.path.join(workdir, "cert.pem")
    key = os.path.join(workdir, "key.pem")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=localhost",
         "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


def die_with_parent():
    """Asks the kernel for SIGTERM when the parent exits (Linux)."""
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        PR_SET_PDEATHSIG = 1
        libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
    except Exception:
        pass


def parse_args():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--spool", help="directory for the received messages")
    p.add_argument("--parse", metavar="FILE", help="parse this message file instead of serving")
    p.add_argument("--into", metavar="DIR", help="where --parse writes its results")
    p.add_argument("--port-file", help="also write the port into this file")
    p.add_argument("--auth-user", help="offer AUTH PLAIN/LOGIN and accept this login")
    p.add_argument("--auth-password-env", default="SMTP_SERVER_PASSWORD",
                   help="environment variable holding the password (default SMTP_SERVER_PASSWORD)")
    p.add_argument("--auth-optional", action="store_true",
                   help="accept mail without AUTH even when AUTH is offered")
    p.add_argument("--auth-plaintext", action="store_true",
                   help="offer AUTH before TLS (always so when the server has no TLS)")
    p.add_argument("--starttls", action="store_true", help="offer STARTTLS with a self-signed certificate")
    p.add_argument("--require-starttls", action="store_true", help="refuse commands before STARTTLS")
    p.add_argument("--implicit-tls", action="store_true", help="TLS from the first byte (smtps)")
    p.add_argument("--cert-out", help="copy the server certificate (PEM) to this path")
    p.add_argument("--refuse", action="append", default=[], metavar="ADDRESS",
                   help="answer RCPT TO for this address with 550 (repeatable)")
    p.add_argument("--refuse-data", action="store_true", help="answer the end of DATA with 554")
    p.add_argument("--size-limit", type=int, default=64 << 20, help="largest message in bytes")
    p.add_argument("command", nargs=argparse.REMAINDER, help="-- command to run while serving")
    args = p.parse_args()
    if args.command and args.command[0] == "--":
        args.command = args.command[1:]
    if args.parse is None and args.spool is None and not args.command:
        p.error("--spool is required")
    if args.parse is not None and args.into is None:
        p.error("--parse needs --into")
    return args


async def serve(args, workdir):
    loop = asyncio.get_running_loop()
    os.makedirs(args.spool, exist_ok=True)

    tls_context = None
    cert = None
    if args.starttls or args.implicit_tls:
        cert, key = make_certificate(workdir)
        tls_context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls_context.load_cert_chain(cert, key)
        if args.cert_out:
            shutil.copyfile(cert, args.cert_out)

    password = None
    if args.auth_user is not None:
        password = os.environ.get(args.auth_password_env, "")
    user = args.auth_user

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (user is not None and isinstance(auth_data, LoginPassword)
              and auth_data.login == user.encode() and auth_data.password == password.encode())
        if ok:
            return AuthResult(success=True, auth_data=auth_data)
        # Not handled: aiosmtpd then answers 535 itself.
        return AuthResult(success=False, handled=False)

    handler = Handler(args.spool, args.refuse, args.refuse_data, advertise_auth=user is not None)
    auth_require_tls = tls_context is not None and not args.auth_plaintext and not args.implicit_tls

    def factory():
        return SMTP(handler,
                    hostname="smtp-test.localhost",
                    data_size_limit=args.size_limit,
                    tls_context=None if args.implicit_tls else tls_context,
                    require_starttls=args.require_starttls,
                    auth_required=user is not None and not args.auth_optional,
                    auth_require_tls=auth_require_tls,
                    authenticator=authenticator,
                    timeout=60,
                    loop=loop)

    server = await loop.create_server(
        factory, host="127.0.0.1", port=0,
        ssl=tls_context if args.implicit_tls else None)
    port = server.sockets[0].getsockname()[1]

    if args.port_file:
        tmp = args.port_file + ".tmp"
        write_file(tmp, f"{port}\n")
        os.replace(tmp, args.port_file)
    sys.stdout.write(f"{port}\n")
    sys.stdout.flush()

    stop = asyncio.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)

    parent = os.getppid()

    async def watch_parent():
        while not stop.is_set():
            if os.getppid() != parent:
                stop.set()
                return
            await asyncio.sleep(0.5)

    status = 0
    tasks = [asyncio.create_task(watch_parent())]
    if args.command:
        env = dict(os.environ)
        env.pop(args.auth_password_env, None)
        scheme = "smtps" if args.implicit_tls else "smtp"
        env.update(SMTP_TEST_PORT=str(port), SMTP_TEST_URL=f"{scheme}://127.0.0.1:{port}",
                   SMTP_TEST_SPOOL=os.path.abspath(args.spool))
        if cert:
            env["SMTP_TEST_CA"] = os.path.abspath(args.cert_out) if args.cert_out else cert
        child = await asyncio.create_subprocess_exec(*args.command, env=env)

        async def wait_child():
            nonlocal status
            rc = await child.wait()
            status = rc if rc >= 0 else 128 - rc
            stop.set()
        tasks.append(asyncio.create_task(wait_child()))

    await stop.wait()
    if args.command and child.returncode is None:
        child.terminate()
        status = 128 + signal.SIGTERM
    server.close()
    await server.wait_closed()
    for t in tasks:
        t.cancel()
    return status


def main():
    args = parse_args()
    # aiosmtpd logs every session (and a deprecation notice per AUTH).
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    warnings.filterwarnings("ignore", module="aiosmtpd")
    if args.parse is not None:
        os.makedirs(args.into, exist_ok=True)
        with open(args.parse, "rb") as f:
            raw = f.read()
        write_file(os.path.join(args.into, "raw.eml"), raw)
        save_parsed(args.into, raw)
        return
    if not args.command:
        die_with_parent()
    workdir = tempfile.mkdtemp(prefix="smtp-test-")
    if args.spool is None:
        args.spool = os.path.join(workdir, "spool")
    try:
        status = asyncio.run(serve(args, workdir))
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    sys.exit(status)


if __name__ == "__main__":
    main()
