#!/usr/bin/env bash
# Download accelerator speed: download_pluguin (four ranges) against a single
# stream (the curl command) on the same URL, in the same run, from a local
# server that holds every connection to 1 MB/s. The server names the file's
# version with an ETag, without which download_pluguin would not split it.
# Prints the median wall time of each and the speed ratio (goal: at least 3.5).
#   bench/accelerator/run.sh [DOWNLOAD_PLUGUIN]
#       (default: build/src/accelerator/download_pluguin)
#   ROUNDS=3 MEGABYTES=20 RATE=1000000 bench/accelerator/run.sh
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/../lib.sh"
program=${1:-$root/build/src/accelerator/download_pluguin}
rounds=${ROUNDS:-3}
megabytes=${MEGABYTES:-20}
rate=${RATE:-1000000}
size=$((megabytes * 1000 * 1000))

# The tests' server, not the demonstration's: it holds each connection to
# the rate and sends the ETag.
/usr/bin/python3 "$root/tests/fixtures/transfer/ranged_http_server.py" >"$work/port" &
server=$!
for _ in $(seq 100); do
    [[ -s $work/port ]] && break
    sleep 0.1
done
port=$(head -1 "$work/port")
url="http://127.0.0.1:$port/faixas?tamanho=$size&taxa=$rate"

accelerated=()
single=()
for round in $(seq 1 "$rounds"); do
    rm -f "$work/acelerado.bin" "$work/curl.bin"
    accelerated+=("$(nanoseconds "$program" "$url" "$work/" acelerado.bin "" "" "" "")")
    single+=("$(nanoseconds curl --silent --show-error --fail --output "$work/curl.bin" "$url")")
    if ! cmp --quiet "$work/acelerado.bin" "$work/curl.bin" ||
        [[ $(stat -c %s "$work/curl.bin") -ne $size ]]; then
        echo "round $round: the two files differ or are not $size bytes" >&2
        exit 1
    fi
done

awk -v a="$(printf '%s\n' "${accelerated[@]}" | median)" \
    -v c="$(printf '%s\n' "${single[@]}" | median)" \
    -v mb="$megabytes" -v rate="$rate" -v rounds="$rounds" 'BEGIN {
    printf "%d MB at %.1f MB/s per connection, median of %d rounds\n", mb, rate / 1e6, rounds
    printf "download_pluguin (4 ranges): %6.2f s  %5.2f MB/s\n", a / 1e9, mb / (a / 1e9)
    printf "curl (one stream):           %6.2f s  %5.2f MB/s\n", c / 1e9, mb / (c / 1e9)
    printf "speed ratio: %.2f (goal: at least 3.5)\n", c / a
}'
