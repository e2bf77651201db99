# shellcheck shell=bash
# What every bench/*/run.sh shares; each sources it after "set -euo pipefail".
# Sourcing it makes the work folder $work, removed on exit together with the
# server the benchmark started ($server), and keeps the per-user state of
# every program the benchmark runs inside it, away from the user's own.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(mktemp -d)
server=
cleanup() {
    if [[ -n $server ]]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work/casa XDG_CACHE_HOME=$work/casa/cache XDG_CONFIG_HOME=$work/casa/config
export XDG_RUNTIME_DIR=$work/casa/run VELT_REGISTRO=$work/casa/registro
export VELT_CANAIS=$work/casa/canais VELT_AUTOSTART=$work/casa/autostart
# The engine root the tool gives itself (Classic mode), for the Firebird
# clients run beside it (the bare insert loop, isql-fb), and one lock folder
# for all of them.
export FIREBIRD=$XDG_CACHE_HOME/atualizador/firebird FIREBIRD_LOCK=$work/casa/travas
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$FIREBIRD_LOCK"
chmod 700 "$XDG_RUNTIME_DIR"

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
best() { sort -g | head -1; }

# Wall time of a command in nanoseconds. Its output is thrown away, or kept in
# FILE with "nanoseconds --output FILE COMMAND...". Its errors go to the same
# FILE, or to the work folder, and a failed command ends the benchmark with
# their last lines.
nanoseconds() {
    local output=/dev/null errors=$work/erros.txt start elapsed status=0
    if [[ $1 == --output ]]; then
        output=$2 errors=$2
        shift 2
    fi
    # Both appended, so that one file can take both streams.
    : >"$output"
    : >"$errors"
    start=$(date +%s%N)
    "$@" >>"$output" 2>>"$errors" || status=$?
    elapsed=$(($(date +%s%N) - start))
    if ((status != 0)); then
        echo "failed with exit status $status: $*" >&2
        tail -20 "$errors" >&2
        return 1
    fi
    echo "$elapsed"
}

# The build folder named on the command line ($1, default build), with the
# targets the benchmark runs ($2...) brought up to date; sets $build.
use_build() {
    build=$(realpath "${1:-$root/build}")
    shift
    cmake --build "$build" --target "$@" >/dev/null
}

# The manifest FILE of an installation of COUNT programs of SIZE bytes, every
# OUTDATED-th one out of date (bench/manifest.py).
write_manifest() { python3 "$root/bench/manifest.py" "$@"; }

# Starts scripts/demo-server with the given options and waits until it
# serves; what it printed is in $work/servidor.txt.
start_demo_server() {
    : >"$work/servidor.txt"
    "$root/scripts/demo-server" "$@" >"$work/servidor.txt" &
    server=$!
    until grep -q '^pronto' "$work/servidor.txt"; do
        kill -0 "$server" # stops here if the server could not start
        sleep 0.1
    done
}

# Serves the catalogue of manifest $1 through scripts/demo-server, its
# requests logged in $work/pedidos.txt, and points program folder $2 at it;
# $3 is the atualizador that reads the published versions. The server's own
# tree holds the two archive libraries alone: the archives of every program
# would take minutes and gigabytes to make, and a check fetches none of them.
serve_catalogue() {
    local manifest=$1 program=$2 tool=$3
    local folder=$work/servidor/web/contabilidade/velt8zip
    write_manifest "$work/bibliotecas.json" 0 0 0
    start_demo_server --manifesto "$work/bibliotecas.json" --pasta "$work/servidor" \
        --atualizador "$tool" --configura "$program" --registro "$work/pedidos.txt"
    # versao.zip replaced by the catalogue of the whole manifest, as the
    # demonstration server writes it.
    mkdir "$work/catalogo"
    PYTHONDONTWRITEBYTECODE=1 python3 - "$root/scripts" "$manifest" "$work/catalogo/VERSAO.XML" \
        <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from demo_lib import catalogue_packet, download_tree, manifest
modules = manifest.load(sys.argv[2])
records = [download_tree.catalogue_record(module, module.versao, module.tamanho)
           for module in modules]
with open(sys.argv[3], "wb") as file:
    file.write(catalogue_packet.packet(records))
PY
    (cd "$work/catalogo" && 7z a -t7z -bd versao.zip VERSAO.XML >/dev/null)
    mv "$work/catalogo/versao.zip" "$folder/versao.zip"
    rm -r "$work/catalogo"
}
