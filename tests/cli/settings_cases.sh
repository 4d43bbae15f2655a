#!/usr/bin/env bash
# End-to-end cases of backup, diff, apply and restore: settings_cases.sh PALVEX CASE
# against simulated printers served on loopback (palvex sim --listen 127.0.0.1:0), each
# command under a time limit; the port trace shows what was written.
set -uo pipefail

palvex=$1
case_name=$2
source "$(dirname "${BASH_SOURCE[0]}")/../support/cases_common.sh"

second_pid=""
trap '[ -n "$second_pid" ] && kill "$second_pid" 2>/dev/null; cleanup' EXIT

# start NAME [SIM OPTIONS...]: a simulated printer on a free loopback port; its address in
# $NAME (tcp://127.0.0.1:N) once it listens. The first one started is stopped by cleanup,
# the second by the trap above.
start() {
  local name=$1 pid
  shift
  "$palvex" sim --listen 127.0.0.1:0 "$@" >"$work/$name.out" 2>"$work/$name.err" &
  pid=$!
  if [ -z "$server_pid" ]; then server_pid=$pid; else second_pid=$pid; fi
  await_listening "$work/$name.out" "$pid" "the simulated printer $name"
  printf -v "$name" '%s' "tcp://$listening"
}

# writes TRACE: the device-information writes (GS 8 I function 50) in a port trace.
writes() { grep -c '^ *0000  1D 38 49 .. .. .. .. 32 ' "$1"; }
# stores TRACE: the block stores (function 51).
stores() { grep -c '^ *0000  1D 38 49 .. .. .. .. 33 ' "$1"; }

# A second unit: another serial number and network address, other settings.
fresh_document() {
  "$palvex" info --compact | sed -e 's/SIM00000001/SIM00000002/' \
    -e 's/192\.168\.192\.168/10.1.2.3/' -e 's/"Density":"2"/"Density":"4"/' >"$work/fresh.json"
}

case "$case_name" in
  settings-apply)
    start printer
    printf '{"Setting":{"Density":"5"},"Setting/Buzzer":"On"}' >"$work/profile.json"
    run 20 0 --port "$printer" apply --check --diff "$work/profile.json"
    expect_out '^would-change Setting/Density: "2" -> "5"$'
    expect_out '^check: 2 would-change; nothing written$'
    run 20 0 --port "$printer" apply --check --json "$work/profile.json"
    expect_out '"changed":true,"check":true'
    run 20 0 --port "$printer" --trace "$work/t1" apply --json "$work/profile.json"
    expect_out '"changed":true'
    expect_out '{"after":"5","before":"2","key":"Setting\\/Density","outcome":"changed"}'
    [ "$(writes "$work/t1")" -eq 1 ] || fail "the first run did not write once"
    # The second run finds every value in place and writes nothing.
    run 20 0 --port "$printer" --trace "$work/t2" apply --json "$work/profile.json"
    expect_out '"changed":false'
    expect_out '"outcome":"unchanged"'
    [ "$(writes "$work/t2")" -eq 0 ] || fail "the second run wrote"
    run 20 0 --port "$printer" apply --check --json "$work/profile.json"
    expect_out '"changed":false,"check":true'
    run 20 0 --port "$printer" get Setting/Density Setting/Buzzer
    [ "$(cat "$work/out")" = $'5\nOn' ] || fail "values after apply: $(cat "$work/out")"
    ;;
  settings-refused)
    start printer
    # A value that is not a string: refused before the printer is reached.
    printf '{"Setting":{"Density":5}}' >"$work/number.json"
    run 20 2 --port "$printer" --trace "$work/t1" apply "$work/number.json"
    expect_err 'Setting/Density: the value 5 is not a string'
    [ ! -s "$work/t1" ] || fail "the printer was reached"
    # A key path through a value: refused once the document is read, nothing written.
    printf '{"Setting/Buzzer":"On","Setting/Density/Level":"1"}' >"$work/through.json"
    run 20 2 --port "$printer" --trace "$work/t2" apply --json "$work/through.json"
    expect_err 'refused, Setting/Density is not an object on the printer'
    expect_out '"ok":false'
    [ "$(writes "$work/t2")" -eq 0 ] || fail "a refused profile was written"
    # Protected keys are left alone by default, changed with a warning when asked.
    printf '{"Interface/IPAddress":"10.9.9.9"}' >"$work/address.json"
    run 20 0 --port "$printer" apply "$work/address.json"
    expect_out '^protected Interface/IPAddress'
    run 20 0 --port "$printer" apply --include-protected "$work/address.json"
    expect_out '^changed Interface/IPAddress$'
    expect_err 'warning: protected keys changed: Interface/IPAddress; a printer given a new'
    # Patterns of the command line or a file replace the defaults.
    printf '{"Interface/IPAddress":"10.8.8.8","Setting/Buzzer":"On"}' >"$work/two.json"
    run 20 0 --port "$printer" apply --check --protect 'Setting/*' "$work/two.json"
    expect_out '^would-change Interface/IPAddress$'
    expect_out '^protected Setting/Buzzer'
    printf '# ours\nSetting/Buzz?r\n' >"$work/protected.txt"
    run 20 0 --port "$printer" apply --check --protect-file "$work/protected.txt" "$work/two.json"
    expect_out '^protected Setting/Buzzer'
    run 20 4 --port "$printer" apply --protect-file "$work/missing.txt" "$work/two.json"
    ;;
  settings-write-refused)
    # A write the printer refuses: the keys not applied are named, on stderr and in JSON.
    start printer --refuse-writes
    printf '{"Setting/Buzzer":"On","Setting/Density":"2"}' >"$work/profile.json"
    run 30 1 --port "$printer" apply --json "$work/profile.json"
    expect_out '"key":"Setting\\/Buzzer","outcome":"failed"'
    expect_out '"error":"error -5003'
    expect_err 'warning: not applied: Setting/Buzzer$'
    expect_err 'error -5003'
    run 20 0 --port "$printer" mode out  # the printer was left outside its setting mode
    ;;
  settings-identity)
    start printer
    printf '{"Setting/Buzzer":"On"}' >"$work/profile.json"
    run 20 8 --port "$printer" --trace "$work/t1" apply --json --expect-identity SIM00000009 \
      "$work/profile.json"
    expect_err 'identity mismatch: Printer/SerialNumber is "SIM00000001", expected "SIM00000009"'
    expect_out '"error":"error: identity mismatch'
    [ "$(writes "$work/t1")" -eq 0 ] || fail "a mismatched printer was written"
    run 20 0 --port "$printer" apply --expect-identity SIM00000001 "$work/profile.json"
    expect_out '^changed Setting/Buzzer$'
    run 20 8 --port "$printer" backup --expect-identity SIM00000009 -o "$work/b.json"
    [ ! -e "$work/b.json" ] || fail "a mismatched printer was backed up"
    ;;
  settings-restore)
    # The old unit's settings and blocks onto a new one: afterwards only the protected keys
    # (its identity and network address) differ.
    mkdir -p "$work/blocks/Logo" "$work/fresh-blocks/Logo" "$work/fresh-blocks/Old"
    printf 'header logo\x00\xff' >"$work/blocks/Logo/Header"
    printf 'footer logo' >"$work/blocks/Logo/Footer"
    cp "$work/blocks/Logo/Header" "$work/fresh-blocks/Logo/Header"
    printf 'footer logp' >"$work/fresh-blocks/Logo/Footer"  # one byte differs
    printf 'stale' >"$work/fresh-blocks/Old/Block"
    fresh_document
    start old --blocks "$work/blocks"
    start new --doc "$work/fresh.json" --blocks "$work/fresh-blocks"
    run 30 0 --port "$old" backup -o "$work/backup.json"
    expect_out 'SIM00000001'
    grep -q '"sha256": "[0-9a-f]\{64\}"' "$work/backup.json" || fail "no SHA-256 in the backup"
    run 30 1 diff "$work/backup.json" "$new" --ignore-protected
    expect_out '^changed Setting/Density: "2" -> "4"$'
    # Two backups: their blocks compared by digest too.
    run 30 0 --port "$new" backup -o "$work/before.json"
    run 30 1 diff "$work/backup.json" "$work/before.json" --ignore-protected
    expect_out '^changed block Logo/Footer: "[0-9a-f]\{64\}" -> "[0-9a-f]\{64\}"$'
    expect_out '^added block Old/Block: "[0-9a-f]\{64\}"$'
    grep -q 'Logo/Header' "$work/out" && fail "an identical block differs"
    run 60 0 --port "$new" --trace "$work/t1" restore --prune "$work/backup.json"
    expect_out '^unchanged block Logo/Header$'
    expect_out '^stored block Logo/Footer$'
    expect_out '^deleted block Old/Block$'
    [ "$(stores "$work/t1")" -eq 1 ] || fail "stores: $(stores "$work/t1"), expected 1"
    run 30 0 diff "$work/backup.json" "$new" --ignore-protected
    [ ! -s "$work/out" ] || fail "differences after the restore"
    run 30 0 --port "$new" backup -o "$work/after.json"
    run 30 0 diff "$work/backup.json" "$work/after.json" --ignore-protected
    run 30 1 diff "$work/backup.json" "$new"
    expect_out '^changed Printer/SerialNumber: "SIM00000001" -> "SIM00000002"$'
    expect_out '^changed Interface/IPAddress: "192.168.192.168" -> "10.1.2.3"$'
    run 30 0 --port "$new" block get Logo Footer -o "$work/footer.bin"
    cmp -s "$work/blocks/Logo/Footer" "$work/footer.bin" || fail "the block was not restored"
    # Restored again: nothing to write.
    run 60 0 --port "$new" --trace "$work/t2" restore --json "$work/backup.json"
    expect_out '"changed":false'
    [ "$(stores "$work/t2")" -eq 0 ] || fail "a second restore stored blocks"
    [ "$(writes "$work/t2")" -eq 0 ] || fail "a second restore wrote settings"
    ;;
  settings-no-blocks)
    # A printer whose block list cannot be read: the backup holds the settings alone and
    # says so.
    start printer --refuse block-list
    run 30 0 --port "$printer" backup -o "$work/backup.json"
    expect_err 'warning: the backup holds the settings only; its blocks were not saved'
    grep -q '"blocksSaved": false' "$work/backup.json" || fail "the file does not say so"
    grep -q '"blocksNote": ' "$work/backup.json" || fail "the file does not say why"
    run 30 0 --port "$printer" restore "$work/backup.json"
    expect_err 'warning: blocks not restored: the backup holds no blocks'
    ;;
  settings-diff)
    printf '{"A":{"B":"1","C":"2"}}' >"$work/a.json"
    printf '{"A/B":"1","A/C":"3","D":"4"}' >"$work/b.json"
    run 10 0 diff "$work/a.json" "$work/a.json"
    run 10 1 diff "$work/a.json" "$work/b.json"
    [ "$(cat "$work/out")" = $'changed A/C: "2" -> "3"\nadded D: "4"' ] ||
      fail "diff lines: $(cat "$work/out")"
    run 10 1 diff --json "$work/a.json" "$work/b.json"
    expect_out '"same":false'
    run 10 0 diff "$work/a.json" "$work/b.json" --ignore 'A/C' --ignore D
    run 10 2 diff "$work/a.json" "$work/missing.json"
    expect_err 'missing.json'
    printf '[1]' >"$work/list.json"
    run 10 2 diff "$work/a.json" "$work/list.json"
    expect_err 'not a JSON object'
    run 10 0 diff sim sim
    run 10 0 diff --help
    expect_out '0 the same, 1 they differ, 2 failed'
    ;;
  *)
    fail "no such case"
    ;;
esac
exit 0
