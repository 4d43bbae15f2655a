#!/usr/bin/env bash
# End-to-end cases of `palvex status`, `watch`, `fleet status` and `discover`:
# status_cases.sh PALVEX CASE. Each case starts its own simulated printers on loopback
# addresses and stops them at the end; all traffic stays on loopback.
set -uo pipefail

palvex=$1
case_name=$2
source "$(dirname "${BASH_SOURCE[0]}")/../support/cases_common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/tool_cases.sh"
tool=("$palvex")

extra_pids=()
stop_extra() {
  local pid
  for pid in "${extra_pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  cleanup
}
trap stop_extra EXIT

# sim_at HOST:PORT NAME [SIM OPTIONS...]: a simulated printer listening there, its output
# in $work/NAME.out; waits until it listens.
sim_at() {
  local listen=$1 name=$2
  shift 2
  "$palvex" sim --listen "$listen" "$@" >"$work/$name.out" 2>"$work/$name.err" &
  extra_pids+=($!)
  for _ in $(seq 1 200); do
    grep -q listening "$work/$name.out" 2>/dev/null && return 0
    sleep 0.02
  done
  fail "simulated printer $name never listened on $listen"
}

# address_of NAME: HOST:PORT where printer NAME listens.
address_of() { sed -n 's/.*listening on //p' "$work/$1.out" | head -1; }


case "$case_name" in
  status-paper)
    # Each paper state and its exit code, in words and as JSON.
    for row in "ok 0 ready" "near-end 6 paper near end" "out 7 paper out"; do
      read -r paper code words <<<"$row"
      sim_at 127.0.0.1:0 "p-$paper" --paper "$paper"
      run 20 "$code" --port "tcp://$(address_of "p-$paper")" status
      [ "$(cat "$work/out")" = "$words" ] || fail "paper $paper: status said $(cat "$work/out")"
      [ ! -s "$work/err" ] || fail "paper $paper: stderr not empty"
      run 20 "$code" --port "tcp://$(address_of "p-$paper")" status --json
      expect_out '"reachable":true'
    done
    expect_out '"state":"paper-out","reachable":true,"statusByte":15,'
    ;;
  status-unknown)
    # A printer that never answers the status request: unknown within the time-out.
    sim_at 127.0.0.1:0 silent --silent status
    start=$(date +%s%N)
    run 20 1 --port "tcp://$(address_of silent)" status --timeout 300
    took=$(( ($(date +%s%N) - start) / 1000000 ))
    [ "$(cat "$work/out")" = unknown ] || fail "a silent printer's status: $(cat "$work/out")"
    expect_err 'PALVEX_ERROR_TIMEOUT'
    expect_err 'no answer within 300 ms'
    [ "$took" -lt 3000 ] || fail "unknown took $took ms"
    # Nobody listening: unknown, the port did not open.
    run 20 3 --port 'tcp://127.0.0.1:1?connect=300' status --json
    expect_out '"state":"unknown","reachable":false,"result":-60,'
    ;;
  watch-changes)
    sim_at 127.0.0.1:0 changing --paper near-end --paper-change 2:out --paper-change 2:ok
    case_watch_changes "tcp://$(address_of changing)"
    ;;
  discover)
    # Printers on 127.0.0.2 to 127.0.0.11, each on a free port of its own, each with its own
    # serial number; the page's server on 127.0.0.12 (a listener that is not a printer);
    # a printer silent to the status request on 127.0.0.13. Every host on every port.
    ports=()
    for i in $(seq 2 11); do
      printf '{"Printer":{"Model":"SIM-80","SerialNumber":"SN%02d"}}' "$i" >"$work/doc$i.json"
      sim_at "127.0.0.$i:0" "p$i" --doc "$work/doc$i.json"
      ports+=("$(address_of "p$i" | cut -d: -f2)")
    done
    "$palvex" serve --listen 127.0.0.12:0 --no-token >"$work/serve.out" 2>&1 &
    extra_pids+=($!)
    for _ in $(seq 1 200); do grep -q 'open http' "$work/serve.out" && break; sleep 0.02; done
    ports+=("$(grep -o '127\.0\.0\.12:[0-9]*' "$work/serve.out" | head -1 | cut -d: -f2)")
    sim_at 127.0.0.13:0 silent --silent status
    ports+=("$(address_of silent | cut -d: -f2)")
    list=$(IFS=,; echo "${ports[*]}")
    # Ports are picked on each address apart, so two may share a number: the scan takes it
    # once.
    distinct=$(printf '%s\n' "${ports[@]}" | sort -u | wc -l)
    total=$((14 * distinct))

    # 14 hosts on up to 12 ports: more addresses than --max-hosts 100 allows.
    run 20 2 discover --scan 127.0.0.2-127.0.0.15 --tcp-port "$list" --max-hosts 100
    expect_err "the scan names $total addresses (14 hosts on $distinct ports), more than 100"

    run 60 0 discover --scan 127.0.0.2-15 --tcp-port "$list" --identify --timeout 300 \
      --connect-timeout 300 -o "$work/inventory"
    expect_err "^$total addresses looked at: 10 printers, 2 open but not printers"
    [ "$(grep -c '^tcp://' "$work/inventory")" -eq 10 ] || fail "not 10 printer lines"
    for i in $(seq 2 11); do
      n=$(printf '%02d' "$i")
      grep -q "^tcp://$(address_of "p$i")   SN$n   serial=SN$n   # model=SIM-80 ready$" \
        "$work/inventory" || fail "printer p$i not listed as itself"
    done
    grep -q "^# tcp://127.0.0.12:.*open, not a printer" "$work/inventory" ||
      fail "server not listed"
    grep -q "^# tcp://$(address_of silent) .*open, not a printer: .*no answer within 300 ms" \
      "$work/inventory" || fail "silent printer not listed as open, not a printer"

    # The inventory as it is, for fleet.
    run 60 0 fleet --inventory "$work/inventory" --no-progress status
    [ "$(grep -c '"status":"ok"' "$work/out")" -eq 10 ] || fail "fleet did not read all ten"
    # Each line carries the identity that fleet checks before it touches the printer.
    run 60 0 fleet --inventory "$work/inventory" --no-progress info
    [ "$(grep -c '"status":"ok",.*"serial":"SN[0-9]*","identity":"SN' "$work/out")" -eq 10 ] ||
      fail "fleet did not check the ten identities"

    # JSON lines: one per open port.
    run 60 0 discover --scan 127.0.0.2-15 --tcp-port "$list" --json --timeout 300
    [ "$(grep -c . "$work/out")" -eq 12 ] || fail "not 12 JSON lines"
    grep -q '"printer":false,"why":".*no answer within 300 ms' "$work/out" || fail "json silent"
    ;;
  discover-moved)
    # A printer of the inventory found at another address by its identity; one gone; one
    # new; one outside the scan left alone.
    for i in 2 3 4; do
      printf '{"Printer":{"Model":"SIM-80","SerialNumber":"SN%d"}}' "$i" >"$work/doc$i.json"
      sim_at "127.0.0.$i:0" "p$i" --doc "$work/doc$i.json"
    done
    ports=$(for i in 2 3 4; do address_of "p$i" | cut -d: -f2; done | paste -sd,)
    run 60 0 discover --scan 127.0.0.2-4 --tcp-port "$ports" --identify -o "$work/before"
    # Printer SN3 moves to 127.0.0.6, SN4 is switched off, SN5 comes new on 127.0.0.5.
    kill "${extra_pids[1]}" "${extra_pids[2]}"
    wait "${extra_pids[1]}" "${extra_pids[2]}" 2>/dev/null
    printf '{"Printer":{"Model":"SIM-80","SerialNumber":"SN5"}}' >"$work/doc5.json"
    sim_at "127.0.0.6:$(address_of p3 | cut -d: -f2)" moved --doc "$work/doc3.json"
    sim_at "127.0.0.5:$(address_of p4 | cut -d: -f2)" new --doc "$work/doc5.json"
    echo "tcp://127.0.0.99:9100   far   # identity=SN9" >>"$work/before"
    run 60 0 discover --scan 127.0.0.2-6 --tcp-port "$ports" --identify --against "$work/before" \
      -o "$work/after"
    [ "$(grep -c . "$work/out")" -eq 3 ] || fail "not three changes"
    was="(was at tcp://$(address_of p3))"
    expect_out "^moved    tcp://$(address_of moved)  SN3  identity=SN3  $was$"
    expect_out "^new      tcp://$(address_of new)  identity=SN5$"
    expect_out "^missing  tcp://$(address_of p4)  SN4  identity=SN4$"
    grep -q far "$work/out" && fail "a printer outside the scan reported"
    grep -q "^tcp://$(address_of moved)   SN3 " "$work/after" || fail "new inventory"
    run 60 0 discover --scan 127.0.0.2-6 --tcp-port "$ports" --identify --against "$work/before" \
      --json
    uri='tcp:\\/\\/127.0.0'
    expect_out "^{\"change\":\"moved\",\"uri\":\"$uri.6:[0-9]*\",\"from\":\"$uri.3:[0-9]*\","
    expect_out '"name":"SN3","identity":"SN3"}$'
    ;;
  fleet-status)
    # One round over an inventory: each paper state, a printer silent to the status
    # request, and an address where nobody listens.
    sim_at 127.0.0.1:0 ok
    sim_at 127.0.0.1:0 near --paper near-end
    sim_at 127.0.0.1:0 out --paper out
    sim_at 127.0.0.1:0 silent --silent status
    {
      for name in ok near out silent; do echo "tcp://$(address_of $name)   $name"; done
      echo "tcp://127.0.0.1:1?connect=300   nobody"
    } >"$work/inventory"
    run 60 1 fleet --inventory "$work/inventory" --no-progress status --timeout 300
    expect_out '"name":"ok",.*"status":"ok",.*"values":{"state":"ready","statusByte":0}'
    expect_out '"name":"near",.*"values":{"state":"paper-near-end","statusByte":3}'
    expect_out '"name":"out",.*"values":{"state":"paper-out","statusByte":15}'
    expect_out '"name":"silent",.*"status":"failed","result":-64,.*"step":"GS r 1"'
    expect_out '"name":"nobody",.*"status":"failed","result":-60,.*"step":"opening the port"'
    expect_err '^5 printers: 3 succeeded, 2 failed'
    ;;
esac
