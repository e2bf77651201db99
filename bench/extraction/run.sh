#!/usr/bin/env bash
# Unpacking speed of "atualizador descompacta" against the 7z command, on a 7z
# archive of about 300 MB of mixed files (incompressible programs, compressible
# text, many small files). Goal: at most 1.05 times the 7z command's time.
#   bench/extraction/run.sh [ATUALIZADOR]   (default: build/src/cli/atualizador)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tool=${1:-$root/build/src/cli/atualizador}
rounds=${ROUNDS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "Preparing about 300 MB of files in $work ..."
mkdir -p "$work/src/bin" "$work/src/text" "$work/src/small"
for i in $(seq 1 40); do
    head -c 3000000 /dev/urandom >"$work/src/bin/modulo$i.exe"
done
for i in $(seq 1 10); do
    seq -f "linha %.0f do relatório de execução orçamentária, empenho e liquidação" \
        $((i * 1000000)) $((i * 1000000 + 190000)) >"$work/src/text/relatorio$i.txt"
done
for i in $(seq 1 2000); do
    head -c 12000 /dev/urandom | base64 >"$work/src/small/tabela$i.def"
done
du -sh "$work/src"
(cd "$work/src" && 7z a -t7z -bd "$work/pacote.7z" . >/dev/null)
ls -l "$work/pacote.7z"

# Best of the rounds for each, the two commands taking turns on warm caches.
# Each round gives its wall-clock nanoseconds and the processor seconds of all
# the command's threads: 7z x decodes this archive on one thread, while
# atualizador writes the files on a second one beside the unpacking.
best() { sort -n | head -1; }
measure() {
    local start
    start=$(date +%s%N)
    "$@" >/dev/null
    echo -n "$(($(date +%s%N) - start)) "
    times >"$work/times"
    awk 'NR == 2 { split($1, user, /[ms]/); split($2, kernel, /[ms]/)
        print user[1] * 60 + user[2] + kernel[1] * 60 + kernel[2] }' "$work/times"
}
reference=()
ours=()
for round in $(seq 1 "$rounds"); do
    rm -rf "$work/a" "$work/b"
    reference+=("$(measure 7z x -y -bd -o"$work/a" "$work/pacote.7z")")
    ours+=("$(measure "$tool" descompacta "$work/pacote.7z" "$work/b")")
done
diff -r "$work/a" "$work/b" >/dev/null && echo "Both unpacked the same files."
read -r t7z cpu7z < <(printf '%s\n' "${reference[@]}" | best)
read -r tours cpuours < <(printf '%s\n' "${ours[@]}" | best)
size=$(du -sm "$work/src" | cut -f1)
awk -v a="$t7z" -v b="$tours" -v ca="$cpu7z" -v cb="$cpuours" -v mb="$size" 'BEGIN {
    printf "7z x:                    %6.2f s  (%.0f MB/s)\n", a / 1e9, mb / (a / 1e9)
    printf "atualizador descompacta: %6.2f s  (%.0f MB/s)\n", b / 1e9, mb / (b / 1e9)
    printf "processor time in those rounds, all threads: 7z x %.2f s, atualizador %.2f s\n", ca, cb
    printf "ratio: %.2f (goal: at most 1.05)\n", b / a
}'
