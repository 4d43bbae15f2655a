#!/usr/bin/env bash
# End-to-end cases of `palvex fleet`: fleet_cases.sh PALVEX CASE
# Each case starts its own simulated printers on loopback (one `palvex sim` process
# serving many ports), runs the fleet against them and checks the report, the summary
# and the exit code. Every command runs under a time limit; the servers are stopped at
# the end.
set -uo pipefail

palvex=$1
case_name=$2
source "$(dirname "${BASH_SOURCE[0]}")/../support/cases_common.sh"

# count FILE PATTERN: lines of FILE that hold PATTERN. Report lines write "/" in strings
# as "\/" (picojson's escaping), which a pattern matches as \\/.
count() { grep -c -- "$2" "$1"; }
expect_count() {
  local n
  n=$(count "$1" "$2")
  [ "$n" -eq "$3" ] || fail "$1: $n lines with $2, expected $3"
}

# serve PRINTERS [SIM OPTIONS...]: starts that many simulated printers on free loopback
# ports and writes an inventory of them to $work/inventory, printer i named p<i>.
serve() {
  local printers=$1
  shift
  "$palvex" sim --listen 127.0.0.1:0 --printers "$printers" "$@" >"$work/server.out" 2>"$work/server.err" &
  server_pid=$!
  for _ in $(seq 1 200); do
    [ "$(count "$work/server.out" listening)" -eq "$printers" ] && break
    kill -0 "$server_pid" 2>/dev/null || fail "the simulated printers ended before they listened"
    sleep 0.05
  done
  [ "$(count "$work/server.out" listening)" -eq "$printers" ] || fail "not every simulated printer listens"
  {
    echo "# $printers simulated printers"
    echo
    grep -o '127\.0\.0\.1:[0-9]\+' "$work/server.out" | awk '{ print "tcp://" $1 "   p" NR-1 "   # on loopback" }'
  } >"$work/inventory"
}

# Port of printer i of the inventory.
port_of() { sed -n "$(($1 + 3))p" "$work/inventory" | awk '{ print $1 }'; }

# start_fleet ARGS...: the tool in the background, straight (a wrapper such as timeout
# would not pass a second SIGINT on); its pid in $fleet_pid.
start_fleet() {
  "$palvex" "$@" >"$work/out" 2>"$work/err" &
  fleet_pid=$!
}

# end_of_fleet SECONDS: waits that long at most for the tool started last (then kills it
# and fails); its exit code in $code.
end_of_fleet() {
  local i
  for i in $(seq 1 $(($1 * 50))); do
    kill -0 "$fleet_pid" 2>/dev/null || break
    sleep 0.02
  done
  if kill -0 "$fleet_pid" 2>/dev/null; then
    kill -9 "$fleet_pid"
    wait "$fleet_pid" 2>/dev/null
    fail "the tool did not end within $1 s"
  fi
  wait "$fleet_pid"
  code=$?
}

# wait_for FILE PATTERN SECONDS: until FILE holds PATTERN.
wait_for() {
  local i
  for i in $(seq 1 $(($3 * 50))); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.02
  done
  fail "$1 never showed $2"
}

case "$case_name" in
  many)
    # 200 printers; five of them refuse writes and never answer a block store; one line
    # where nobody listens.
    serve 200 --faulty 10,50-52,150 --refuse-writes --silent block-put
    echo 'tcp://127.0.0.1:1?connect=500 nobody' >>"$work/inventory"

    run 60 1 fleet --inventory "$work/inventory" --jobs 64 --report "$work/read.json" get Setting/Density Printer
    expect_count "$work/read.json" '' 201
    expect_count "$work/read.json" '"status":"ok","result":1,"words":"success","ms":[0-9]*,"values":{"Setting\\/Density":"2","Printer":{"Firmware":"1.00","Model":"SIM-80"' 200
    expect_count "$work/read.json" '"name":"nobody","uri":"tcp:\\/\\/127.0.0.1:1?connect=500","status":"failed","result":-60,.*"step":"opening the port","detail":"cannot connect' 1
    expect_err '^201 printers: 200 succeeded, 1 failed, 0 not run'
    expect_err 'failed: nobody (tcp://127.0.0.1:1?connect=500): error -60: .* (PALVEX_ERROR_PORT_UNAVAILABLE), in opening the port'
    expect_err '^error: 1 of 201 printers failed'
    [ "$(awk -F'"name":"' 'NF > 1 { split($2, a, "\""); print a[1] }' "$work/read.json" | sort -u | wc -l)" -eq 201 ] ||
      fail "not one line for each printer"

    run 60 1 fleet --inventory "$work/inventory" --jobs 64 set Setting/Density=4
    cp "$work/out" "$work/set.json"
    expect_count "$work/set.json" '"status":"ok"' 195
    expect_count "$work/set.json" '"status":"failed","result":-5003,"words":"the printer refused the write","step":"SetDeviceInfo"' 5
    for refused in p10 p50 p51 p52 p150; do
      grep -q "\"name\":\"$refused\",.*-5003" "$work/set.json" || fail "$refused not reported as refusing"
    done
    run 20 0 --port "$(port_of 11)" get Setting/Density
    [ "$(cat "$work/out")" = 4 ] || fail "a printer that accepted still has density $(cat "$work/out")"
    run 20 0 --port "$(port_of 10)" get Setting/Density
    [ "$(cat "$work/out")" = 2 ] || fail "a refusing printer changed to $(cat "$work/out")"

    # Again on the six that failed, and only on them.
    run 60 1 fleet --retry "$work/set.json" --report "$work/again.json" set Setting/Density=4
    expect_count "$work/again.json" '' 6
    expect_count "$work/again.json" '"status":"failed"' 6
    expect_err '^6 printers: 0 succeeded, 6 failed'

    # The silent printers cost their short answer wait, in parallel; nobody else waits.
    printf 'logo bytes' >"$work/logo.bin"
    start=$(date +%s)
    run 60 1 --no-mode-switch fleet --inventory "$work/inventory" --jobs 64 --report "$work/put.json" \
      block put Logo Header "$work/logo.bin" --timeout 200
    elapsed=$(( $(date +%s) - start ))
    [ "$elapsed" -le 20 ] || fail "200 block stores took $elapsed s"
    expect_count "$work/put.json" '"status":"ok"' 195
    expect_count "$work/put.json" '"result":-64,"words":"the printer did not answer in time","step":"SetBlockData"' 5
    run 20 0 --port "$(port_of 199)" block list --compact
    grep -q '"Name1":"Logo","Name2":"Header","Size":10' "$work/out" || fail "block not stored: $(cat "$work/out")"

    run 60 1 fleet --inventory "$work/inventory" --jobs 64 --report "$work/delete.json" block delete Logo Header
    expect_count "$work/delete.json" '"status":"ok"' 195
    expect_count "$work/delete.json" '"step":"DeleteBlockData"' 5
    ;;
  interrupt)
    # Slow printers (150 ms to each answer: about 0.6 s for each), three at a time.
    serve 30 --delay 150
    start_fleet fleet --inventory "$work/inventory" --jobs 3 --report "$work/first.json" info
    wait_for "$work/first.json" '"status":"ok"' 10
    kill -INT "$fleet_pid"
    end_of_fleet 20
    [ "$code" -eq 130 ] || fail "interrupted run exited $code, expected 130"
    expect_err '^stopping: the printers at work end their running call and leave their'
    expect_err 'interrupted: [0-9]* printers not run'
    expect_count "$work/first.json" '' 30
    ok=$(count "$work/first.json" '"status":"ok"')
    not_run=$(count "$work/first.json" '"status":"not-run","result":null,"words":"not run: the run was interrupted"')
    # A printer at work ends its running call and is reported as interrupted.
    stopped=$(count "$work/first.json" '"status":"interrupted"')
    [ "$ok" -ge 1 ] && [ "$not_run" -ge 1 ] || fail "$ok ok, $not_run not run"
    [ $((ok + not_run + stopped)) -eq 30 ] ||
      fail "$ok ok, $not_run not run, $stopped interrupted: some printer failed"
    not_run=$((not_run + stopped))

    run 30 2 fleet --inventory /dev/null --retry "$work/first.json" info
    expect_err 'exclude'
    run 30 0 fleet --retry "$work/first.json" --report "$work/second.json" info
    expect_count "$work/second.json" '"status":"ok"' "$not_run"
    expect_count "$work/second.json" '' "$not_run"
    run 10 0 fleet --retry "$work/second.json" info
    expect_err 'nothing to run again'

    # A second Ctrl-C ends at once: the printers at work (each takes over 6 s here) are
    # reported as interrupted.
    kill "$server_pid"; wait "$server_pid" 2>/dev/null
    serve 6 --delay 2000
    start_fleet fleet --inventory "$work/inventory" --jobs 2 --report "$work/third.json" info
    sleep 0.3
    kill -INT "$fleet_pid"
    wait_for "$work/err" 'stopping' 5
    kill -INT "$fleet_pid"
    end_of_fleet 3
    [ "$code" -eq 130 ] || fail "run ended at once exited $code, expected 130"
    expect_err 'ended at once: printers at work were interrupted and may still be in their'
    expect_err '^  leave each with: palvex --port PORT mode out$'
    expect_count "$work/third.json" '' 6
    expect_count "$work/third.json" '"status":"interrupted"' 2
    expect_count "$work/third.json" '"status":"not-run"' 4

    # SIGTERM: exit 143, as a shell reports a program it ends, once and twice.
    start_fleet fleet --inventory "$work/inventory" --jobs 2 --report "$work/fourth.json" info
    sleep 0.3
    kill -TERM "$fleet_pid"
    end_of_fleet 20
    [ "$code" -eq 143 ] || fail "a run stopped by SIGTERM exited $code, expected 143"
    expect_err 'SIGTERM again ends at once'
    expect_err 'interrupted: [0-9]* printers not run'
    start_fleet fleet --inventory "$work/inventory" --jobs 2 --report "$work/fifth.json" info
    sleep 0.3
    kill -TERM "$fleet_pid"
    wait_for "$work/err" 'stopping' 5
    kill -TERM "$fleet_pid"
    end_of_fleet 3
    [ "$code" -eq 143 ] || fail "a run ended at once by SIGTERM exited $code, expected 143"
    expect_err 'ended at once: printers at work were interrupted'
    # Without the mode switch no mode-out is promised.
    start_fleet --no-mode-switch fleet --inventory "$work/inventory" --jobs 2 \
      --report "$work/sixth.json" info
    sleep 0.3
    kill -INT "$fleet_pid"
    end_of_fleet 20
    expect_err '^stopping: the printers at work end their running call, no more start'
    ;;
  inventory)
    printf '# a comment\ntcp://127.0.0.1:9 fine\nhttp://printer\n\ntcp://127.0.0.1:9 again\ntcp://h:0\n' >"$work/bad"
    run 10 2 fleet --inventory "$work/bad" info
    expect_err "bad:3: \"http://printer\" is no port address"
    expect_err "bad:5: tcp://127.0.0.1:9 is already on line 2"
    expect_err "bad:6: "
    expect_err 'has 3 problems; no printer was run'
    [ ! -s "$work/out" ] || fail "a report although nothing ran"
    printf '# nothing\n' >"$work/empty"
    run 10 2 fleet --inventory "$work/empty" info
    expect_err 'no printers listed'
    run 10 4 fleet --inventory "$work/missing" info
    run 10 2 fleet info
    run 10 2 fleet --inventory "$work/bad" --jobs 0 info
    run 10 2 fleet --inventory "$work/bad" set NoEquals
    run 10 2 fleet --inventory "$work/bad"
    run 10 2 --trace "$work/t" fleet --inventory "$work/bad" info
    printf 'not a report\n' >"$work/notreport"
    run 10 2 fleet --retry "$work/notreport" info
    expect_err 'notreport:1: no JSON object'
    run 10 0 fleet --help
    grep -q 'Inventory (--inventory FILE)' "$work/out" || fail "help lacks the inventory format"

    # The built-in simulated printer: each "sim" line a printer of its own.
    printf 'sim first\nsim second   # both in this process\n' >"$work/sims"
    : >"$work/empty.bin"
    run 10 2 fleet --inventory "$work/sims" block put A B "$work/empty.bin"
    run 20 0 fleet --inventory "$work/sims" get FormatName
    expect_count "$work/out" '"status":"ok","result":1,"words":"success","ms":[0-9]*,"values":{"FormatName":"QK-Form"}}' 2
    expect_err '^2 printers: 2 succeeded, 0 failed, 0 not run'
    # A report that cannot be written: exit 4 with the system's reason, before any printer
    # is asked when it does not open.
    run 10 4 fleet --inventory "$work/sims" --report "$work/no/such/r.json" info
    expect_err "^error: cannot write the report $work/no/such/r.json: No such file or directory\$"
    grep -q 'printers:' "$work/err" && fail "printers were run without a report"
    run 20 4 fleet --inventory "$work/sims" --report /dev/full info
    expect_err '^error: cannot write the report /dev/full: No space left on device$'
    timeout 20 "$palvex" fleet --inventory "$work/sims" info >/dev/full 2>"$work/err"
    code=$?
    [ "$code" -eq 4 ] || fail "a report to a full standard output: exit $code, expected 4"
    expect_err '^error: cannot write the report to standard output: No space left on device$'
    run 20 1 fleet --inventory "$work/sims" get No/Such
    expect_count "$work/out" '"result":-9995,.*"step":"GetValue No\\/Such"' 2
    ;;
  left-in-setting-mode)
    # One printer of three refuses every mode-out: its write is applied and its line says
    # ok with leftInSettingMode, exit 5; --retry takes that printer, and only it.
    serve 3 --faulty 1 --refuse mode-out
    run 30 5 fleet --inventory "$work/inventory" --report "$work/set.json" set Setting/Density=4
    expect_count "$work/set.json" '"status":"ok"' 3
    expect_count "$work/set.json" \
      '"name":"p1",.*"status":"ok".*"leftInSettingMode":{"result":-6001' 1
    expect_err 'warning: 1 of 3 printers may still be in their setting mode'
    run 20 0 --no-mode-switch --port "$(port_of 1)" get Setting/Density
    [ "$(cat "$work/out")" = 4 ] || fail "the accepted write was not applied: $(cat "$work/out")"
    run 30 5 fleet --inventory "$work/inventory" --report "$work/get.json" get Setting/Density
    expect_count "$work/get.json" '"status":"ok","result":1,"words":"success",'\
'"leftInSettingMode":{"result":-6001,.*"values":{"Setting\\/Density":"4"}' 1
    expect_count "$work/get.json" '"leftInSettingMode"' 1
    run 30 5 fleet --retry "$work/set.json" --report "$work/again.json" set Setting/Density=4
    expect_count "$work/again.json" '' 1
    expect_count "$work/again.json" '"name":"p1",.*"leftInSettingMode"' 1
    ;;
  progress)
    for i in $(seq 1 16); do echo "sim s$i"; done >"$work/sims"
    # On a terminal: the progress line, redrawn while the printers work.
    timeout 60 script -qefc "'$palvex' fleet --inventory '$work/sims' --jobs 2 --report '$work/r.json' info" \
      /dev/null >"$work/err" 2>&1
    code=$?
    [ "$code" -eq 0 ] || fail "on a terminal: exit $code"
    [ "$(tr '\r' '\n' <"$work/err" | grep -c '\] [0-9]*/16 done, 0 failed, [0-2] running')" -ge 2 ] ||
      fail "no progress line redrawn"
    tr '\r' '\n' <"$work/err" | grep -q '[0-9.]*/s, .* left' || fail "no rate and time left"
    expect_err '16 printers: 16 succeeded'
    expect_count "$work/r.json" '"status":"ok"' 16
    timeout 60 script -qefc "'$palvex' fleet --no-progress --inventory '$work/sims' --report '$work/r.json' info" \
      /dev/null >"$work/err" 2>&1
    grep -q 'running' "$work/err" && fail "--no-progress showed progress"
    # Not on a terminal: the summary only.
    run 60 0 fleet --inventory "$work/sims" --jobs 4 --report "$work/r.json" info
    grep -q 'running' "$work/err" && fail "progress on a file"
    expect_err '16 printers: 16 succeeded'
    ;;
  range)
    # A port range FIRST-LAST: three printers on consecutive ports, at a base that is
    # free (tried a few times).
    for attempt in 1 2 3 4 5; do
      base=$(( 20000 + (RANDOM % 600) * 20 ))  # below the usual ephemeral ports
      "$palvex" sim --listen "127.0.0.1:$base-$((base + 2))" --faulty 1 --refuse-writes \
        >"$work/server.out" 2>"$work/server.err" &
      server_pid=$!
      for _ in $(seq 1 100); do
        [ "$(count "$work/server.out" listening)" -eq 3 ] && break
        kill -0 "$server_pid" 2>/dev/null || break
        sleep 0.05
      done
      [ "$(count "$work/server.out" listening)" -eq 3 ] && break
      kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; server_pid=""
    done
    [ -n "$server_pid" ] || fail "no free range of three ports found"
    for i in 0 1 2; do echo "tcp://127.0.0.1:$((base + i))"; done >"$work/inventory"
    run 30 1 fleet --inventory "$work/inventory" set Setting/Buzzer=On
    expect_count "$work/out" '"status":"ok"' 2
    expect_count "$work/out" '"name":"tcp:\\/\\/127.0.0.1:'"$((base + 1))"'".*-5003' 1
    run 10 2 sim --listen 127.0.0.1:5-4
    run 10 2 sim --listen 127.0.0.1:0 --printers 2 --faulty 2
    expect_err 'beyond the last printer'
    run 10 2 sim --listen 127.0.0.1:0 --faulty 1-x
    run 10 2 sim --listen "127.0.0.1:$base-$((base + 1))" --printers 2
    ;;
  settings)
    # Three printers, the last refusing every write; a profile that changes the density.
    serve 3 --faulty 2 --refuse-writes
    printf '{"Setting":{"Density":"5"},"Setting/Buzzer":"Off"}\n' >"$work/profile.json"
    inventory=$work/inventory
    run 30 1 fleet --inventory "$inventory" --report "$work/diff.json" diff "$work/profile.json"
    expect_count "$work/diff.json" '"status":"ok",.*"drifted":true,"keys":\[{"key":"Setting\\/Density","outcome":"would-change","before":"2","after":"5"}\]}' 3
    expect_err '^3 printers: 0 as wanted, 3 drifted, 0 unreachable, 0 mismatched, 0 not run'
    expect_err '^  drifted: p0 (tcp://127.0.0.1:[0-9]*): Setting/Density: "2" -> "5"$'

    run 30 0 fleet --inventory "$inventory" apply --check "$work/profile.json"
    expect_count "$work/out" '"changed":true,"keys":\[{"key":"Setting\\/Buzzer","outcome":"unchanged",.*"outcome":"would-change"' 3
    expect_err '^3 printers: 3 succeeded (3 would change)'
    run 20 0 --port "$(port_of 0)" get Setting/Density
    [ "$(cat "$work/out")" = 2 ] || fail "a check changed the density to $(cat "$work/out")"

    # The write refused: that printer fails and its line says which keys were not applied.
    run 30 1 fleet --inventory "$inventory" --report "$work/apply.json" apply "$work/profile.json"
    expect_count "$work/apply.json" '"status":"ok",.*"changed":true,.*"Setting\\/Density","outcome":"changed","before":"2","after":"5"' 2
    expect_count "$work/apply.json" '"name":"p2",.*"status":"failed","result":-5003,.*"changed":false,.*"Setting\\/Density","outcome":"failed"' 1
    expect_err '^3 printers: 2 succeeded (2 changed), 1 failed'
    expect_err '^  failed: p2 (.*), in SetDeviceInfo; not applied: Setting/Density$'
    # Again: nothing differs, nothing is written.
    run 30 1 fleet --inventory "$inventory" --report "$work/again.json" apply "$work/profile.json"
    expect_count "$work/again.json" '"status":"ok",.*"changed":false,"keys":\[{"key":"Setting\\/Buzzer","outcome":"unchanged",.*"outcome":"unchanged"' 2
    expect_err '^3 printers: 2 succeeded (0 changed), 1 failed'
    # A printer that refuses every write succeeds when it holds the profile already: no
    # write was sent.
    printf '{"Setting/Density":"2"}\n' >"$work/default.json"
    sed -n 5p "$inventory" >"$work/refusing"
    run 30 0 fleet --inventory "$work/refusing" apply "$work/default.json"
    expect_count "$work/out" '"name":"p2",.*"status":"ok",.*"changed":false,.*"outcome":"unchanged"' 1

    # Drift with a printer that does not answer and one whose serial is not the inventory's.
    { cat "$inventory"
      echo 'tcp://127.0.0.1:1?connect=500   gone'
    } >"$work/mixed"
    sed -i "s|^\($(port_of 1) *p1\) .*|\1  serial=SN-OTHER|" "$work/mixed"
    run 30 2 fleet --inventory "$work/mixed" --report "$work/drift.json" diff "$work/profile.json"
    expect_err '^4 printers: 1 as wanted, 1 drifted, 1 unreachable, 1 mismatched, 0 not run'
    expect_err '^  identity mismatch: p1 (tcp://127.0.0.1:[0-9]*): Printer/SerialNumber is "SIM00000001", expected "SN-OTHER"; the printer was not changed$'
    expect_err '^error: 2 of 4 printers could not be compared'
    expect_count "$work/drift.json" '"name":"p1",.*"status":"mismatch",.*"words":"identity mismatch","step":"checking the identity",.*"serial":"SN-OTHER","identity":"SIM00000001"}$' 1
    expect_count "$work/drift.json" '"name":"p0",.*"status":"ok",.*"drifted":false,"keys":\[\]}$' 1

    # fleet backup: a file per printer by its name, made safe; none for a mismatch; the
    # mismatched printer keeps its density.
    sed -i 's|   p0   # on loopback|   shop 1/till   # on loopback|' "$work/mixed"
    run 30 1 fleet --inventory "$work/mixed" --report "$work/backup.json" backup "$work/saved/today"
    [ -f "$work/saved/today/shop_1_till.json" ] || fail "no backup shop_1_till.json: $(ls "$work/saved/today")"
    [ -f "$work/saved/today/p2.json" ] || fail "no backup p2.json"
    [ "$(ls "$work/saved/today" | wc -l)" -eq 2 ] || fail "not two backups: $(ls "$work/saved/today")"
    expect_count "$work/backup.json" '"name":"shop 1\\/till",.*"status":"ok",.*"identity":"SIM00000001","file":"[^"]*\\/saved\\/today\\/shop_1_till.json"}$' 1
    grep -q '"port": "tcp:\\/\\/127.0.0.1:[0-9]*",$' "$work/saved/today/p2.json" ||
      fail "the backup's port is not the inventory's address"
    run 20 0 diff "$work/saved/today/p2.json" "$(port_of 2)"
    run 20 0 --port "$(port_of 1)" get Setting/Density
    [ "$(cat "$work/out")" = 5 ] || fail "p1 density $(cat "$work/out")"
    # Two names that give one file name: refused before any printer is asked.
    printf 'sim a/b\nsim a_b\n' >"$work/clash"
    run 10 2 fleet --inventory "$work/clash" backup "$work/clash-dir"
    expect_err 'clash:2: the names "a/b" and "a_b" give one backup file name, a_b.json'
    [ ! -e "$work/clash-dir" ] || fail "a folder made although nothing ran"
    ;;
  canary)
    # Six printers, the second refusing writes: two canaries at a time, the second fails,
    # no other printer starts.
    serve 6 --faulty 1 --refuse-writes
    run 30 1 fleet --inventory "$work/inventory" --canary 2 --jobs 4 --report "$work/r.json" \
      set Setting/Density=4
    expect_count "$work/r.json" '' 6
    expect_count "$work/r.json" '"name":"p0",.*"status":"ok"' 1
    expect_count "$work/r.json" '"name":"p1",.*"status":"failed","result":-5003' 1
    expect_count "$work/r.json" '"status":"not-run","result":null,"words":"not run: a canary printer failed"' 4
    expect_err '^6 printers: 1 succeeded, 1 failed, 4 not run'
    expect_err '^error: 1 of 6 printers failed; 4 not run$'
    run 20 0 --port "$(port_of 2)" get Setting/Density
    [ "$(cat "$work/out")" = 2 ] || fail "a printer after the failed canary changed"
    # Canaries that succeed let the rest run.
    run 30 0 fleet --inventory "$work/inventory" --canary 1 --jobs 4 --report "$work/r.json" \
      get Setting/Density
    expect_count "$work/r.json" '"status":"ok"' 6
    # The canary phase stops at its first failure too (one at a time: p1 fails, p2 of the
    # three canaries never starts).
    run 30 1 fleet --inventory "$work/inventory" --canary 3 --jobs 1 --report "$work/r.json" \
      set Setting/Density=4
    expect_count "$work/r.json" '"status":"not-run"' 4
    expect_count "$work/r.json" '"name":"p2",.*"status":"not-run"' 1
    ;;
  max-fail)
    # Ten printers, three refusing writes, one at a time in list order: with 20 % (two of
    # ten) the second failure (p4) starts no more; the rest are not run, and --retry runs
    # the failed and the not-run.
    serve 10 --faulty 2,4,6 --refuse-writes
    run 30 1 fleet --inventory "$work/inventory" --jobs 1 --max-fail 20 --report "$work/r.json" \
      set Setting/Density=4
    expect_count "$work/r.json" '' 10
    expect_count "$work/r.json" '"status":"ok"' 3
    expect_count "$work/r.json" '"status":"failed"' 2
    expect_count "$work/r.json" '"status":"not-run","result":null,"words":"not run: 2 of 10 printers failed (--max-fail 20)"' 5
    expect_count "$work/r.json" '"name":"p5",.*"status":"not-run"' 1
    expect_err '^10 printers: 3 succeeded, 2 failed, 5 not run'
    run 20 0 --port "$(port_of 5)" get Setting/Density
    [ "$(cat "$work/out")" = 2 ] || fail "a printer after the limit changed"
    run 60 1 fleet --retry "$work/r.json" --jobs 1 --report "$work/again.json" set Setting/Density=4
    expect_count "$work/again.json" '' 7
    expect_count "$work/again.json" '"status":"failed"' 3
    # 0 %: the first failure stops; 100 %: every printer runs.
    run 30 1 fleet --inventory "$work/inventory" --jobs 1 --max-fail 0 set Setting/Density=4
    expect_count "$work/out" '"status":"not-run"' 7
    run 30 1 fleet --inventory "$work/inventory" --jobs 1 --max-fail 100 set Setting/Density=4
    expect_count "$work/out" '"status":"not-run"' 0
    run 10 2 fleet --inventory "$work/inventory" --max-fail 101 info
    ;;
  *)
    fail "no such case"
    ;;
esac
exit 0
