#!/usr/bin/env bash
# Version probing speed: "atualizador compara" over 2,000 installed Windows
# programs, against a plain read of the same files' headers (the first 4 KiB
# of each, by one "head" process). Prints the time per file of both, and of
# compara less its fixed part (start and catalogue load, timed with
# "atualizador catalogo" on the same catalogue).
#   bench/probing/run.sh [ATUALIZADOR]   (default: build/src/cli/atualizador)
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/../lib.sh"
tool=${1:-$root/build/src/cli/atualizador}
fixtures=$root/tests/fixtures/probe
count=2000
rounds=${ROUNDS:-5}

# Programs of 1 MB with their version resource in the first pages, as the
# linkers place it in front of any data appended to the file.
mkdir -p "$work/exe"
head -c 1000000 /dev/urandom >"$work/extra"
{
    printf '<?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0"><ROWDATA>'
    for i in $(seq 1 "$count"); do
        if ((i % 2)); then fixture=modulo32.exe version=8123; else fixture=modulo64.dll version=10125; fi
        cat "$fixtures/$fixture" "$work/extra" >"$work/exe/modulo$i.exe"
        printf '<ROW ARQUIVO="modulo%d.exe" DESCRICAO="Módulo %d" VERSAO="%d" VERSAOSTR="%d" ESTADO="XX"/>' \
            "$i" "$i" "$version" "$version"
    done
    printf '</ROWDATA></DATAPACKET>'
} >"$work/VERSAO.XML"

headers() { find "$work/exe" -type f -print0 | xargs -0 head -q -c 4096; }
reference=()
ours=()
fixed=()
for round in $(seq 1 "$rounds"); do
    reference+=("$(nanoseconds headers)")
    ours+=("$(nanoseconds "$tool" compara "$work/VERSAO.XML" "$work/exe")")
    fixed+=("$(nanoseconds "$tool" catalogo "$work/VERSAO.XML")")
done
marked=$("$tool" compara "$work/VERSAO.XML" "$work/exe" | grep -c 'S$' || true)
echo "Modules marked: $marked of $count (expected 0)."
awk -v a="$(printf '%s\n' "${reference[@]}" | best)" \
    -v b="$(printf '%s\n' "${ours[@]}" | best)" \
    -v c="$(printf '%s\n' "${fixed[@]}" | best)" -v n="$count" 'BEGIN {
    printf "header read (head -c 4096):       %7.1f us per file\n", a / n / 1e3
    printf "atualizador compara:              %7.1f us per file (ratio %.2f)\n", b / n / 1e3, b / a
    printf "compara less start and catalogue: %7.1f us per file (ratio %.2f)\n", (b - c) / n / 1e3, (b - c) / a
}'
