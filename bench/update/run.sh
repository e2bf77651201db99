#!/usr/bin/env bash
# Speed of a whole unattended update: "atualizador verificar --automatico"
# bringing 50 out-of-date programs of 5 MB (incompressible) up to date from the
# demonstration server on 127.0.0.1 (check, one HTTP fetch per module archive,
# unpacking into the executables folder, storing every catalogue file in the
# repository), against the same 50 fetches by one curl each and unpackings by
# "7z x", one after the other, in the same run. Each ratio is the median of the
# rounds' ratios:
#   (a) the whole run against the same run with storing switched off (CONFIG
#       row ATUALIZA_PELO_COMPARTILHAMENTO = S); goal: at most 2;
#   (b) the run with storing switched off against curl + 7z x; goal: at most
#       1.1;
#   (c) the run with the publisher's key set, every file checked against the
#       signed publication's SHA-256, against the same run without the key,
#       both with storing switched off, taking turns at going first; goal: at
#       most 1.05. (Storing is the same with or without the key, and the
#       second of two runs that store 250 MB one after the other waits up to
#       a second longer for the disk, whichever it is.)
# Beside them, storing's throughput (the archives' bytes over the whole run's
# time less the run's with storing off) against cp of the same archives to
# the same disk followed by sync of the copies, since storing ends with the
# repository's file on the disk.
# Needs isql-fb (scripts/install-deps --testes).
#   bench/update/run.sh [BUILD_DIR]   (default: build)
#   ROUNDS=3 bench/update/run.sh
set -euo pipefail
count=50
size=5000000
rounds=${ROUNDS:-3}
command -v isql-fb >/dev/null || {
    echo "isql-fb is missing: run scripts/install-deps --testes" >&2
    exit 1
}
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/../lib.sh"
use_build "${1:-}" atualizador
tool=$build/src/cli/atualizador

# The two archive libraries installed current, the programs out of date.
write_manifest "$work/manifesto.json" "$count" "$size" 1
modules=()
for i in $(seq -w 1 "$count"); do modules+=("modulo$i"); done
printf '<?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0"><ROWDATA></ROWDATA></DATAPACKET>' \
    >"$work/VAZIO.XML"
mkdir -p "$work/vazia"

# A fresh out-of-date installation under $1 (program folder $1/VELT_8/).
installation() {
    "$root/scripts/demo-installation" "$1" --manifesto "$work/manifesto.json" >/dev/null
}
# The same, pointed at the server, with an empty repository; then "off": with
# storing switched off, "signed": trusting the server's publishing key.
updatable_installation() {
    installation "$1"
    cp "$work/modelo/VELT_8/atualizador.ini" "$1/VELT_8/"
    if [[ " ${*:2} " == *" signed "* ]]; then
        printf '[Assinatura]\r\nChavePublica=%s\r\n' "$public_key" >>"$1/VELT_8/atualizador.ini"
    fi
    "$tool" repositorio guardar "$work/vazia" "$work/VAZIO.XML" --pasta-programa "$1/VELT_8" \
        >/dev/null
    if [[ " ${*:2} " == *" off "* ]]; then
        isql-fb -q -bail -user QRNVELT8 "$1/VELT_8/TABDEF/TABEXE.FDB" <<'SQL' >/dev/null
INSERT INTO CONFIG (NOMEPARAM, VALOR) VALUES ('ATUALIZA_PELO_COMPARTILHAMENTO', 'S');
COMMIT;
SQL
    fi
}

echo "Building the download tree of $count modules of $size bytes ..."
installation "$work/modelo"
start_demo_server --manifesto "$work/manifesto.json" --pasta "$work/servidor" \
    --atualizador "$tool" --configura "$work/modelo/VELT_8"
base=$(awk '$1 == "http" { print $3 }' "$work/servidor.txt")contabilidade/velt8zip
public_key=$(awk '$1 == "chave-publica" { print $2 }' "$work/servidor.txt")

fetch_all() {
    for module in "${modules[@]}"; do
        curl -s -S -f -o "$1/$module.zip" "$base/$module.zip"
    done
}
unpack_all() {
    for module in "${modules[@]}"; do
        7z x -y -o"$1" "$1/$module.zip"
    done
}
# The archives of folder $1 copied into folder $2, then on the disk.
copy_all() {
    mkdir "$2"
    for module in "${modules[@]}"; do
        cp "$1/$module.zip" "$2/"
    done
    sync "$2"/*
}
# Every module of the program folder $1 has its published version.
check_versions() {
    local i version
    for i in "${!modules[@]}"; do
        version=$("$tool" versao "$1/${modules[i]}.exe")
        if [[ $version != "8.5.$((i + 1)).1" ]]; then
            echo "$1/${modules[i]}.exe: version $version, published 8.5.$((i + 1)).1" >&2
            return 1
        fi
    done
}

ours=() ours_off=() ours_signed=() fetching=() unpacking=() copying=() ratio_a=() ratio_b=()
ratio_c=() storing=()
for round in $(seq 1 "$rounds"); do
    echo "Round $round of $rounds (load: $(cut -d' ' -f1-3 /proc/loadavg))"
    here=$work/rodada$round
    updatable_installation "$here/completa"
    updatable_installation "$here/sem_guardar" off
    updatable_installation "$here/assinada" off signed
    installation "$here/referencia"
    program=$here/completa/VELT_8
    reference=$here/referencia/VELT_8

    # Each of ours next to its reference, as the disk's flush times drift.
    # Each starts with nothing left to write back; the reference's steps,
    # like the run, follow each other without that pause.
    sync
    # The signed run and the unsigned one take turns at going first.
    if ((round % 2 == 0)); then
        signed=$(nanoseconds --output "$here/assinada.txt" "$tool" verificar --automatico \
            --pasta-programa "$here/assinada/VELT_8")
        sync
    fi
    off=$(nanoseconds --output "$here/sem_guardar.txt" "$tool" verificar --automatico \
        --pasta-programa "$here/sem_guardar/VELT_8")
    if ((round % 2)); then
        sync
        signed=$(nanoseconds --output "$here/assinada.txt" "$tool" verificar --automatico \
            --pasta-programa "$here/assinada/VELT_8")
    fi
    grep -q '^Publicação assinada aceita' "$here/assinada.txt"
    sync
    fetch=$(nanoseconds --output "$here/curl.txt" fetch_all "$reference")
    unpack=$(nanoseconds --output "$here/7z.txt" unpack_all "$reference")
    copy=$(nanoseconds --output "$here/cp.txt" copy_all "$reference" "$here/copias")
    sync
    whole=$(nanoseconds --output "$here/completa.txt" "$tool" verificar --automatico \
        --pasta-programa "$program")

    check_versions "$program"
    check_versions "$here/sem_guardar/VELT_8"
    check_versions "$here/assinada/VELT_8"
    for module in "${modules[@]}"; do
        cmp "$program/$module.exe" "$reference/$module.exe"
    done
    stored=$("$tool" repositorio listar --pasta-programa "$program" | wc -l)
    stored_off=$("$tool" repositorio listar --pasta-programa "$here/sem_guardar/VELT_8" | wc -l)
    stored_off=$((stored_off + $("$tool" repositorio listar --pasta-programa "$here/assinada/VELT_8" | wc -l)))
    if ((stored != count + 2 || stored_off != 0)); then
        echo "files stored: $stored (expected $((count + 2))), with storing off $stored_off" >&2
        exit 1
    fi
    bytes=$(cat "$here"/copias/*.zip | wc -c)

    ours+=("$whole") ours_off+=("$off") ours_signed+=("$signed") fetching+=("$fetch") unpacking+=("$unpack")
    copying+=("$copy") storing+=("$((whole - off))")
    ratio_a+=("$(awk -v a="$whole" -v b="$off" 'BEGIN { print a / b }')")
    ratio_b+=("$(awk -v a="$off" -v b=$((fetch + unpack)) 'BEGIN { print a / b }')")
    ratio_c+=("$(awk -v a="$signed" -v b="$off" 'BEGIN { print a / b }')")
    awk -v w="$whole" -v o="$off" -v s="$signed" -v f="$fetch" -v u="$unpack" -v c="$copy" 'BEGIN {
        printf "  whole run %.2f s, storing off %.2f s (signed %.2f s); curl %.2f s, 7z x %.2f s, cp %.2f s\n",
            w / 1e9, o / 1e9, s / 1e9, f / 1e9, u / 1e9, c / 1e9
    }'
    rm -rf "$here"
done
echo "Every module installed in its published version, the same bytes as 7z x unpacked;"
echo "$((count + 2)) files stored by the whole run, none with storing switched off."

m() { printf '%s\n' "$@" | median; }
awk -v curl="$(m "${fetching[@]}")" -v unpack="$(m "${unpacking[@]}")" \
    -v copy="$(m "${copying[@]}")" -v store="$(m "${storing[@]}")" -v bytes="$bytes" \
    -v whole="$(m "${ours[@]}")" -v off="$(m "${ours_off[@]}")" -v signed="$(m "${ours_signed[@]}")" \
    -v a="$(m "${ratio_a[@]}")" -v b="$(m "${ratio_b[@]}")" -v c="$(m "${ratio_c[@]}")" -v n="$count" -v mb=$((count * size / 1000000)) \
    -v rounds="$rounds" 'BEGIN {
    printf "%d modules, %d MB over HTTP on 127.0.0.1; medians of %d rounds\n", n, mb, rounds
    printf "curl, one per archive:                      %6.2f s\n", curl / 1e9
    printf "7z x, one per archive:                      %6.2f s\n", unpack / 1e9
    printf "atualizador verificar --automatico:         %6.2f s\n", whole / 1e9
    printf "  the same with storing switched off:       %6.2f s\n", off / 1e9
    printf "  the same, storing off, with the key set:  %6.2f s\n", signed / 1e9
    printf "(a) whole run / storing off:                 %5.2f (goal: at most 2)\n", a
    printf "(b) storing off / (curl + 7z x):             %5.2f (goal: at most 1.1)\n", b
    printf "(c) signed / unsigned, storing off:          %5.2f (goal: at most 1.05)\n", c
    printf "cp of the archives, then sync:              %6.2f s, %6.1f MB/s\n", copy / 1e9,
        bytes / 1e6 / (copy / 1e9)
    printf "storing the archives (whole less off):      %6.2f s, %6.1f MB/s (%.2f of cp)\n",
        store / 1e9, (store > 0 ? bytes / 1e6 / (store / 1e9) : 0), (store > 0 ? copy / store : 0)
}'
