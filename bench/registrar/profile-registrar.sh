#!/usr/bin/env bash
# Where the registrar spends its time under a steady REGISTER load, loopback only:
# starts the bench server, drives SIPp at RATE registrations/s for SECONDS, and
# prints the top entries of a perf profile of the server and its system calls
# (strace -c). Needs perf and strace (and the rights to attach to a child).
#
#     bench/registrar/profile-registrar.sh [SERVER] [RATE] [SECONDS] [STATIONS]
set -eu
root="$(cd "$(dirname "$0")/../.." && pwd)"
server="${1:-$root/build/tests/registration/registrar_bench_server}"
rate="${2:-1000}"
seconds="${3:-5}"
stations="${4:-1000}"
work="$(mktemp -d /tmp/zelmora-profile-XXXXXX)"
trap 'rm -rf "$work"' EXIT

{
  echo SEQUENTIAL
  for ((account = 1000; account < 1000 + stations; account++)); do
    echo "$account;[authentication username=$account password=secret$account]"
  done
} > "$work/users.csv"

mkfifo "$work/input"
"$server" "$stations" < "$work/input" > "$work/server.out" 2>/dev/null &
server_pid=$!
exec 3> "$work/input" # the server runs until this closes
for _ in $(seq 600); do grep -q PORT "$work/server.out" && break; sleep 0.1; done
port="$(awk '/PORT/ {print $2}' "$work/server.out")"

sipp "127.0.0.1:$port" -sf "$root/tests/fixtures/sipp/register.xml" -inf "$work/users.csv" \
  -key expires 600 -i 127.0.0.1 -p 0 -r "$rate" -m $((rate * (2 * seconds + 2))) \
  -timeout "$((2 * seconds + 4))s" -nostdin > "$work/sipp.log" 2>&1 &
sipp_pid=$!
sleep 1
perf record -q -F 999 -g -p "$server_pid" -o "$work/perf.data" -- sleep "$seconds" 2>/dev/null
strace -c -f -p "$server_pid" -o "$work/strace.txt" 2>/dev/null &
strace_pid=$!
sleep "$seconds"
kill -INT "$strace_pid"; wait "$strace_pid" || true
wait "$sipp_pid" || true
exec 3>&-
wait "$server_pid" || true

echo "== perf: top functions of the server (self time), $rate registrations/s"
perf report -i "$work/perf.data" --no-children --sort symbol --stdio -g none 2>/dev/null | grep -E '^ +[0-9]' |
  cut -c1-90 | head -15
echo "== perf: top functions with their callees"
perf report -i "$work/perf.data" --children --sort symbol --stdio -g none 2>/dev/null | grep -E '^ +[0-9]' |
  cut -c1-90 | head -25
echo "== SIPp: registrations"
grep -E "Successful call|Failed call" "$work/sipp.log" | tail -2
echo "== strace -c: system calls of the server"
head -15 "$work/strace.txt"
