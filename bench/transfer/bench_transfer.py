#!/usr/bin/python3
"""Times `atualizador baixar` and `atualizador baixar-ftp` against the curl
command on a 500 MB file from local servers, in the same run.

  bench_transfer.py [PATH_OF_ATUALIZADOR] [--rounds N] [--megabytes M]

Prints, for HTTP and FTP, the median wall time of each tool, their ratio
(goal: at most 1.05) and the peak resident memory of each (goal for ours:
under 64 MB). Run by hand on a quiet machine; it is not part of the tests.
"""
import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
FIXTURES = ROOT / "tests" / "fixtures" / "transfer"
PYTHON = "/usr/bin/python3"
USER, PASSWORD = "bancada", "SenhaDaBancada2024"


def start_server(arguments):
    process = subprocess.Popen([PYTHON] + arguments, stdout=subprocess.PIPE, text=True)
    port = int(process.stdout.readline())
    return process, port


def measure(command):
    """Wall seconds and peak resident memory (MB) of one run."""
    started = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - started
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: %s\n%s" % (" ".join(command), process.stderr.read().decode()))
    return elapsed, usage.ru_maxrss / 1024


def compare(name, ours, reference, output, size, rounds):
    results = {"atualizador": [], "curl": []}
    runs = [("atualizador", ours), ("curl", reference)]
    for _ in range(rounds):
        for tool, command in runs:
            if output.exists():
                output.unlink()
            # The previous run's writing back to disk must not slow this one.
            os.sync()
            results[tool].append(measure(command))
            if output.stat().st_size != size:
                sys.exit("%s: %s wrote %d bytes" % (name, tool, output.stat().st_size))
        runs.reverse()
    ours_time = statistics.median(t for t, _ in results["atualizador"])
    curl_time = statistics.median(t for t, _ in results["curl"])
    print("%s: atualizador %.2f s (%.0f MB/s), curl %.2f s (%.0f MB/s), ratio %.3f"
          % (name, ours_time, size / ours_time / 1e6, curl_time, size / curl_time / 1e6,
             ours_time / curl_time))
    print("%s: peak memory atualizador %.1f MB, curl %.1f MB"
          % (name, max(m for _, m in results["atualizador"]), max(m for _, m in results["curl"])))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("atualizador", nargs="?", default=str(ROOT / "build/src/cli/atualizador"))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--megabytes", type=int, default=500)
    options = parser.parse_args()
    size = options.megabytes * 1000 * 1000

    work = pathlib.Path(tempfile.mkdtemp(prefix="bench-transfer-"))
    # The tools' per-user state stays in the work folder, away from the
    # user's own, as bench/lib.sh keeps it for the shell benchmarks.
    own = work / "casa"
    os.environ.update({"HOME": str(own), "XDG_CACHE_HOME": str(own / "cache"),
                       "XDG_CONFIG_HOME": str(own / "config"),
                       "VELT_REGISTRO": str(own / "registro"), "VELT_CANAIS": str(own / "canais"),
                       "VELT_AUTOSTART": str(own / "autostart")})
    own.mkdir()
    servers = []
    try:
        home = work / "ftp"
        folder = home / "web" / "contabilidade" / "velt8zip"
        folder.mkdir(parents=True)
        with open(folder / "grande.bin", "wb") as file:
            block = bytes(range(256)) * 4096
            for _ in range(size // len(block)):
                file.write(block)
            file.write(block[: size % len(block)])
        program = work / "programa"
        program.mkdir()
        (program / "atualizador.ini").write_text(
            "[FTP]\r\nUsuarioPrimario=%s\r\nSenhaPrimario=%s\r\n" % (USER, PASSWORD))
        downloads = work / "baixados"
        downloads.mkdir()
        output = downloads / "grande.bin"

        http, http_port = start_server([str(FIXTURES / "http_server.py")])
        servers.append(http)
        ftp, ftp_port = start_server([str(FIXTURES / "ftp_server.py"),
                                      "outra", "OutraSenha1", str(home), USER, PASSWORD, str(home)])
        servers.append(ftp)

        url = "http://127.0.0.1:%d/grande?tamanho=%d" % (http_port, size)
        compare("HTTP", [options.atualizador, "baixar", url, str(output)],
                ["curl", "-s", "-f", "-o", str(output), url], output, size, options.rounds)

        host = "127.0.0.1:%d" % ftp_port
        compare("FTP", [options.atualizador, "baixar-ftp", host, "grande.bin", str(downloads),
                        "--passivo", "--pasta-programa", str(program)],
                ["curl", "-s", "-o", str(output), "--ftp-method", "singlecwd", "-u",
                 "%s:%s" % (USER, PASSWORD),
                 "ftp://%s/%%2Fweb/contabilidade/velt8zip/grande.bin" % host],
                output, size, options.rounds)
    finally:
        for server in servers:
            server.kill()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
