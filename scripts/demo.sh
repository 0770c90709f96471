#!/usr/bin/env bash
# The main job: builds the optimised tree and runs the demo, a small design
# session with geokern on built-in inputs: it writes what it computed to a
# result file and draws it to an SVG picture. Then, as a batch job's last
# step would, it mails the result with batchmail into the local outbox, and
# tells where the picture and the message are.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build mailer
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" >/dev/null

# A home of its own under build/, so that the demo never reads the user's
# mail profiles or writes into the user's outbox.
demo=$PWD/build/demo
rm -rf "$demo"
mkdir -p "$demo/home" "$demo/tmp"
result=$demo/geokern_demo.txt
picture=$demo/geokern_demo.svg
build/release/examples/geokern_demo "$result" "$picture"
cat "$result"

echo
echo "== mailing the result with batchmail"
if [ ! -e build/release/mailer/libmapi32.so ]; then
  echo "This build has no Simple MAPI provider (libmapi32.so); the result is in $result" >&2
  exit 1
fi
env -i PATH="$PATH" HOME="$demo/home" \
  XDG_CONFIG_HOME="$demo/home/.config" XDG_STATE_HOME="$demo/home/.local/state" \
  TEMP="$demo/tmp" QSUB_REQNAME=geokern-demo RVQ_MAIL_RECIPIENT=demo@example.com \
  build/release/mailer/batchmail "$result"
outbox=$demo/home/.local/state/batchmail/outbox
message=$(ls -1t "$outbox"/new/* 2>/dev/null | head -n 1 || true)
if [ -z "$message" ]; then
  echo "batchmail put no message into $outbox/new" >&2
  exit 1
fi
echo "The picture is $picture"
echo "The result was mailed to demo@example.com; the message is $message"
