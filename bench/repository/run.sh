#!/usr/bin/env bash
# Storing speed of the update repository: "atualizador repositorio guardar"
# over 100 installed programs of 1 MB (each with its version resource),
# against a bare insert loop of the same rows and blobs through the same
# Firebird client and engine settings (bare_insert.cpp). Both write into a
# fresh local repository, embedded, with its forced writes off while they
# store and on again at the end, when the file is synced to the disk. Prints
# the throughput of both and their ratio (goal: 0.8 or more).
#   bench/repository/run.sh [BUILD_DIR]   (default: build; configured with the tests)
#   ROUNDS=3 bench/repository/run.sh
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/../lib.sh"
use_build "${1:-}" atualizador bench_bare_insert
tool=$build/src/cli/atualizador
bare_insert=$build/bench/repository/bench_bare_insert
fixtures=$root/tests/fixtures/probe
count=100
rounds=${ROUNDS:-3}

# Programs of 1 MB: a version resource in front, random data after it.
mkdir -p "$work/exe"
head -c 1048576 /dev/urandom >"$work/extra"
{
    printf '<?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0"><ROWDATA>'
    for i in $(seq 1 "$count"); do
        cat "$fixtures/modulo32.exe" "$work/extra" | head -c 1048576 >"$work/exe/modulo$i.exe"
        printf '<ROW ARQUIVO="modulo%d.exe" DESCRICAO="Módulo %d" VERSAO="8123"/>' "$i" "$i"
    done
    printf '</ROWDATA></DATAPACKET>'
} >"$work/VERSAO.XML"
printf '<?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0"><ROWDATA></ROWDATA></DATAPACKET>' \
    >"$work/VAZIO.XML"
bytes=$((count * 1048576))

# A program folder whose VELT.INI puts an empty repository under $1.
installation() {
    mkdir -p "$1/programa" "$1/dados/VELT_8/TABDEF"
    printf '[VELT]\r\nSO_Servidor=LINUX\r\nCaminho_Base_Dados=%s/dados/VELT_8/\r\n' "$1" \
        >"$1/programa/VELT.INI"
    "$tool" repositorio guardar "$work/exe" "$work/VAZIO.XML" --pasta-programa "$1/programa" >/dev/null
}

ours=()
bare=()
for round in $(seq 1 "$rounds"); do
    installation "$work/ours$round"
    ours+=("$(nanoseconds "$tool" repositorio guardar "$work/exe" "$work/VERSAO.XML" \
        --pasta-programa "$work/ours$round/programa")")
    stored=$("$tool" repositorio listar --pasta-programa "$work/ours$round/programa" | wc -l)
    installation "$work/bare$round"
    bare+=("$(nanoseconds "$bare_insert" "$work/bare$round/dados/VELT_8/TABDEF/TABEXE.FDB" \
        "$work"/exe/*.exe)")
    rm -rf "$work/ours$round" "$work/bare$round"
done
echo "Files stored by atualizador: $stored of $count."
awk -v a="$(printf '%s\n' "${bare[@]}" | best)" -v b="$(printf '%s\n' "${ours[@]}" | best)" \
    -v n="$bytes" 'BEGIN {
    printf "bare insert loop:              %6.1f MiB/s\n", n / 1048576 / (a / 1e9)
    printf "atualizador repositorio guardar: %6.1f MiB/s (ratio %.2f)\n", n / 1048576 / (b / 1e9), a / b
}'
