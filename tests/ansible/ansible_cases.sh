#!/usr/bin/env bash
# The Ansible module palvex_apply (ansible/library/) run by Debian's ansible-playbook on
# localhost (connection local) against simulated printers on loopback:
# ansible_cases.sh PALVEX CASE. Skipped (77) when ansible-playbook is not installed
# (scripts/install-deps.sh tests installs ansible-core). Ansible's own files (its home, temp
# folders) stay in the case's work folder, which CTest puts in the build folder (TMPDIR).
set -uo pipefail

palvex=$1
case_name=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
module_dir=$here/../../ansible
source "$here/../support/cases_common.sh"

if ! command -v ansible-playbook >/dev/null; then
  echo "skipped: no ansible-playbook (apt-get install ansible-core)"
  exit 77
fi

# Quick and quiet: no facts, no cows, no retry files, no colour, no configuration file of
# the machine, and the interpreter that runs ansible-playbook for the module.
mkdir -p "$work/home" "$work/tmp"
: >"$work/ansible.cfg"
export HOME=$work/home ANSIBLE_CONFIG=$work/ansible.cfg ANSIBLE_LOCAL_TEMP=$work/tmp
export ANSIBLE_REMOTE_TEMP=$work/tmp ANSIBLE_LIBRARY=$module_dir/library
export ANSIBLE_GATHERING=explicit ANSIBLE_NOCOWS=1 ANSIBLE_RETRY_FILES_ENABLED=0
export ANSIBLE_NOCOLOR=1 ANSIBLE_LOCALHOST_WARNING=0 ANSIBLE_INVENTORY_UNPARSED_WARNING=0
export ANSIBLE_PYTHON_INTERPRETER=auto_silent

# start NAME [SIM OPTIONS...]: simulated printers on free loopback ports; their addresses
# (tcp://127.0.0.1:N) in $NAME as a JSON list once all listen. The first simulator started
# is stopped by cleanup, the second by the trap below.
second_pid=""
trap '[ -n "$second_pid" ] && kill "$second_pid" 2>/dev/null; cleanup' EXIT
start() {
  local name=$1 count=1 listening="" pid
  shift
  local options=("$@")
  while [ $# -gt 0 ]; do
    [ "$1" = --printers ] && count=$2
    shift
  done
  "$palvex" sim --listen 127.0.0.1:0 "${options[@]}" >"$work/$name.out" 2>"$work/$name.err" &
  pid=$!
  if [ -z "$server_pid" ]; then server_pid=$pid; else second_pid=$pid; fi
  for _ in $(seq 1 100); do
    [ "$(grep -c 'listening on 127\.0\.0\.1:' "$work/$name.out")" -ge "$count" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the simulated printers $name ended before they listened"
    sleep 0.05
  done
  listening=$(grep -o '127\.0\.0\.1:[0-9]\+' "$work/$name.out" | sed 's|.*|"tcp://&"|' |
    paste -sd, -)
  [ "$(grep -c . <<<"${listening//,/$'\n'}")" -eq "$count" ] ||
    fail "the simulated printers $name did not say where they listen"
  printf -v "$name" '[%s]' "$listening"
}

# playbook LIMIT_S FILE EXTRA_JSON: ansible-playbook on localhost with the case's variables;
# its output in $work/out and $work/err.
playbook() {
  local limit=$1 file=$2 extra=$3
  timeout "$limit" ansible-playbook -i localhost, "$file" -e "$extra" >"$work/out" 2>"$work/err"
  local code=$?
  [ "$code" -eq 0 ] || fail "ansible-playbook $(basename "$file") exited $code"
  grep -q 'localhost *: ok=[1-9][0-9]* .*failed=0' "$work/out" || fail "no recap without failures"
}

case "$case_name" in
  ansible-apply)
    start printers --printers 2
    printf '{"Setting/Density":"5","Setting/Buzzer":"On"}' >"$work/profile.json"
    playbook 60 "$here/apply.yml" \
      "{\"palvex\":\"$palvex\",\"printers\":$printers,\"work\":\"$work\"}"
    ;;
  ansible-failing)
    start printers --printers 3 --faulty 1 --refuse-writes
    start stuck --refuse mode-out  # takes the change, refuses to leave its setting mode
    playbook 60 "$here/failing.yml" "{\"palvex\":\"$palvex\",\"printers\":$printers,\
\"stuck\":${stuck:1:-1},\"closed\":\"tcp://127.0.0.1:1\"}"
    ;;
  ansible-docs)
    # The module's documentation parses, and the example playbook is valid.
    timeout 30 ansible-doc -M "$module_dir/library" palvex_apply >"$work/out" 2>"$work/err" ||
      fail "ansible-doc failed"
    grep -q 'OPTION' "$work/out" || fail "ansible-doc shows no options"
    grep -q 'printers' "$work/out" || fail "ansible-doc lacks the printers option"
    [ ! -s "$work/err" ] || fail "ansible-doc warned"
    timeout 30 ansible-playbook --syntax-check -i "$module_dir/inventory.ini" \
      "$module_dir/playbook.yml" >"$work/out" 2>"$work/err" || fail "syntax check failed"
    ;;
  *)
    echo "unknown case: $case_name" >&2
    exit 2
    ;;
esac
