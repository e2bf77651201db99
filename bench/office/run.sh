#!/usr/bin/env bash
# An office on a slow link: two benchmarks of the unattended run
# "atualizador verificar --automatico" (check, then download, install and
# store in the repository), the download server being the demonstration
# server behind bench/office/throttle.py, which holds all connections
# together to one rate (TAXA bytes per second, 4 MB/s by default) and counts
# the body bytes it serves.
#
# 1. One download per office. Five workstations (five program folders, each
#    its own executables and table-definitions folder) whose repository
#    lives on one Firebird server of the benchmark's own, started as the tests start theirs: run as the firebird
#    user on 127.0.0.1 with its own configuration, security database and
#    SYSDBA password. 20 modules of 5 MB (incompressible), out of date on
#    every workstation. Workstation 1 updates alone (time T1, bytes B1),
#    then 2 to 5 at once, as at a shared scheduled slot (wall time T2345);
#    B_all is what the five were served together:
#      B_all / B1     goal: at most 1.1
#      T2345 / T1     goal: at most 0.3
# 2. A cut transfer resumes. One module of 50 MB; the run is killed with
#    kill -9 (its process group and the accelerator's) once the link has
#    served 90 % of the module's archive, then run again:
#      bytes of the second run / size of the archive     goal: at most 0.15
#    once by the accelerator and once by plain HTTP (ACELERADOR=0), each on
#    a fresh installation with an embedded repository.
#
# The default route is the accelerator's: "Baixar Usando Acelerador" is on
# (ACELERADOR=1, the key's default) and download_pluguin is published, so
# the catalogue and the modules come through it, over HTTP, through the
# link. Each program folder already holds the accelerator in its published
# version, as after an earlier run, so that fetching it is not counted. FTP
# is off (no proxi.txt, the default); the FTP servers are not held.
#
# TABDEF=compartilhada gives the five workstations one table-definitions
# folder, as an office whose VELT.INI names the server's share in
# Diretorio_Servidor has: their checks take turns on it.
#
# Every run must end with status 0 and every module in its published
# version; otherwise the benchmark stops with the run's last lines. All of
# it lives in the work folder and goes with it; the servers and the runs are
# stopped on any exit, Ctrl+C included.
#
# Needs root (the Firebird server runs as the firebird user) and the
# packages of scripts/install-deps --testes (firebird3.0-server,
# firebird3.0-utils, firebird-dev, curl, p7zip-full, python3-pyftpdlib).
#   bench/office/run.sh [BUILD_DIR]            (default: build)
#   TAXA=4000000 ROTA=http bench/office/run.sh (ROTA: route of benchmark 1,
#                                               acelerador (default) or http)
#   TABDEF=compartilhada bench/office/run.sh   (one table-definitions folder)
#   REGISTROS=DIR bench/office/run.sh          (keeps the runs' output and the
#                                               link's request logs in DIR)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
rate=${TAXA:-4000000}
[[ -z ${REGISTROS:-} ]] || REGISTROS=$(realpath -m "$REGISTROS")
route=${ROTA:-acelerador}
tabdef=${TABDEF:-propria}
count=20
size=5000000
big=50000000
cut_percent=90

if [[ $route != acelerador && $route != http ]]; then
    echo "ROTA deve ser acelerador ou http (recebido: $route)" >&2
    exit 2
fi
if [[ $tabdef != propria && $tabdef != compartilhada ]]; then
    echo "TABDEF deve ser propria ou compartilhada (recebido: $tabdef)" >&2
    exit 2
fi
if ((EUID != 0)); then
    echo "bench/office precisa ser rodado como root: o repositório das estações fica num" \
        "servidor Firebird próprio do benchmark, que roda como o usuário firebird." >&2
    exit 1
fi
missing=()
[[ -x /usr/sbin/firebird ]] || missing+=(firebird3.0-server)
getent passwd firebird >/dev/null || missing+=("firebird3.0-server (usuário firebird)")
command -v gsec >/dev/null || missing+=(firebird3.0-utils)
command -v fb_config >/dev/null || missing+=(firebird-dev)
[[ -x /usr/bin/setpriv ]] || missing+=(util-linux)
command -v curl >/dev/null || missing+=(curl)
command -v 7z >/dev/null || missing+=(p7zip-full)
/usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null || missing+=(python3-pyftpdlib)
if ((${#missing[@]})); then
    echo "Faltam pacotes para bench/office: ${missing[*]}." >&2
    echo "Instale-os com scripts/install-deps --testes (como root)." >&2
    exit 1
fi

build_folder=${1:-$here/../../build}
if [[ ! -f $build_folder/CMakeCache.txt ]]; then
    echo "A pasta de compilação $build_folder não está configurada. Configure-a antes, por exemplo:" >&2
    echo "  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release" >&2
    exit 1
fi

# shellcheck source=bench/lib.sh
source "$here/../lib.sh"
use_build "${1:-}" atualizador download_pluguin
tool=$build/src/cli/atualizador
accelerator=$build/src/accelerator/download_pluguin

# --- Stopping everything on any exit -----------------------------------------

runs=()        # runs of atualizador still going, each the leader of its group
link_pid=""    # bench/office/throttle.py
firebird_pid=""

# The runs of atualizador and what they started, the accelerator included,
# which runs in a process group of its own: the run is stopped first so
# that it starts nothing more, then every group of the tree is killed. The
# line stamper of the run's output, a child of the run forked before it
# left the benchmark's group, stays: it ends with the output.
own_group=$(ps -o pgid= -p $$ | tr -d ' ')
descendants() {
    local child
    for child in $(pgrep -P "$1" || true); do
        echo "$child"
        descendants "$child"
    done
}
kill_tree() {
    local pid=$1 member group
    kill -STOP -- "-$pid" 2>/dev/null || true
    local members=("$pid")
    mapfile -t -O 1 members < <(descendants "$pid")
    for member in "${members[@]}"; do
        group=$(ps -o pgid= -p "$member" 2>/dev/null | tr -d ' ' || true)
        [[ -n $group && $group != "$own_group" ]] || continue
        kill -KILL -- "-$group" 2>/dev/null || true
        kill -KILL "$member" 2>/dev/null || true
    done
}
forget_run() {
    local kept=() pid
    for pid in "${runs[@]}"; do
        [[ $pid == "$1" ]] || kept+=("$pid")
    done
    runs=("${kept[@]}")
}
stop_link() {
    if [[ -n $link_pid ]]; then
        kill "$link_pid" 2>/dev/null || true
        wait "$link_pid" 2>/dev/null || true
        link_pid=""
    fi
}
# The server leaves its loop only now and then after a request to stop.
stop_firebird() {
    [[ -n $firebird_pid ]] || return 0
    kill "$firebird_pid" 2>/dev/null || true
    for _ in $(seq 20); do
        kill -0 "$firebird_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$firebird_pid" 2>/dev/null || true
    wait "$firebird_pid" 2>/dev/null || true
    firebird_pid=""
}
stop_everything() {
    local pid
    for pid in "${runs[@]}"; do
        kill_tree "$pid"
        wait "$pid" 2>/dev/null || true
    done
    # The link reads what the demonstration server still had for the killed
    # runs, so that the server sees its answers taken rather than reset.
    ((${#runs[@]} == 0)) || sleep 0.5
    runs=()
    stop_link
    stop_firebird
}
# REGISTROS=DIR keeps the runs' output and the link's logs there.
keep_logs() {
    [[ -n ${REGISTROS:-} ]] || return 0
    mkdir -p "$REGISTROS"
    (cd "$work" && find . -maxdepth 2 -name '*.txt' ! -path './casa/*' \
        -exec cp --parents {} "$REGISTROS" \;) || true
}
# Writing to an output whose reader is gone (Ctrl+C on "run.sh | tee")
# must not end the clean-up half way.
trap 'trap "" PIPE; stop_everything; keep_logs; cleanup' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The firebird user reaches its folder under the work folder.
chmod 711 "$work"

free_port() {
    /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
ini() { /usr/bin/python3 "$here/ini.py" "$@"; }
seconds() { awk -v n="$1" 'BEGIN { printf "%.1f", n / 1e9 }'; }
megabytes() { awk -v n="$1" 'BEGIN { printf "%.1f", n / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# --- The Firebird server -------------------------------------------------------

fb=$work/firebird
password="Bench-$RANDOM"
as_firebird() {
    env FIREBIRD="$fb/conf" FIREBIRD_LOCK="$fb/trava" \
        setpriv --reuid=firebird --regid=firebird --init-groups "$@"
}
# Configuration, security database and SYSDBA's password of its own, as
# tests/core/repository/FirebirdTestServer.cpp makes them; the repository's
# folder (ROOT/TABDEF of the workstations' Caminho_Base_Dados) is the
# server's to write.
start_firebird() {
    mkdir -p "$fb/conf/intl" "$fb/trava" "$fb/dados/VELT_8/TABDEF"
    # The engine refuses a character-set module reached through a link.
    cp "$(fb_config --intldir)/libfbintl.so" "$fb/conf/intl/"
    cp "$(fb_config --securedbdir)/security3.fdb" "$fb/security3.fdb"
    fb_port=$(free_port)
    printf 'RemoteServicePort = %s\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = %s\n' \
        "$fb_port" "$fb/security3.fdb" >"$fb/conf/firebird.conf"
    chown -R firebird:firebird "$fb"
    chmod 755 "$fb"
    if ! as_firebird gsec -user SYSDBA -modify SYSDBA -pw "$password" >"$fb/gsec.txt" 2>&1; then
        echo "gsec não trocou a senha do SYSDBA do servidor do benchmark:" >&2
        cat "$fb/gsec.txt" >&2
        return 1
    fi
    # The server goes with the benchmark, even when the benchmark is killed:
    # started by a simple command, so that the benchmark is its parent and
    # $! its process.
    env FIREBIRD="$fb/conf" FIREBIRD_LOCK="$fb/trava" \
        setpriv --reuid=firebird --regid=firebird --init-groups --pdeathsig=KILL \
        /usr/sbin/firebird >"$fb/servidor.txt" 2>&1 &
    firebird_pid=$!
    local deadline=$((SECONDS + 20))
    until (exec 3<>"/dev/tcp/127.0.0.1/$fb_port") 2>/dev/null; do
        if ! kill -0 "$firebird_pid" 2>/dev/null || ((SECONDS > deadline)); then
            echo "o servidor Firebird do benchmark não atendeu na porta $fb_port:" >&2
            cat "$fb/servidor.txt" >&2
            return 1
        fi
        sleep 0.1
    done
}

# --- The slow link -------------------------------------------------------------

# bench/office/throttle.py in front of the demonstration server's HTTP port,
# one line per request in LOG.
start_link() {
    local upstream
    upstream=$(awk '$1 == "http" { split($2, a, ":"); print a[2] }' "$work/servidor.txt")
    : >"$work/enlace.txt"
    /usr/bin/python3 "$here/throttle.py" "$upstream" "$rate" --registro "$1" \
        >"$work/enlace.txt" &
    link_pid=$!
    until grep -q '^porta' "$work/enlace.txt"; do
        kill -0 "$link_pid" # stops here if the link could not start
        sleep 0.1
    done
    link_port=$(awk '$1 == "porta" { print $2 }' "$work/enlace.txt")
}
# What the link has served so far: "total N", then "N PATH".
served() { curl -sSf "http://127.0.0.1:$link_port/_bench/bytes"; }
# Bytes served between two snapshots, for the paths matching a regular
# expression (all of them by default).
between() {
    awk -v re="${3:-.}" '
        FNR == NR { if ($1 != "total") before[$2] = $1; next }
        $1 != "total" && $2 ~ re { sum += $1 - before[$2] }
        END { printf "%d\n", sum }' "$1" "$2"
}
# The link's log lines (METHOD PATH STATUS RANGE BYTES) from line FIRST on
# for the paths matching an expression, as "N pedidos GET, M com Range".
requests() {
    awk -v first="$2" -v re="$3" 'NR >= first && $1 == "GET" && $2 ~ re {
        n++; if ($4 != "-") ranged++ }
        END { printf "%d pedidos GET, %d com Range", n, ranged }' "$1"
}
# The Range headers of those lines, or "inteiro" for a request without one.
ranges() {
    awk -v first="$2" -v re="$3" 'NR >= first && $1 == "GET" && $2 ~ re {
        printf "%s%s", sep, ($4 == "-" ? "inteiro" : $4); sep = ", " }' "$1"
}
# The paths of a module's archive on the link (an expression for between).
archive_path() { echo "/velt8zip/$1[.]zip\$"; }

# --- Installations -------------------------------------------------------------

# The manifest of COUNT modules of SIZE bytes, all out of date, with the
# accelerator published.
office_manifest() {
    write_manifest "$1" "$2" "$3" 1
    /usr/bin/python3 - "$1" <<'PY'
import json, sys
path = sys.argv[1]
with open(path, encoding="utf-8") as file:
    document = json.load(file)
document["modulos"].append({"arquivo": "download_pluguin.exe",
                            "descricao": "Acelerador de Downloads", "acelerador": True})
with open(path, "w", encoding="utf-8") as file:
    json.dump(document, file, ensure_ascii=False, indent=1)
PY
}
start_server() {
    mkdir -p "$work/modelo"
    start_demo_server --manifesto "$1" --pasta "$2" --atualizador "$tool" \
        --acelerador "$accelerator" --configura "$work/modelo" --registro "$work/pedidos.txt"
    start_link "$3"
}
stop_server() {
    stop_link
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=""
}

# A workstation under FOLDER (program folder FOLDER/VELT_8) with the modules
# of MANIFEST out of date, fetching by ROUTE (acelerador or http) through
# the link; "servidor" as a fourth argument puts its repository on the
# benchmark's Firebird server (and, with TABDEF=compartilhada, its table
# definitions in the office's shared folder), else the repository stays in
# the program folder (embedded engine).
workstation() {
    local folder=$1 manifest=$2 way=$3 where=${4:-}
    local program=$folder/VELT_8 options=()
    [[ $way == acelerador ]] && options=(--acelerador)
    "$root/scripts/demo-installation" "$folder" --manifesto "$manifest" "${options[@]}" >/dev/null
    cp "$work/modelo/atualizador.ini" "$program/"
    ini "$program/atualizador.ini" Servidores "PrimarioHTTP=http://127.0.0.1:$link_port/web/" \
        "SecundarioHTTP=http://127.0.0.1:$link_port/"
    [[ $way == acelerador ]] && install -m 0755 "$accelerator" "$program/download_pluguin"
    if [[ $where == servidor ]]; then
        local tables=$program/
        [[ $tabdef == compartilhada ]] && tables=$work/escritorio/VELT_8/
        ini "$program/VELT.INI" VELT "Servidor=127.0.0.1/$fb_port" \
            "Caminho_Base_Dados=$fb/dados/VELT_8/DADOS/" "Diretorio_Servidor=$tables"
        ini "$program/atualizador.ini" Repositorio "SenhaAdministrador=$password"
    fi
}

# --- Runs ----------------------------------------------------------------------

# Starts "verificar --automatico" on PROGRAM in a session of its own, its
# output in LOG, each line after the seconds since the start at which it
# came; sets run_pid.
start_run() {
    setsid "$tool" verificar --automatico --pasta-programa "$1" \
        > >(stamp_lines "$EPOCHREALTIME" >"$2") 2>&1 &
    run_pid=$!
    runs+=("$run_pid")
}
# The exit status of run PID.
finish_run() {
    local status=0
    wait "$1" || status=$?
    forget_run "$1"
    return "$status"
}
failed() {
    echo "$1" >&2
    sleep 0.2 # the log's last lines
    [[ -n ${2:-} ]] && tail -25 "$2" >&2
    exit 1
}
stamp_lines() {
    local line
    while IFS= read -r line; do
        printf '%6.1f %s\n' "$(awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')" "$line"
    done
}
# Where the time of a run went, from its stamped LOG.
phases() {
    awk '/Baixando/ && !seen_fetch { fetch = $1; seen_fetch = 1 }
        /Atualizando Dados/ && !seen_store { store = $1; seen_store = 1 }
        /Fim da Atualiza/ { end = $1 }
        END {
            if (!seen_store) store = end
            printf "verificação %.1f s, transferências e instalação %.1f s, guarda no repositório %.1f s",
                fetch, store - fetch, end - store
        }' "$1"
}
# Every module moduloN.exe (N of WIDTH digits, 1..COUNT) of PROGRAM in its
# published version 8.5.N.1.
check_versions() {
    local program=$1 modules=$2 width=$3 log=$4 i name version
    for i in $(seq 1 "$modules"); do
        name=$(printf "modulo%0${width}d.exe" "$i")
        version=$("$tool" versao "$program/$name" 2>&1) || version="(ausente: $version)"
        [[ $version == "8.5.$i.1" ]] ||
            failed "$program/$name: versão $version, publicada 8.5.$i.1" "$log"
    done
}

# The part files under PROGRAM, as "NAME (N MB)" joined by commas: those of
# a transfer as they are named now, and whatever is kept under .parciais/.
partial_files() {
    find "$1" \( -name '*.part' -o -path '*/.parciais/*' \) -type f -printf '%s %P\n' |
        awk '{ printf "%s%s (%.1f MB)", sep, $2, $1 / 1e6; sep = ", " }'
}

# --- Benchmark 1: one download per office -----------------------------------------

echo "== 1. Uma transferência por escritório =="
echo "Preparando o servidor Firebird, o servidor de download ($count módulos de" \
    "$((size / 1000000)) MB, enlace de $(megabytes "$rate") MB/s) e 5 estações ..."
start_firebird
mkdir -p "$work/escritorio/VELT_8"
office_manifest "$work/escritorio.json" "$count" "$size"
start_server "$work/escritorio.json" "$work/servidor" "$work/enlace1.txt"
for station in 1 2 3 4 5; do
    workstation "$work/estacao$station" "$work/escritorio.json" "$route" servidor
done
width=${#count}

served >"$work/antes.txt"
begin=$(date +%s%N)
start_run "$work/estacao1/VELT_8" "$work/estacao1.txt"
finish_run "$run_pid" || failed "estação 1: a atualização terminou com o código $?" \
    "$work/estacao1.txt"
t1=$(($(date +%s%N) - begin))
served >"$work/depois1.txt"
check_versions "$work/estacao1/VELT_8" "$count" "$width" "$work/estacao1.txt"
stored=$("$tool" repositorio listar --pasta-programa "$work/estacao1/VELT_8" | wc -l)
echo "Estação 1 sozinha: $(seconds "$t1") s; arquivos no repositório: $stored"
echo "  $(phases "$work/estacao1.txt")"

declare -A station_of elapsed
begin=$(date +%s%N)
for station in 2 3 4 5; do
    start_run "$work/estacao$station/VELT_8" "$work/estacao$station.txt"
    station_of[$run_pid]=$station
done
statuses=()
while ((${#runs[@]})); do
    status=0
    wait -n -p finished "${runs[@]}" || status=$?
    station=${station_of[$finished]}
    elapsed[$station]=$(($(date +%s%N) - begin))
    forget_run "$finished"
    statuses[station]=$status
done
t2345=$(($(date +%s%N) - begin))
served >"$work/depois.txt"
for station in 2 3 4 5; do
    ((statuses[station] == 0)) ||
        failed "estação $station: a atualização terminou com o código ${statuses[station]}" \
            "$work/estacao$station.txt"
    check_versions "$work/estacao$station/VELT_8" "$count" "$width" "$work/estacao$station.txt"
done
echo "Estações 2-5 juntas: $(seconds "$t2345") s"
for station in 2 3 4 5; do
    echo "  estação $station: $(seconds "${elapsed[$station]}") s; $(phases "$work/estacao$station.txt")"
done
echo "Todas as 5 estações terminaram com código 0 e os $count módulos na versão publicada."

modules_re='modulo[0-9]+[.]zip$'
b1=$(between "$work/antes.txt" "$work/depois1.txt")
b_all=$(between "$work/antes.txt" "$work/depois.txt")
b1_modules=$(between "$work/antes.txt" "$work/depois1.txt" "$modules_re")
b_all_modules=$(between "$work/antes.txt" "$work/depois.txt" "$modules_re")
echo "Bytes servidos: estação 1 $(megabytes "$b1") MB (módulos $(megabytes "$b1_modules") MB);" \
    "as 5 $(megabytes "$b_all") MB (módulos $(megabytes "$b_all_modules") MB)"
r1=$(ratio "$b_all" "$b1")
r2=$(ratio "$t2345" "$t1")
echo "Arquivos dos módulos: $(requests "$work/enlace1.txt" 1 "$modules_re")" \
    "(rota $route; o acelerador pede faixas)"
echo "bytes servidos (5 estações) / bytes da primeira sozinha: $r1   (meta <= 1.1)"
echo "tempo das estações 2-5 juntas / tempo da primeira: $r2   (meta <= 0.3)"
stop_server
stop_firebird

# --- Benchmark 2: a cut transfer resumes -------------------------------------------

echo
echo "== 2. Uma transferência cortada continua =="
echo "Preparando o servidor de download (1 módulo de $((big / 1000000)) MB) ..."
office_manifest "$work/grande.json" 1 "$big"
start_server "$work/grande.json" "$work/servidor2" "$work/enlace2.txt"
archive=$work/servidor2/web/contabilidade/velt8zip/modulo1.zip
archive_size=$(stat -c %s "$archive")
cut_at=$((archive_size * cut_percent / 100))
module_re=$(archive_path modulo1)

declare -A r3
for way in acelerador http; do
    folder=$work/corte-$way
    program=$folder/VELT_8
    workstation "$folder" "$work/grande.json" "$way"
    served >"$work/corte-antes.txt"
    start_run "$program" "$folder/primeira.txt"
    while :; do
        if ! kill -0 "$run_pid" 2>/dev/null; then
            failed "rota $way: a primeira execução terminou antes do corte" "$folder/primeira.txt"
        fi
        served >"$work/corte-agora.txt"
        got=$(between "$work/corte-antes.txt" "$work/corte-agora.txt" "$module_re")
        ((got >= cut_at)) && break
        sleep 0.05
    done
    { # without the shell's "Killed"
        kill_tree "$run_pid"
        finish_run "$run_pid" || true
    } 2>/dev/null
    sleep 0.5 # what the link had in hand when the run died
    served >"$work/corte-meio.txt"
    second_from=$(($(wc -l <"$work/enlace2.txt") + 1))
    first_module=$(between "$work/corte-antes.txt" "$work/corte-meio.txt" "$module_re")
    # What the killed run left of the module: part files as they are named
    # now, or kept under .parciais/.
    partial=$(partial_files "$program")

    start_run "$program" "$folder/segunda.txt"
    finish_run "$run_pid" || failed "rota $way: a segunda execução terminou com o código $?" \
        "$folder/segunda.txt"
    served >"$work/corte-depois.txt"
    check_versions "$program" 1 1 "$folder/segunda.txt"
    left=$(partial_files "$program")
    second=$(between "$work/corte-meio.txt" "$work/corte-depois.txt")
    second_module=$(between "$work/corte-meio.txt" "$work/corte-depois.txt" "$module_re")
    r3[$way]=$(ratio "$second" "$archive_size")
    echo "Rota $way: corte com $(megabytes "$first_module") MB do módulo servidos;" \
        "arquivos parciais deixados: ${partial:-nenhum}"
    echo "  a segunda execução recebeu $(megabytes "$second") MB (módulo" \
        "$(megabytes "$second_module") MB), instalou o módulo na versão publicada e deixou" \
        "como arquivos parciais: ${left:-nenhum}"
    echo "  pedidos do módulo na segunda execução:" \
        "$(ranges "$work/enlace2.txt" "$second_from" "$module_re")"
    echo "bytes da segunda execução / tamanho do arquivo ($way): ${r3[$way]}   (meta <= 0.15)"
done

echo
echo "== Resumo (enlace de $(megabytes "$rate") MB/s; medida 1: rota $route, TABDEF $tabdef) =="
echo "bytes servidos (5 estações) / bytes da primeira sozinha: $r1   (meta <= 1.1)"
echo "tempo das estações 2-5 juntas / tempo da primeira: $r2   (meta <= 0.3)"
echo "bytes da segunda execução / tamanho do arquivo (acelerador): ${r3[acelerador]}   (meta <= 0.15)"
echo "bytes da segunda execução / tamanho do arquivo (http): ${r3[http]}   (meta <= 0.15)"
