#!/usr/bin/env bash
# Catalogue reading speed and memory:
#  - "atualizador catalogo" on a 10,000-record catalogue (about 2.2 MB), against
#    "xmllint --noout" on the same file, medians of paired runs
#    (goal: at most 1.5 times);
#  - the start-up alone of both, on an empty packet;
#  - peak memory of "atualizador catalogo" on a 50 MB catalogue
#    (goal: at most 3 times the file);
#  - "atualizador compara" on catalogues of 12,000, 48,000 and 193,000 rows
#    against a folder of a few modules: the time per row must stay flat.
#   bench/catalogue/run.sh [ATUALIZADOR]   (default: build/src/cli/atualizador)
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/../lib.sh"
tool=${1:-$root/build/src/cli/atualizador}
rounds=${ROUNDS:-9}
make_catalogue() { python3 "$root/bench/catalogue/make_catalogue.py" "$@"; }

# Paired runs, the two commands taking turns on warm caches: prints the
# medians of both, in nanoseconds.
paired() {
    local file=$1 ours=() reference=()
    "$tool" catalogo "$file" >/dev/null
    xmllint --noout "$file"
    for _ in $(seq 1 "$rounds"); do
        ours+=("$(nanoseconds "$tool" catalogo "$file")")
        reference+=("$(nanoseconds xmllint --noout "$file")")
    done
    echo "$(printf '%s\n' "${ours[@]}" | median) $(printf '%s\n' "${reference[@]}" | median)"
}

make_catalogue 10000 "$work/VERSAO.XML"
printf '<?xml version="1.0"?><DATAPACKET Version="2.0"><ROWDATA></ROWDATA></DATAPACKET>' \
    >"$work/vazio.xml"
read -r ours reference <<<"$(paired "$work/VERSAO.XML")"
read -r emptyOurs emptyReference <<<"$(paired "$work/vazio.xml")"
awk -v a="$ours" -v b="$reference" -v c="$emptyOurs" -v d="$emptyReference" \
    -v size="$(stat -c %s "$work/VERSAO.XML")" 'BEGIN {
    printf "10,000 records (%.1f MB), medians of paired runs:\n", size / 1e6
    printf "  atualizador catalogo: %6.1f ms   start-up alone %5.1f ms\n", a / 1e6, c / 1e6
    printf "  xmllint --noout:      %6.1f ms   start-up alone %5.1f ms\n", b / 1e6, d / 1e6
    printf "  ratio: %.2f (goal: at most 1.5)\n", a / b
}'

make_catalogue 220000 "$work/grande.xml"
size=$(stat -c %s "$work/grande.xml")
peak=$( { /usr/bin/time -f %M "$tool" catalogo "$work/grande.xml" >/dev/null; } 2>&1)
awk -v size="$size" -v peak="$peak" 'BEGIN {
    printf "peak memory reading a %.0f MB catalogue: %.0f MB, %.2f times the file (goal: at most 3)\n",
        size / 1e6, peak / 1024, peak * 1024 / size
}'

mkdir "$work/exe"
cp "$root/tests/fixtures/probe/modulo32.exe" "$work/exe/modulo000001.exe"
cp "$root/tests/fixtures/probe/modulo64.dll" "$work/exe/MODULO000002.EXE"
touch "$work/exe/modulo000003.chm"
echo "compara against a folder of 3 modules:"
for rows in 12000 48000 193000; do
    make_catalogue "$rows" "$work/linhas.xml"
    elapsed=$(nanoseconds "$tool" compara "$work/linhas.xml" "$work/exe")
    awk -v rows="$rows" -v t="$elapsed" 'BEGIN {
        printf "  %7d rows: %6.2f s, %5.1f us a row\n", rows, t / 1e9, t / rows / 1e3
    }'
done
