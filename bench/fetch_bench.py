#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""Measures the native fetcher on this machine against servers on loopback, and prints two
tables.

The first holds the fetcher's own measures, against one local gnutls-serv that speaks the
legacy protocol with an RSA certificate:

- wall time of a fetch, median over the runs, paired run by run with gnutls-cli fetching the
  same certificate with the same priority string, and their ratio;
- the total duration of a fetch from a server that accepts and never answers, against its
  bound of the time-out plus the grace period;
- the fetcher's peak memory, and the sizes of both Windows images.

The second sets it beside the tools administrators use to get a server's certificate
(testssl -S, nmap's ssl-cert script, sslscan --show-certificate, gnutls-cli), each against
four servers: that gnutls-serv (RSA), one more with a DSA certificate and the DHE-DSS suites
(DSA), and two that stall, one sending nothing (silent) and one answering the client's hello
and then sending the rest a byte every 2 s (trickling). For each: whether the tool brought
the server's certificate byte for byte, or why not, and how long it ran; on the stalling
servers, whether it ended by itself within the cap.

    PYTHONPATH=tests bench/fetch_bench.py [--runs N] [--testssl-runs N] [--scanner-runs N]
        [--stall-cap SECONDS] [--fetcher PATH] [--windows-build DIR]
        [--results FILE] [--chart FILE]
    PYTHONPATH=tests bench/fetch_bench.py --redraw [--results FILE] [--chart FILE]

Every run also writes its measures to the results file (docs/benchmark.json) and draws from
them the chart that docs/benchmark.md shows (docs/benchmark.svg, with Debian's
python3-matplotlib); --redraw draws the chart again from the results file alone.

The scanners come with `scripts/setup.sh bench`; one not installed shows as such. It runs on
demand and is not a test: it fails only when a fetch of the fetcher did not bring the
server's certificate."""

import argparse
import base64
import binascii
import collections
import glob
import json
import os
import re
import select
import shutil
import signal
import statistics
import sys
import tempfile
import textwrap
import threading
import time
import xml.etree.ElementTree as ElementTree

from support.certificates import make_certificate, make_dsa_certificate
from support.scripted_servers import StallingServer
from support.tls_peers import (LEGACY_DSS_PRIORITY, LEGACY_PRIORITY, legacy_dss_gnutls,
                               legacy_gnutls)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

TIMEOUT_BOUND_MS = 5000 + 500  # the time-out, then the grace period for the worker
# Time for what is left of a tool's process group to end after SIGTERM (testssl removes its
# folder in /tmp then), and after SIGKILL.
STOP_GRACE = 5.0
TRICKLE_PAUSE = 2.0


def group_alive(pgid):
    """Whether any process of the group, besides zombies, is still there."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        # The command name may hold spaces and parentheses; the fields after it do not.
        fields = stat[stat.rindex(")") + 2:].split()
        if int(fields[2]) == pgid and fields[0] != "Z":
            return True
    return False


def stop_group(pgid):
    for sig in (signal.SIGTERM, signal.SIGKILL):
        if not group_alive(pgid):
            return
        try:
            os.killpg(pgid, sig)
        except ProcessLookupError:
            return
        end = time.monotonic() + STOP_GRACE
        while group_alive(pgid) and time.monotonic() < end:
            time.sleep(0.05)


def run(command, output, cap, env=None):
    """Runs command in a session and process group of its own, with its standard input at its
    end and its output in the file output, for at most cap seconds; then stops whatever is
    left of its group. Returns (wall time in ms from spawn to exit or cap, whether it ended by
    itself, its output). The output goes to a file, not a pipe, so that reading it costs the
    measurement nothing."""
    with open(output, "wb") as out, open(os.devnull, "rb") as nothing:
        start = time.perf_counter()
        pid = os.posix_spawnp(command[0], command, env or os.environ, file_actions=[
            (os.POSIX_SPAWN_DUP2, nothing.fileno(), 0),
            (os.POSIX_SPAWN_DUP2, out.fileno(), 1),
            (os.POSIX_SPAWN_DUP2, out.fileno(), 2)],
            setsid=True, setsigdef=(signal.SIGPIPE, signal.SIGXFSZ))
        # A process descriptor tells of the end without reaping the leader, so that its
        # group's id cannot pass to another process before the group is stopped.
        descriptor = os.pidfd_open(pid)
        try:
            ended = bool(select.select([descriptor], [], [], cap)[0])
            ms = (time.perf_counter() - start) * 1000.0
        finally:
            os.close(descriptor)
    stop_group(pid)
    os.waitpid(pid, 0)
    with open(output, "rb") as f:
        return ms, ended, f.read().decode("latin-1")


def pem_certificates(text):
    found = []
    for block in re.findall(r"-----BEGIN CERTIFICATE-----(.*?)-----END CERTIFICATE-----",
                            text, re.S):
        try:
            found.append(base64.b64decode(re.sub(r"\s+", "", block), validate=True))
        except binascii.Error:
            pass
    return found


def first_line(text, pattern):
    found = re.search(r"^.*(?:%s).*$" % pattern, text, re.M)
    return found.group(0).strip() if found else None


class Tool:
    """How a tool is run to get a server's certificate, and how its output is read: the
    certificate it brought (DER, or None) and, when none, its own words why."""

    name = ""
    runs = 1

    def __init__(self, folder):
        self.folder = folder
        self.output = os.path.join(folder, "%s.out" % re.sub(r"\W", "_", self.name))

    def command(self, port, priority):
        raise NotImplementedError

    def in_folder(self, folder):
        """The same tool with its files in folder, for a run beside this one's."""
        return type(self)(folder)

    def available(self):
        return shutil.which(self.command(1, LEGACY_PRIORITY)[0]) is not None

    def prepare(self):
        """Clears what an earlier run left in the tool's own files."""

    def env(self):
        return None

    def certificate(self, text):
        found = pem_certificates(text)
        return found[0] if found else None

    def reason(self, text):
        return None

    def note(self, text):
        """What the tool warned of though it brought the certificate."""
        return None


class Fetcher(Tool):
    name = "TarnwickCli"

    def __init__(self, folder, path):
        self.path = path
        super().__init__(folder)
        self.saved = os.path.join(folder, "fetched.der")

    def command(self, port, priority):
        return [self.path, "127.0.0.1", str(port), self.saved]

    def in_folder(self, folder):
        return Fetcher(folder, self.path)

    def prepare(self):
        if os.path.exists(self.saved):
            os.remove(self.saved)

    def env(self):
        return dict(os.environ, PROMPT="$P$G")

    def certificate(self, text):
        if not os.path.exists(self.saved):
            return None
        with open(self.saved, "rb") as saved:
            return saved.read()

    def reason(self, text):
        line = first_line(text, r"Error")
        return line.split("Error:", 1)[-1].split(".")[0].strip() if line else None


class GnutlsCli(Tool):
    name = "gnutls-cli"

    def command(self, port, priority):
        # Standard input at its end: the client closes right after the handshake. No
        # verification, as the fetcher does none.
        return ["gnutls-cli", "--print-cert", "--insecure", "--priority=" + priority,
                "-p", str(port), "127.0.0.1"]

    def reason(self, text):
        line = first_line(text, r"^\*\*\*|Error")
        return line.lstrip("* ") if line else None


class Testssl(Tool):
    """-S alone, the server's defaults with its certificate. No DNS look-up at all, no
    colours; its warnings do not stop it, as an administrator who wants the certificate
    answers its question to go on with "yes"."""

    name = "testssl -S"

    def __init__(self, folder):
        super().__init__(folder)
        self.findings = os.path.join(folder, "testssl.json")

    def command(self, port, priority):
        return ["testssl", "-S", "--quiet", "--color", "0", "--nodns", "none",
                "--warnings", "off", "--jsonfile", self.findings, "127.0.0.1:%d" % port]

    def prepare(self):
        # testssl refuses to write over findings of an earlier run.
        if os.path.exists(self.findings):
            os.remove(self.findings)

    def _findings(self):
        try:
            with open(self.findings) as f:
                return json.load(f)
        except (OSError, ValueError):
            return []

    def certificate(self, text):
        for finding in self._findings():
            if finding.get("id", "").split()[0] == "cert":
                found = pem_certificates(finding.get("finding", ""))
                if found:
                    return found[0]
        return None

    def _warnings(self, severities):
        return ["%s: %s" % (finding.get("id"), finding.get("finding"))
                for finding in self._findings()
                if finding.get("severity") in severities
                # What its own openssl lacks and how long it took say nothing of the server.
                and finding.get("id") not in ("engine_problem", "scanTime")]

    def reason(self, text):
        found = self._warnings(("FATAL",)) or self._warnings(("WARN",))
        return found[0] if found else None

    def note(self, text):
        found = self._warnings(("WARN",))
        return "warned: " + found[0] if found else None


class NmapSslCert(Tool):
    name = "nmap ssl-cert"

    def command(self, port, priority):
        return ["nmap", "-Pn", "-n", "--script", "ssl-cert", "-p", str(port), "-oX", "-",
                "127.0.0.1"]

    def _script(self, text):
        try:
            root = ElementTree.fromstring(text)
        except ElementTree.ParseError:
            return None
        return next((script for script in root.iter("script")
                     if script.get("id") == "ssl-cert"), None)

    def certificate(self, text):
        script = self._script(text)
        if script is None:
            return None
        found = pem_certificates("".join(element.text or "" for element in script.iter("elem")
                                         if element.get("key") == "pem"))
        return found[0] if found else None

    def reason(self, text):
        script = self._script(text)
        if script is None:
            # It says why only in its debugging output.
            return "no ssl-cert result" if "<nmaprun" in text else None
        return script.get("output", "").strip().splitlines()[0]


class Sslscan(Tool):
    name = "sslscan"

    def command(self, port, priority):
        return ["sslscan", "--show-certificate", "--no-colour", "127.0.0.1:%d" % port]

    def reason(self, text):
        # Its verdict on the certificate first; a failed check before it says less.
        line = (first_line(text, r"cannot be retrieved")
                or first_line(text, r"ERROR|Could not|Connection failed"))
        return line.rstrip(".") if line else None


class Outcome:
    """The runs of one tool against one server."""

    def __init__(self, tool, server):
        self.tool = tool
        self.server = server
        self.times = []
        self.leaves = 0
        self.others = 0
        self.reasons = collections.Counter()
        self.notes = collections.Counter()
        self.still_running = 0
        self.connections = None
        self.last_output = ""

    def add(self, tool, ms, ended, text, der, server_reason=None):
        """One run of tool, this one's tool or one with files of its own."""
        self.times.append(ms)
        self.last_output = text
        got = tool.certificate(text)
        if not ended:
            self.still_running += 1
        elif got == der:
            self.leaves += 1
            note = tool.note(text)
            if note:
                self.notes[note] += 1
        elif got is not None:
            self.others += 1
        else:
            reason = tool.reason(text) or "no certificate in its output"
            if server_reason:
                reason += "; server: " + server_reason
            self.reasons[reason] += 1
        return got


def handshake_errors(log_path, offset):
    """The handshake error gnutls-serv wrote to its log most often after offset, if any."""
    with open(log_path, "rb") as log:
        log.seek(offset)
        text = log.read().decode("latin-1")
    found = collections.Counter(re.findall(r"Error in handshake: (.*?)\.?$", text, re.M))
    return found.most_common(1)[0][0] if found else None


def log_size(path):
    return os.path.getsize(path) if os.path.exists(path) else 0


def time_range(times):
    """The median and the range, in ms or s as the longest asks, each with the decimals that
    give the median three figures."""
    scale = 1000.0 if max(times) >= 1000 else 1.0
    median = statistics.median(times) / scale
    decimals = 2 if median < 10 else 1 if median < 100 else 0
    unit = " s" if scale > 1 else " ms"
    if len(times) == 1:
        return "%.*f%s" % (decimals, median, unit)
    return "%.*f%s (%.*f-%.*f)" % (decimals, median, unit, decimals, min(times) / scale,
                                   decimals, max(times) / scale)


def print_table(header, rows):
    widths = [max(len(row[i]) for row in [header] + rows) for i in range(len(header))]
    for row in [header, ["-" * width for width in widths]] + rows:
        print("  ".join("%-*s" % (width, cell) for width, cell in zip(widths, row)).rstrip())


def comparison_rows(outcomes, cap):
    rows, notes = [], []

    def marked(text, explanation):
        notes.append("[%d] %s, %s: %s" % (len(notes) + 1, outcome.tool.name, outcome.server,
                                          explanation))
        return "%s [%d]" % (text, len(notes))

    for outcome in outcomes:
        runs = len(outcome.times)
        if runs == 0:
            rows.append([outcome.tool.name, outcome.server, "", "", "not installed"])
            continue
        stalled = outcome.connections is not None
        parts = []
        if outcome.leaves:
            text = "leaf, byte for byte"
            if outcome.leaves < runs:
                text = "leaf in %d of %d" % (outcome.leaves, runs)
            for note, _ in outcome.notes.most_common(1):
                text = marked(text, note)
            parts.append(text)
        if outcome.others:
            parts.append("another certificate in %d" % outcome.others)
        for reason, count in outcome.reasons.most_common():
            verb = "ended by itself" if stalled else "refused"
            text = verb if count == runs else "%s in %d" % (verb, count)
            parts.append(marked(text, reason))
        if outcome.still_running:
            parts.append("still running at %d s" % cap)
        if stalled:
            parts.append("%d connection%s" % (outcome.connections,
                                              "" if outcome.connections == 1 else "s"))
        rows.append([outcome.tool.name, outcome.server, str(runs), time_range(outcome.times),
                     ", ".join(parts)])
    return rows, notes


def stall(tool, trickling, cap, certificate, outcome):
    """One run of tool against a stalling server of its own (gnutls-cli with the legacy
    priority, as on the RSA server)."""
    with StallingServer(certificate if trickling else None, TRICKLE_PAUSE) as stalling:
        tool.prepare()
        ms, ended, text = run(tool.command(stalling.port, LEGACY_PRIORITY), tool.output, cap,
                              tool.env())
        outcome.connections = stalling.connections
    outcome.add(tool, ms, ended, text, certificate)


def peak_memory_kb(fetcher, port, cap):
    text = run(["/usr/bin/time", "-v"] + fetcher.command(port, LEGACY_PRIORITY),
               fetcher.output, cap, fetcher.env())[2]
    found = re.search(r"Maximum resident set size \(kbytes\): (\d+)", text)
    return int(found.group(1)) if found else None


def size_of(path):
    return "%d bytes" % os.path.getsize(path) if os.path.exists(path) else "(not built)"


def results_of(outcomes, cap):
    """What the chart is drawn from: each tool's run times and outcome on each server."""
    return {"stall_cap_s": cap,
            "runs": [{"tool": outcome.tool.name, "server": outcome.server,
                      "ms": [round(ms, 3) for ms in outcome.times],
                      "leaves": outcome.leaves, "still_running": outcome.still_running}
                     for outcome in outcomes if outcome.times]}


def draw_chart(results, path):
    """One row of bars a tool, one bar a server: the median wall time on a logarithmic
    scale, so that milliseconds and the two-minute cap fit in one picture. A bar is hatched
    where the tool did not bring the leaf, and reaches the cap where it was still running."""
    import matplotlib
    matplotlib.use("svg")
    import matplotlib.pyplot as pyplot
    pyplot.rcParams["svg.hashsalt"] = "fetch_bench"  # the same ids for the same results
    servers = ["RSA", "DSA", "silent", "trickling"]
    colours = {"RSA": "#1f77b4", "DSA": "#2ca02c", "silent": "#7f7f7f", "trickling": "#d62728"}
    tools = []
    for entry in results["runs"]:
        if entry["tool"] not in tools:
            tools.append(entry["tool"])
    from matplotlib.patches import Patch
    figure, axes = pyplot.subplots(figsize=(10, 1.2 + 0.8 * len(tools)))
    height = 0.8 / len(servers)
    for entry in results["runs"]:
        row = tools.index(entry["tool"])
        slot = servers.index(entry["server"])
        seconds = statistics.median(entry["ms"]) / 1000.0
        got_leaf = entry["leaves"] > 0
        axes.barh(row - 0.4 + height * (slot + 0.5), seconds, height * 0.9,
                  color=colours[entry["server"]], hatch=None if got_leaf else "///",
                  edgecolor="white")
        label = "%.3g s" % seconds if seconds >= 1 else "%.3g ms" % (seconds * 1000)
        if entry["still_running"]:
            label = "still running at %d s" % results["stall_cap_s"]
        axes.text(seconds * 1.08, row - 0.4 + height * (slot + 0.5), label,
                  va="center", fontsize=7)
    axes.set_xscale("log")
    axes.set_xlim(0.0005, results["stall_cap_s"] * 40)
    axes.set_yticks(range(len(tools)))
    axes.set_yticklabels(tools)
    axes.invert_yaxis()
    axes.set_xlabel("median wall time of a run, seconds (logarithmic scale)")
    handles = [Patch(color=colours[name], label=name) for name in servers]
    handles.append(Patch(facecolor="white", edgecolor="black", hatch="///",
                         label="no leaf brought"))
    axes.legend(handles=handles, loc="upper left", bbox_to_anchor=(1.01, 1), fontsize=8,
                title="server", title_fontsize=8, frameon=False)
    axes.set_title("Getting a legacy TLS server's certificate, on loopback")
    figure.tight_layout()
    figure.savefig(path, metadata={"Date": None})
    pyplot.close(figure)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=25,
                        help="runs of the fetcher and of gnutls-cli on each server")
    parser.add_argument("--testssl-runs", type=int, default=3)
    parser.add_argument("--scanner-runs", type=int, default=5, help="runs of nmap and sslscan")
    parser.add_argument("--stall-cap", type=float, default=120.0,
                        help="seconds after which a tool still running is stopped")
    parser.add_argument("--fetcher",
                        default=os.path.join(ROOT, "build", "native", "cert_fetch", "TarnwickCli"))
    parser.add_argument("--windows-build", default=os.path.join(ROOT, "build", "windows"))
    parser.add_argument("--results", default=os.path.join(ROOT, "docs", "benchmark.json"),
                        help="where the measures are written, and read with --redraw")
    parser.add_argument("--chart", default=os.path.join(ROOT, "docs", "benchmark.svg"))
    parser.add_argument("--redraw", action="store_true",
                        help="measure nothing: draw the chart from the results file")
    options = parser.parse_args()
    if options.redraw:
        with open(options.results, encoding="utf-8") as file:
            draw_chart(json.load(file), options.chart)
        return
    if options.runs < 20:
        parser.error("at least 20 runs")
    if min(options.testssl_runs, options.scanner_runs) < 1:
        parser.error("at least one run of each scanner")
    fetcher_path = os.path.abspath(options.fetcher)
    if not os.access(fetcher_path, os.X_OK):
        parser.error("no fetcher at %s (scripts/build.sh builds it)" % fetcher_path)
    if shutil.which("gnutls-cli") is None:
        parser.error("no gnutls-cli (scripts/setup.sh bench installs it)")
    cap = options.stall_cap
    left_in_tmp = set(glob.glob("/tmp/testssl.*"))

    ours, theirs, floor = [], [], []
    with tempfile.TemporaryDirectory() as folder:
        fetcher = Fetcher(folder, fetcher_path)
        peer = GnutlsCli(folder)
        scanners = [Testssl(folder), NmapSslCert(folder), Sslscan(folder)]
        scanners[0].runs = options.testssl_runs
        scanners[1].runs = scanners[2].runs = options.scanner_runs
        tools = [fetcher, peer] + scanners
        rsa = make_certificate(folder)
        dsa = make_dsa_certificate(folder, "dsa")
        servers = [("RSA", rsa, legacy_gnutls, LEGACY_PRIORITY),
                   ("DSA", dsa, legacy_dss_gnutls, LEGACY_DSS_PRIORITY)]
        outcomes = {(tool.name, name): Outcome(tool, name)
                    for tool in tools for name in ("RSA", "DSA", "silent", "trickling")}

        def measure(tool, server, port, log, der, priority):
            tool.prepare()
            offset = log_size(log)
            ms, ended, text = run(tool.command(port, priority), tool.output, cap, tool.env())
            got = outcomes[tool.name, server].add(tool, ms, ended, text, der,
                                                  handshake_errors(log, offset))
            if tool is fetcher and got != der:
                sys.exit("the fetcher did not bring the server's certificate:\n" + text)
            return ms

        for name, certificate, start, priority in servers:
            log = os.path.join(folder, "gnutls-%s.log" % name)
            with start(certificate, log) as server:
                for _ in range(options.runs):
                    ms = measure(fetcher, name, server.port, log, certificate.der, priority)
                    peer_ms = measure(peer, name, server.port, log, certificate.der, priority)
                    if name == "RSA":
                        ours.append(ms)
                        theirs.append(peer_ms)
                        # What starting and ending any process costs here, in the same
                        # conditions.
                        floor.append(run(["/bin/true"], os.path.join(folder, "true.out"),
                                         cap)[0])
                if name == "RSA":
                    memory = peak_memory_kb(fetcher, server.port, cap)
                # Round by round, so that what else loads the machine falls on all alike.
                for i in range(max(tool.runs for tool in scanners)):
                    for tool in scanners:
                        if i < tool.runs and tool.available():
                            measure(tool, name, server.port, log, certificate.der, priority)

        # Each tool against a stalling server of its own, all at once: they mostly wait.
        threads = []
        for tool in tools:
            if not tool.available():
                continue
            for server, trickling in (("silent", False), ("trickling", True)):
                own = os.path.join(folder, "%s-%s" % (re.sub(r"\W", "_", tool.name), server))
                os.mkdir(own)
                threads.append(threading.Thread(target=stall, args=(
                    tool.in_folder(own), trickling, cap, rsa.der,
                    outcomes[tool.name, server])))
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    # testssl removes its folder in /tmp when it ends, or on SIGTERM; not on SIGKILL.
    for path in set(glob.glob("/tmp/testssl.*")) - left_in_tmp:
        shutil.rmtree(path, ignore_errors=True)

    silent = outcomes[fetcher.name, "silent"]
    silent_value = "%.0f ms vs. %d ms" % (silent.times[0], TIMEOUT_BOUND_MS)
    if "Server did not send any response" not in silent.last_output:
        silent_value += " (not the time-out's report)"
    ratios = [a / b for a, b in zip(ours, theirs)]
    median_ours, median_theirs = statistics.median(ours), statistics.median(theirs)
    median_floor = statistics.median(floor)
    rows = [
        ("fetcher, median wall time (%d runs)" % len(ours),
         "%.2f ms (min %.2f, max %.2f)" % (median_ours, min(ours), max(ours))),
        ("gnutls-cli --print-cert, median (same runs)",
         "%.2f ms (min %.2f, max %.2f)" % (median_theirs, min(theirs), max(theirs))),
        # gnutls-cli waits after the handshake for what the server sends next (its TLS 1.3
        # session tickets); on loopback that wait takes either almost nothing or some 40 ms,
        # so its median can fall in either mode.
        ("gnutls-cli runs over twice its fastest",
         "%d of %d" % (sum(1 for ms in theirs if ms > 2 * min(theirs)), len(theirs))),
        ("ratio of the medians, fetcher / gnutls-cli", "%.3f" % (median_ours / median_theirs)),
        ("median of the run-by-run ratios", "%.3f" % statistics.median(ratios)),
        ("ratio of the fastest runs", "%.3f" % (min(ours) / min(theirs))),
        ("/bin/true, median (same runs): any process", "%.2f ms" % median_floor),
        ("ratio above that floor",
         "%.3f" % ((median_ours - median_floor) / (median_theirs - median_floor))),
        ("silent server: total duration vs. bound", silent_value),
        ("fetcher peak memory (maximum resident set)",
         "%d KiB" % memory if memory is not None else "(unknown)"),
        ("TarnwickCli.exe", size_of(os.path.join(options.windows_build, "cert_fetch",
                                                 "TarnwickCli.exe"))),
        ("BrellowCli.exe", size_of(os.path.join(options.windows_build, "ipv6_switch",
                                                "BrellowCli.exe"))),
    ]
    print_table(["measure", "value"], [list(row) for row in rows])
    print()
    rows, notes = comparison_rows(outcomes.values(), cap)
    print_table(["tool", "server", "runs", "median (min-max)", "outcome"], rows)
    if notes:
        print()
        for note in notes:
            print(textwrap.fill(note, 96, subsequent_indent="    "))
    results = results_of(outcomes.values(), cap)
    with open(options.results, "w", encoding="utf-8") as file:
        json.dump(results, file, indent=1)
        file.write("\n")
    draw_chart(results, options.chart)
    print()
    print("results: %s; chart: %s" % (options.results, options.chart))


if __name__ == "__main__":
    main()
