#!/usr/bin/env bash
# A real Prometheus scrapes palvex serve on loopback: prometheus_case.sh PALVEX. The
# metrics pass `promtool check metrics`; Prometheus, with the access token from a file and
# a one-second scrape interval, answers a query for each printer's reachability and paper
# state. Skipped (77) when Debian's prometheus (promtool and prometheus) is not installed
# (scripts/install-deps.sh tests installs it).
set -uo pipefail

palvex=$1
case_name=prometheus
source "$(dirname "${BASH_SOURCE[0]}")/../support/cases_common.sh"

promtool=$(command -v promtool || true)
prometheus=$(command -v prometheus || true)
if [ -z "$promtool" ] || [ -z "$prometheus" ]; then
  echo "skipped: promtool and prometheus are not installed (package prometheus)"
  exit 77
fi

pids=()
stop_all() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  cleanup
}
trap stop_all EXIT

# wait_for FILE PATTERN: until FILE holds PATTERN, at most 5 s.
wait_for() {
  for _ in $(seq 1 250); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.02
  done
  fail "$1 never showed: $2"
}

# A network printer nearly out of paper, beside the built-in one (paper ok).
"$palvex" sim --listen 127.0.0.1:0 --paper near-end >"$work/sim.out" 2>"$work/sim.err" &
pids+=($!)
wait_for "$work/sim.out" listening
printer=$(sed -n 's/.*listening on //p' "$work/sim.out" | head -1)

(umask 077 && head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$work/token")
"$palvex" serve --listen 127.0.0.1:0 --token-file "$work/token" --status-interval 1 \
  --port sim --port "tcp://$printer" >"$work/server.out" 2>"$work/server.err" &
pids+=($!)
wait_for "$work/server.out" 'open http://'
address=$(sed -n 's|.*open http://\([0-9.:]*\)/.*|\1|p' "$work/server.out" | head -1)
[ -n "$address" ] || fail "no address in the server's output"

status=$(curl -s -o /dev/null -w '%{http_code}' "http://$address/metrics")
[ "$status" = 401 ] || fail "GET /metrics without the token answered $status"
curl -sf -H "Authorization: Bearer $(cat "$work/token")" "http://$address/metrics" \
  >"$work/metrics" || fail "GET /metrics with the token failed"
"$promtool" check metrics <"$work/metrics" >"$work/out" 2>"$work/err" ||
  fail "promtool check metrics: $(cat "$work/out" "$work/err")"
grep -q '^palvex_printer_reachable{printer="1",uri="tcp://' "$work/metrics" ||
  fail "no reachability of printer 1 in: $(cat "$work/metrics")"

# A free loopback port for Prometheus's own HTTP API.
prom_port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$work/prometheus.yml" <<YAML
global:
  scrape_interval: 1s
  scrape_timeout: 1s
scrape_configs:
  - job_name: palvex
    authorization:
      credentials_file: $work/token
    static_configs:
      - targets: ['$address']
YAML
"$promtool" check config "$work/prometheus.yml" >"$work/out" 2>"$work/err" ||
  fail "promtool check config: $(cat "$work/err")"
"$prometheus" --config.file="$work/prometheus.yml" --storage.tsdb.path="$work/data" \
  --web.listen-address="127.0.0.1:$prom_port" >"$work/prometheus.out" 2>&1 &
pids+=($!)

# query EXPRESSION: the value of its single series, empty while there is none.
query() {
  curl -s --get "http://127.0.0.1:$prom_port/api/v1/query" --data-urlencode "query=$1" |
    /usr/bin/python3 -c 'import json,sys
r=json.load(sys.stdin)["data"]["result"]
print(r[0]["value"][1] if len(r)==1 else "")' 2>/dev/null
}

# expect_value EXPRESSION VALUE: Prometheus answers VALUE within 15 s.
expect_value() {
  local got=""
  for _ in $(seq 1 75); do
    got=$(query "$1")
    [ "$got" = "$2" ] && return 0
    sleep 0.2
  done
  tail -5 "$work/prometheus.out" >&2
  fail "Prometheus answered '$got' for $1, expected $2"
}

expect_value 'up{job="palvex"}' 1
expect_value 'palvex_printer_reachable{printer="0",uri="sim"}' 1
expect_value 'palvex_printer_reachable{printer="1"}' 1
expect_value 'palvex_printer_paper_state{printer="1",state="paper-near-end"}' 1
expect_value 'palvex_printer_paper_state{printer="0",state="ready"}' 1
expect_value \
  'count(palvex_operation_duration_seconds_count{printer="1",operation="Status",result="PALVEX_SUCCESS"} > 0)' 1
echo "ok"
