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
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/../lib.sh"
tool=$(realpath "${1:-$root/build/src/cli/atualizador}")
count=2000
size=1000000
rounds=${ROUNDS:-5}

# Every module installed as published, and the two archive libraries too, so
# that the check fetches nothing but versao.zip.
write_manifest "$work/manifesto.json" "$count" "$size" 0

echo "Preparing $count installed programs of $size bytes ..."
"$root/scripts/demo-installation" "$work/instalacao" --manifesto "$work/manifesto.json" >/dev/null
program=$work/instalacao/VELT_8

serve_catalogue "$work/manifesto.json" "$program" "$tool"

check() { "$tool" verificar --pasta-programa "$program"; }
headers() { find "$program" -maxdepth 1 -name 'modulo*.exe' -print0 | xargs -0 head -q -c 4096; }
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
