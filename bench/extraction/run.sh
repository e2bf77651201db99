#!/usr/bin/env bash
# Unpacking speed of "atualizador descompacta" against the 7z command, on a 7z
# archive of about 300 MB of mixed files (incompressible programs, compressible
# text, many small files). Goal: at most 1.05 times the 7z command's time.
#   bench/extraction/run.sh [ATUALIZADOR]   (default: build/src/cli/atualizador)
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/../lib.sh"
tool=${1:-$root/build/src/cli/atualizador}
rounds=${ROUNDS:-9}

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

# Paired rounds on warm caches, the two commands taking turns: the medians
# of each one's times and of the rounds' ratios. Each round gives its
# wall-clock nanoseconds and the processor seconds of all the command's
# threads: 7z x decodes this archive on one thread, while atualizador writes
# the files on a second one beside the unpacking.
measure() {
    local start
    start=$(date +%s%N)
    /usr/bin/time -f "%U %S" -o "$work/tempo" "$@" >/dev/null
    echo "$(($(date +%s%N) - start)) $(awk '{ print $1 + $2 }' "$work/tempo")"
}
walls=() cpus=() ratios=()
for round in $(seq 1 "$rounds"); do
    rm -rf "$work/a" "$work/b"
    read -r wall7z cpu7z < <(measure 7z x -y -bd -o"$work/a" "$work/pacote.7z")
    read -r wallours cpuours < <(measure "$tool" descompacta "$work/pacote.7z" "$work/b")
    walls+=("$wall7z $wallours") cpus+=("$cpu7z $cpuours")
    ratios+=("$(awk -v a="$wall7z" -v b="$wallours" 'BEGIN { printf "%.2f", b / a }')")
done
diff -r "$work/a" "$work/b" >/dev/null && echo "Both unpacked the same files."
column() { printf '%s\n' "$@" | cut -d' ' -f"$field"; }
field=1 t7z=$(column "${walls[@]}" | median) c7z=$(column "${cpus[@]}" | median)
field=2 tours=$(column "${walls[@]}" | median) cours=$(column "${cpus[@]}" | median)
ratio=$(printf '%s\n' "${ratios[@]}" | median)
size=$(du -sm "$work/src" | cut -f1)
awk -v a="$t7z" -v b="$tours" -v ca="$c7z" -v cb="$cours" -v mb="$size" -v r="$ratio" \
    -v n="$rounds" -v all="${ratios[*]}" 'BEGIN {
    printf "medians of %d paired rounds:\n", n
    printf "7z x:                    %6.2f s  (%.0f MB/s), processor %.2f s\n", a / 1e9, mb / (a / 1e9), ca
    printf "atualizador descompacta: %6.2f s  (%.0f MB/s), processor %.2f s (all threads)\n", b / 1e9, mb / (b / 1e9), cb
    printf "rounds: %s\n", all
    printf "ratio: %.2f (goal: at most 1.05)\n", r
}'
