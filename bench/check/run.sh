#!/usr/bin/env bash
# Speed of the update check: "atualizador verificar" (start-up, fetch of
# versao.zip over HTTP from 127.0.0.1, unpacking, catalogue load, version of
# every installed module, the module list printed) over 2,000 installed
# programs of 1 MB with their version resource in front, all current, against
# a plain read of the same files' headers (the first 4 KiB of each, by one
# "head" process), in the same run. Prints the median time of both and the
# median of the rounds' ratios. Goal: at most 2.
#   bench/check/run.sh [ATUALIZADOR]   (default: build/src/cli/atualizador)
#   ROUNDS=5 bench/check/run.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tool=$(realpath "${1:-$root/build/src/cli/atualizador}")
count=2000
size=1000000
rounds=${ROUNDS:-5}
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

# The tool's per-user folders stay in the work folder, away from the user's own.
export HOME=$work/casa XDG_CACHE_HOME=$work/casa/cache XDG_CONFIG_HOME=$work/casa/config
export VELT_REGISTRO=$work/casa/registro VELT_CANAIS=$work/casa/canais
mkdir -p "$HOME"

# Every module installed as published, and the two archive libraries too, so
# that the check fetches nothing but versao.zip.
{
    printf '{"publicacao": "2025-06-02 08:15", "modulos": [\n'
    printf '{"arquivo": "7z.dll", "descricao": "Biblioteca 7-Zip", "versao": "16.2.0.0", '
    printf '"tamanho": 40000, "instalado": "atual"},\n'
    printf '{"arquivo": "7za.dll", "descricao": "Biblioteca 7-Zip (autônoma)", '
    printf '"versao": "16.2.0.0", "tamanho": 30000, "instalado": "atual"}'
    for i in $(seq 1 "$count"); do
        printf ',\n{"arquivo": "modulo%04d.exe", "descricao": "Módulo %d", "versao": "8.5.%d.1", ' \
            "$i" "$i" "$i"
        printf '"tamanho": %d, "instalado": "atual"}' "$size"
    done
    printf '\n]}\n'
} >"$work/manifesto.json"

echo "Preparing $count installed programs of $size bytes ..."
"$root/scripts/demo-installation" "$work/instalacao" --manifesto "$work/manifesto.json" >/dev/null
program=$work/instalacao/VELT_8

# The server holds versao.zip alone: the catalogue of the same manifest, as
# the demonstration server writes it.
folder=$work/servidor/web/contabilidade/velt8zip
mkdir -p "$folder"
PYTHONDONTWRITEBYTECODE=1 python3 - "$root/scripts" "$work/manifesto.json" "$folder/VERSAO.XML" <<'EOF'
import sys
sys.path.insert(0, sys.argv[1])
from demo_lib import catalogue_packet, download_tree, manifest
modules = manifest.load(sys.argv[2])
records = [download_tree.catalogue_record(module, module.versao, module.tamanho)
           for module in modules]
with open(sys.argv[3], "wb") as file:
    file.write(catalogue_packet.packet(records))
EOF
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

check() { "$tool" verificar --pasta-programa "$program"; }
headers() { find "$program" -maxdepth 1 -name 'modulo*.exe' -print0 | xargs -0 head -q -c 4096; }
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
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# A first check, not timed, shows that the list holds every module unmarked;
# the timed ones, like every check after the first, find the previous
# catalogue in place.
check >"$work/lista.txt" 2>"$work/avisos.txt" || {
    cat "$work/avisos.txt" >&2
    exit 1
}
listed=$(grep -c '^modulo' "$work/lista.txt" || true)
unmarked=$(grep -c $'^modulo.*\tN$' "$work/lista.txt" || true)
if ((listed != count || unmarked != count)); then
    echo "module list: $listed rows, $unmarked unmarked (expected $count and $count)" >&2
    exit 1
fi
echo "Modules listed: $listed, all unmarked."

reference=() ours=() ratios=()
for round in $(seq 1 "$rounds"); do
    echo "Round $round of $rounds (load: $(cut -d' ' -f1-3 /proc/loadavg))"
    read_time=$(nanoseconds headers)
    check_time=$(nanoseconds check)
    reference+=("$read_time") ours+=("$check_time")
    ratios+=("$(awk -v a="$check_time" -v b="$read_time" 'BEGIN { print a / b }')")
done
fetched=$(grep -c 'GET /web/contabilidade/velt8zip/versao.zip' "$work/pedidos.txt" || true)
others=$(grep -c 'GET ' "$work/pedidos.txt" || true)
echo "versao.zip fetched $fetched times, $((others - fetched)) other requests (expected $((rounds + 1)) and 0)."

m() { printf '%s\n' "$@" | median; }
awk -v a="$(m "${reference[@]}")" -v b="$(m "${ours[@]}")" -v r="$(m "${ratios[@]}")" \
    -v n="$count" -v rounds="$rounds" 'BEGIN {
    printf "%d installed programs; medians of %d rounds\n", n, rounds
    printf "header read (head -c 4096):  %6.3f s  %6.1f us per file\n", a / 1e9, a / n / 1e3
    printf "atualizador verificar:       %6.3f s  %6.1f us per file\n", b / 1e9, b / n / 1e3
    printf "ratio: %.2f (goal: at most 2)\n", r
}'
