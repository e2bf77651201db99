#!/usr/bin/env bash
# Speed of the main window's update check against the command line's: the
# window (bench_window_check, offscreen) from the click on "Verificar
# Atualizações" to the result box, and "atualizador verificar" (start-up,
# fetch of versao.zip over HTTP from 127.0.0.1, unpacking, every installed
# module's version, the module list printed), on the same installation of
# 1,000 programs of 100 kB with their version resource in front, one in fifty
# out of date. Both find the previous catalogue in place, as every check
# after the first does. Prints the median time of both over the rounds and
# the ratio of the medians. Goal: at most 1.5.
#   bench/window/run.sh [BUILD_DIR]   (default: build; configured with the tests)
#   ROUNDS=7 bench/window/run.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$root/build}")
count=1000
size=100000
rounds=${ROUNDS:-5}
cmake --build "$build" --target bench_window_check atualizador download >/dev/null
driver=$build/bench/window/bench_window_check
tool=$build/src/cli/atualizador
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

# The programs' per-user folders stay in the work folder, away from the
# user's own; the window draws offscreen.
export HOME=$work/casa XDG_CACHE_HOME=$work/casa/cache XDG_CONFIG_HOME=$work/casa/config
export XDG_RUNTIME_DIR=$work/casa/run VELT_REGISTRO=$work/casa/registro VELT_CANAIS=$work/casa/canais
export VELT_AUTOSTART=$work/casa/autostart
export QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# The two archive libraries installed as published, so that the check
# fetches nothing but versao.zip.
outdated=$((count / 50))
{
    printf '{"publicacao": "2025-06-02 08:15", "modulos": [\n'
    printf '{"arquivo": "7z.dll", "descricao": "Biblioteca 7-Zip", "versao": "16.2.0.0", '
    printf '"tamanho": 40000, "instalado": "atual"},\n'
    printf '{"arquivo": "7za.dll", "descricao": "Biblioteca 7-Zip (autônoma)", '
    printf '"versao": "16.2.0.0", "tamanho": 30000, "instalado": "atual"}'
    for i in $(seq 1 "$count"); do
        installed=atual
        ((i % 50 == 0)) && installed=antigo
        printf ',\n{"arquivo": "modulo%04d.exe", "descricao": "Módulo %d", "versao": "8.5.%d.1", ' \
            "$i" "$i" "$i"
        printf '"tamanho": %d, "instalado": "%s"}' "$size" "$installed"
    done
    printf '\n]}\n'
} >"$work/manifesto.json"

echo "Preparing $count installed programs of $size bytes ..."
"$root/scripts/demo-installation" "$work/instalacao" --manifesto "$work/manifesto.json" >/dev/null
program=$work/instalacao/VELT_8
# The window reads its own version from the program folder.
cp "$build/src/app/download" "$program/"

# The server holds versao.zip alone: the catalogue of the same manifest, as
# the demonstration server writes it.
folder=$work/servidor/web/contabilidade/velt8zip
mkdir -p "$folder"
PYTHONDONTWRITEBYTECODE=1 python3 - "$root/scripts" "$work/manifesto.json" "$folder/VERSAO.XML" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from demo_lib import catalogue_packet, download_tree, manifest
modules = manifest.load(sys.argv[2])
records = [download_tree.catalogue_record(module, module.versao, module.tamanho)
           for module in modules]
with open(sys.argv[3], "wb") as file:
    file.write(catalogue_packet.packet(records))
PY
(cd "$folder" && 7z a -t7z -bd versao.zip VERSAO.XML >/dev/null && rm VERSAO.XML)

: >"$work/servidor.txt"
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$work/servidor" \
    >"$work/servidor.txt" 2>"$work/pedidos.txt" &
server=$!
until grep -q '^Serving HTTP' "$work/servidor.txt"; do
    kill -0 "$server" # stops here if the server could not start
    sleep 0.1
done
port=$(awk '/^Serving HTTP/ { print $6 }' "$work/servidor.txt")
printf '[Servidores]\r\nPrimarioHTTP=http://127.0.0.1:%d/web/\r\nSecundarioHTTP=http://127.0.0.1:%d/\r\n' \
    "$port" "$port" >"$program/atualizador.ini"

# Wall time of a command in nanoseconds, its output thrown away; a failed
# command ends the benchmark with its error output.
nanoseconds() {
    local start status=0
    start=$(date +%s%N)
    "$@" >/dev/null 2>"$work/saida.txt" || status=$?
    local elapsed=$(($(date +%s%N) - start))
    if ((status != 0)); then
        echo "failed with exit status $status: $*" >&2
        tail -20 "$work/saida.txt" >&2
        return 1
    fi
    echo "$elapsed"
}
# The window's own measure: from the click to the result box.
window_check() {
    local elapsed
    elapsed=$("$driver" "$program" 2>"$work/caixa.txt") || {
        echo "the window's check failed:" >&2
        tail -20 "$work/caixa.txt" >&2
        return 1
    }
    if ! grep -q "^Existem $outdated Arquivos Disponíveis para Atualização" "$work/caixa.txt"; then
        echo "unexpected result box:" >&2
        cat "$work/caixa.txt" >&2
        return 1
    fi
    echo "$elapsed"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# A first check of each, not timed, shows that both see the out-of-date
# modules and no others.
"$tool" verificar --pasta-programa "$program" >"$work/lista.txt" 2>"$work/avisos.txt" || {
    cat "$work/avisos.txt" >&2
    exit 1
}
listed=$(grep -c '^modulo' "$work/lista.txt" || true)
marked=$(grep -c $'^modulo.*\tS$' "$work/lista.txt" || true)
if ((listed != count || marked != outdated)); then
    echo "module list: $listed rows, $marked marked (expected $count and $outdated)" >&2
    exit 1
fi
window_check >/dev/null
echo "Modules listed: $listed, $marked marked, by both."

window=() line=()
for round in $(seq 1 "$rounds"); do
    echo "Round $round of $rounds (load: $(cut -d' ' -f1-3 /proc/loadavg))"
    window+=("$(window_check)")
    line+=("$(nanoseconds "$tool" verificar --pasta-programa "$program")")
done
fetched=$(grep -c 'GET /web/contabilidade/velt8zip/versao.zip' "$work/pedidos.txt" || true)
others=$(grep -c 'GET ' "$work/pedidos.txt" || true)
echo "versao.zip fetched $fetched times, $((others - fetched)) other requests" \
    "(expected $((2 * rounds + 2)) and 0)."

m() { printf '%s\n' "$@" | median; }
awk -v a="$(m "${line[@]}")" -v b="$(m "${window[@]}")" -v n="$count" -v rounds="$rounds" 'BEGIN {
    printf "%d installed programs; medians of %d rounds\n", n, rounds
    printf "atualizador verificar:              %6.3f s\n", a / 1e9
    printf "window, click to the result box:    %6.3f s\n", b / 1e9
    printf "ratio of the medians: %.2f (goal: at most 1.5)\n", b / a
}'
