#!/usr/bin/env bash
# The stereo LV2 plug-in in a full host, headless: jalv on a private JACK
# server with the dummy driver (no sound card, no display). A metronome's
# tone feeds both inputs, jack_rec records the tone and both outputs for two
# seconds, and check_recording.py (beside this script) shows that every output
# sample is the curve of its input at the threshold jalv was given.
#   tools/dev/lv2-headless-host.sh LV2_DIR OUT_DIR [THRESH]
# LV2_DIR holds vorlix.lv2 (build/native/lv2); OUT_DIR receives the logs and
# recorded.wav. Needs jackd2 and jalv (./dev lv2-host installs them).
set -euo pipefail
lv2_dir=$1
out=$2
thresh=${3:-0.25}
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$out"

export JACK_DEFAULT_SERVER="vorlix-lv2-$$"
export JACK_NO_START_SERVER=1   # clients never start a server of their own
pids=()
stop_all() {
  exec 3>&- 2>/dev/null || true
  # Clients first, the server last.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
}
trap stop_all EXIT

jackd --no-realtime -d dummy -r 48000 -p 256 >"$out/jackd.log" 2>&1 &
pids+=($!)
jack_wait -w -t 20 >/dev/null

# jalv reads its console commands from standard input: a pipe kept open.
rm -f "$out/jalv.in"
mkfifo "$out/jalv.in"
exec 3<>"$out/jalv.in"
LV2_PATH="$lv2_dir" jalv -n vorlix -c "thresh=$thresh" https://vorlix.example/lv2/vorlix-stereo \
  <"$out/jalv.in" >"$out/jalv.log" 2>&1 &
pids+=($!)
jack_metro -n metro -b 300 -f 440 -A 0.9 -D 150 >"$out/metro.log" 2>&1 &
pids+=($!)

for _ in $(seq 100); do
  ports=$(jack_lsp 2>/dev/null || true)
  if grep -qx 'vorlix:out_r' <<<"$ports" && grep -qx 'metro:300_bpm' <<<"$ports"; then break; fi
  sleep 0.1
done
jack_connect metro:300_bpm vorlix:in_l
jack_connect metro:300_bpm vorlix:in_r
echo "== jalv runs qz:Vorlix Stereo at thresh $thresh; jack_rec records its input and outputs for 2 s"
jack_rec -f "$out/recorded.wav" -d 2 -b 32 metro:300_bpm vorlix:out_l vorlix:out_r >"$out/rec.log" 2>&1
python3 "$here/check_recording.py" "$out/recorded.wav" "$thresh"
