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
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/../lib.sh"
use_build "${1:-}" bench_window_check atualizador download
count=1000
size=100000
rounds=${ROUNDS:-5}
driver=$build/bench/window/bench_window_check
tool=$build/src/cli/atualizador
# The window draws offscreen.
export QT_QPA_PLATFORM=offscreen

# The two archive libraries installed as published, so that the check
# fetches nothing but versao.zip.
outdated=$((count / 50))
write_manifest "$work/manifesto.json" "$count" "$size" 50

echo "Preparing $count installed programs of $size bytes ..."
"$root/scripts/demo-installation" "$work/instalacao" --manifesto "$work/manifesto.json" >/dev/null
program=$work/instalacao/VELT_8
# The window reads its own version from the program folder.
cp "$build/src/app/download" "$program/"

serve_catalogue "$work/manifesto.json" "$program" "$tool"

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
