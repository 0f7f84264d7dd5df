#!/usr/bin/env bash
# One session of JSON lines through the command host, answer by answer.
set -euo pipefail
host="$1"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

actual="$("$host" "$data" <<'REQUESTS'
{"cmd": "db_select", "args": {"name": "notes", "sql": "PRAGMA user_version"}}
{"cmd": "db_batch", "args": {"name": "notes", "statements": [{"sql": "CREATE TABLE t(id INTEGER PRIMARY KEY, v)", "params": []}, {"sql": "INSERT INTO t(v) VALUES (?), (?), (?)", "params": ["é", {"$b64": "AAE="}, 1.5]}]}}

{"cmd": "db_select", "args": {"name": "notes", "sql": "SELECT v AS b, id AS a FROM t WHERE id > ?", "params": [1]}}
{"cmd": "db_select", "args": {"name": "notes", "sql": "DELETE FROM t"}}
{"cmd": "db_batch", "args": {"name": "notes", "statements": [{"sql": "COMMIT"}]}}
{"cmd": "db_select", "args": {"name": "notes"}}
{"cmd": "db_size", "args": {"name": 5}}
{"cmd": "db_sizes", "args": {"name": "notes"}}
{"cmd": "db_close", "args": {"name": "notes"}}
{"cmd": "db_destroy", "args": {"name": "notes"}}
{"cmd": "db_size", "args": {"name": "notes"}}
REQUESTS
)"

expected='{"ok":true,"value":[{"user_version":0}]}
{"ok":true,"value":[0,3]}
{"ok":true,"value":[{"a":2,"b":{"$b64":"AAE="}},{"a":3,"b":1.5}]}
{"ok":false,"error":{"code":"not_readonly","message":"db_select n'"'"'accepte que des lectures"}}
{"ok":false,"error":{"code":"invalid_sql","message":"contrôle de transaction interdit"}}
{"ok":false,"error":"invalid args `sql` for command `db_select`: command db_select missing required key sql"}
{"ok":false,"error":"invalid args `name` for command `db_size`: invalid type: integer `5`, expected a string"}
{"ok":false,"error":"Command db_sizes not found"}
{"ok":true,"value":null}
{"ok":true,"value":null}
{"ok":true,"value":0}'

if [ "$actual" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "session answered as expected"

# A line whose bytes are not UTF-8, and one nested far deeper than any call,
# are refused like any bad line, and the session goes on.
deep="$(python3 -c 'print("{\"cmd\":\"db_size\",\"args\":{\"name\":" + "[" * 100000 + "]" * 100000 + "}}")')"
actual="$({ printf '{"cmd":"db_size","args":{"name":"\xff"}}\n'; echo "$deep"; echo '{"cmd":"db_size","args":{"name":"notes"}}'; } | "$host" "$data")"
refusal='{"ok":false,"error":"invalid call: expected {\"cmd\": <name>, \"args\": {…}}"}'
expected="$refusal
$refusal
{\"ok\":true,\"value\":0}"
if [ "$actual" != "$expected" ]; then
  echo "unexpected answers to bad lines: $actual"
  exit 1
fi
echo "bad bytes and deep nesting refused"

# Lines far longer than one read (a 3 MiB value), the last one without its
# newline: the value comes back whole.
actual="$(python3 - "$host" "$data" <<'PYTHON'
import base64, json, os, subprocess, sys
value = os.urandom(3 * 1024 * 1024 + 1)
wire = base64.b64encode(value).decode()
lines = [
    {"cmd": "db_batch", "args": {"name": "large", "statements": [
        {"sql": "CREATE TABLE b(v)"}, {"sql": "INSERT INTO b VALUES (?)", "params": [{"$b64": wire}]}]}},
    {"cmd": "db_select", "args": {"name": "large", "sql": "SELECT v FROM b"}},
]
text = "\n".join(json.dumps(line) for line in lines)
out = subprocess.run(sys.argv[1:], input=text.encode(), capture_output=True, check=True).stdout.decode().splitlines()
print(out[0], json.loads(out[1])["value"][0]["v"]["$b64"] == wire)
PYTHON
)"
[ "$actual" = '{"ok":true,"value":[0,1]} True' ] || { echo "large value: $actual"; exit 1; }
echo "a large value crossed whole"
