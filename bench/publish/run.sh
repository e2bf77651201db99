#!/usr/bin/env bash
# Publishing speed of "atualizador publicar" against what it replaces by hand:
# "7z a" making one 7z archive per module, then sha256sum over the archives,
# on 50 modules of 5 MB (each a program with its version resource, half of
# it incompressible, half text). Goal: at most 1.2 times the reference.
#   bench/publish/run.sh [BUILD]   (default: build)
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/../lib.sh"
use_build "${1:-}" atualizador
tool=$build/src/cli/atualizador
rounds=${ROUNDS:-3}
modules=50

echo "Preparing $modules modules of 5 MB in $work ..."
mkdir -p "$work/origem" "$work/servidor" "$work/referencia"
for i in $(seq 1 "$modules"); do
    {
        cat "$root/tests/fixtures/probe/modulo32.exe"
        head -c 2621440 /dev/urandom
        head -c 1940520 /dev/urandom | base64 -w 76
    } >"$work/origem/modulo$i.exe"
done
du -sh "$work/origem"
"$tool" chave-nova --sem-senha "$work/velt.key" "$work/velt.pub" >/dev/null

reference() {
    rm -rf "$work/referencia" && mkdir "$work/referencia"
    for module in "$work"/origem/*.exe; do
        name=$(basename "$module" .exe)
        (cd "$work/origem" && 7z a -t7z -bd -y "$work/referencia/$name.zip" "$name.exe" >/dev/null)
    done
    sha256sum "$work"/referencia/*.zip >/dev/null
}
republish() {
    "$tool" publicar "$work/origem" "$work/servidor/velt8zip" --chave "$work/velt.key"
}
publish() {
    # Every round a first publication: nothing to keep from a previous one.
    rm -rf "$work/servidor/velt8zip"
    republish
}

references=() ours=() ratios=()
for round in $(seq 1 "$rounds"); do
    a=$(nanoseconds reference)
    b=$(nanoseconds publish)
    references+=("$a") ours+=("$b")
    ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", b / a }')")
done
minisign -Vm "$work/servidor/velt8zip/versao.manifesto" -p "$work/velt.pub" -q &&
    echo "The manifest verifies with minisign."
again=$(nanoseconds republish)
touch "$work/origem/modulo1.exe"
one=$(nanoseconds republish)
t7z=$(printf '%s\n' "${references[@]}" | median)
tours=$(printf '%s\n' "${ours[@]}" | median)
ratio=$(printf '%s\n' "${ratios[@]}" | median)
awk -v a="$t7z" -v b="$tours" -v r="$ratio" -v n="$rounds" -v all="${ratios[*]}" \
    -v again="$again" -v one="$one" 'BEGIN {
    printf "medians of %d paired rounds:\n", n
    printf "7z a (one archive per module) + sha256sum: %6.2f s\n", a / 1e9
    printf "atualizador publicar:                      %6.2f s\n", b / 1e9
    printf "republishing, nothing changed:             %6.2f s\n", again / 1e9
    printf "republishing, one module touched:          %6.2f s\n", one / 1e9
    printf "rounds: %s\n", all
    printf "ratio: %.2f (goal: at most 1.2)\n", r
}'
