#!/usr/bin/env bash
# The runner's command line: scripts and tools call these flags, so a bad one must
# give a clear message and exit code 2, and good ones must still run.
set -u
battle=$1
failed=0
# Runs here never touch the user's own record or event log.
scratch=$(mktemp -d)
export XDG_DATA_HOME=$scratch/data XDG_STATE_HOME=$scratch/state
trap 'rm -rf "$scratch"' EXIT

expect() {  # code, text the output must hold, then the flags
  local code=$1 text=$2; shift 2
  local out rc
  out=$(timeout 60 "$battle" "$@" 2>&1)
  rc=$?
  if [ "$rc" -ne "$code" ]; then
    echo "FAIL: battle $* exited $rc, expected $code"; echo "$out" | tail -n 5; failed=1
  elif ! printf '%s' "$out" | grep -qiF -- "$text"; then
    echo "FAIL: battle $* printed no '$text'"; echo "$out" | tail -n 5; failed=1
  else
    echo "ok: battle $* -> $rc"
  fi
}

expect 2 "positive number of seconds" --headless --seconds 0
expect 2 "positive number of seconds" --headless --seconds -5
expect 2 "positive number of seconds" --headless --seconds nan
expect 2 "positive number of seconds" --headless --seconds inf
expect 2 "--seconds" --headless --seconds soon
expect 2 "--no-such-flag" --headless --no-such-flag
expect 2 "WIDTHxHEIGHT" --headless --resolution 12
expect 2 "Unknown scene 'Nowhere'" --headless --scene Nowhere
expect 2 "--bench-frames" --bench-frames -3
expect 2 "--follow" --follow -1
expect 0 "--seconds" --help
expect 0 "Seed 7, scene Arena, up to 0.5 s" --headless --scene Arena --seed 7 --seconds 0.5
# A presentation scene presses its own keys headless and ends when its camera has landed,
# its game clock long stopped.
expect 0 "the camera is on its socket" --headless --scene HeadshotDemo
expect 0 "time up before the show ended" --headless --scene HeadshotDemo --seconds 2
# The tutorial alone: the autopilot passes every step and the end marks it passed;
# nobody playing it, it is not finished when the time is up.
expect 0 "tutorial finished: marked passed" --headless --scene TutorialScene --autopilot --data-dir "$(mktemp -d)"
expect 1 "tutorial not finished" --headless --scene TutorialScene --seconds 3 --data-dir "$(mktemp -d)"
# The weapon range has nothing to fire headless: it says what its shooter holds.
expect 0 "rig: 3 weapons" --headless --scene ShootingRange

# The report goes where --report says, as JSON; a folder that cannot hold it fails.
report=$(mktemp -d)/report.json
expect 0 "Match report" --headless --seed 3 --seconds 3 --report "$report"
if ! python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); assert r["seed"] == 3 and r["characters"] == 60' "$report"; then
  echo "FAIL: --report wrote no match report to $report"; failed=1
fi
expect 1 "Cannot write the report" --headless --seed 3 --seconds 1 --report /nonexistent-folder/report.json

# The weapons' pictures are drawn on the CPU and written without a window; the gallery
# needs one.
atlas=$(mktemp -d)/atlas.png
expect 0 "pictures" --weapon-atlas "$atlas"
if ! python3 -c 'import sys; d=open(sys.argv[1],"rb").read(); assert d[:8] == b"\x89PNG\r\n\x1a\n" and len(d) > 1000' "$atlas"; then
  echo "FAIL: --weapon-atlas wrote no picture to $atlas"; failed=1
fi
expect 1 "No picture atlas" --weapon-atlas /nonexistent-folder/atlas.png
expect 2 "--weapons shows the weapons in a window" --weapons --headless
expect 2 "--script plays its input in a window" --script /tmp/none.txt --headless

# The minimap's city picture is drawn in a hidden window (the offscreen driver needs no
# display): straight down, the minimap's size. Without the leak check, as the GL tests:
# Mesa's driver is unloaded at exit with allocations the checker can no longer name.
map=$(mktemp -d)/city.png
gl_asan="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
ASAN_OPTIONS=$gl_asan SDL_VIDEODRIVER=offscreen expect 0 "1024 x 1024 map of VuzoruVaredoRozo" --map-picture "$map"
if ! python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(); assert d[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", d[16:24]) == (1024, 1024)' "$map"; then
  echo "FAIL: --map-picture wrote no 1024 x 1024 picture to $map"; failed=1
fi
ASAN_OPTIONS=$gl_asan SDL_VIDEODRIVER=offscreen expect 1 "No map picture" --map-picture /nonexistent-folder/city.png

# The autopilot plays the player headless; a scripted window run plays the input of
# a script (the offscreen video driver needs no display).
expect 0 "player:" --headless --autopilot --seed 3 --seconds 20
ASAN_OPTIONS=$gl_asan SDL_VIDEODRIVER=offscreen expect 1 "cannot read" --windowed --script /nonexistent-folder/input.txt
bad=$(mktemp)
printf '1 jump\n' > "$bad"
ASAN_OPTIONS=$gl_asan SDL_VIDEODRIVER=offscreen expect 1 "line 1: unknown command 'jump'" --windowed --script "$bad"

# A person's input through the input layer: the player lands, a thumb drags the
# on-screen joystick up for two seconds (walk), the D key turns it for half a second,
# and the screenshots are taken where the script says.
shots=$(mktemp -d)
cat > "$shots/walk.txt" <<EOF
12   shot $shots/landed.png
12   touch down 1 0.15 0.22
12   touch move 1 0.15 0.45
14   touch up 1 0.15 0.45
14.5 shot $shots/walked.png
15   key down D
15.5 key up D
16   shot $shots/turned.png
16.1 quit
EOF
out=$(ASAN_OPTIONS=$gl_asan SDL_VIDEODRIVER=offscreen timeout 300 "$battle" --windowed --resolution 640x360 --scene VuzoruVaredoRozo --seed 2 --script "$shots/walk.txt" 2>&1)
if ! printf '%s\n' "$out" | python3 -c '
import re, sys, math
shots = {}
for line in sys.stdin:
    m = re.search(r"shot \S+/(\w+)\.png: player at (\S+) (\S+) (\S+) heading ([-0-9.]+)", line)
    if m:
        shots[m.group(1)] = [float(v) for v in m.groups()[1:]]
assert set(shots) == {"landed", "walked", "turned"}, shots
l, w, t = shots["landed"], shots["walked"], shots["turned"]
walked = math.hypot(w[0] - l[0], w[2] - l[2])
assert 4 < walked < 7.5, f"walked {walked:.2f} m in 2 s"
turn = (t[3] - w[3] + 540) % 360 - 180
assert 50 < turn < 70, f"turned {turn:.1f} degrees"
'; then
  echo "FAIL: the scripted walk did not play as written"; printf '%s\n' "$out" | grep -E "shot|rror" | tail -n 5; failed=1
else
  echo "ok: scripted walk and turn"
fi
# The whole game headless, twice on one data folder: the first run, on a new record,
# goes through the tutorial before its matches, and the record the first run paid into
# is the one the second run's lobby shows, nickname, money and matches started, with
# the tutorial passed, so the second goes straight to the battle.
data=$scratch/flow
run_flow() {
  timeout 600 "$battle" --flow --matches "$1" --seed "$2" --data-dir "$data" 2>&1
}
first=$(run_flow 2 3); rc1=$?
second=$(run_flow 1 4); rc2=$?
if [ "$rc1" -ne 0 ] || [ "$rc2" -ne 0 ]; then
  echo "FAIL: --flow exited $rc1 and $rc2"; printf '%s\n%s\n' "$first" "$second" | tail -n 8; failed=1
elif ! python3 - "$first" "$second" "$data/prefs.json" <<'PYEOF2'
import json, re, sys
def lobbies(out):
    return [m.groups() for m in re.finditer(r"lobby: (\S+), level \d+, (\d+)\$, (\d+) matches started", out)]
first, second, prefs = sys.argv[1], sys.argv[2], sys.argv[3]
a, b = lobbies(first), lobbies(second)
assert len(a) == 3 and len(b) == 2, (a, b)
assert a[0][1:] == ("100", "0"), a          # a first run: the new record
assert a[1] == a[0], a                      # the tutorial starts no match and pays nothing
assert "not passed" in first.split("tutorial step 0")[0], first
steps = re.findall(r"tutorial step (\d+)", first)
assert steps == [str(i) for i in range(10)], steps  # every step, each watcher passing it
assert "tutorial finished" in first and "tutorial" not in second.replace("tutorial passed", ""), second
assert a[2][2] == "2" and int(a[2][1]) >= 100, a   # two matches started, paid
assert b[0] == a[2], (a[2], b[0])           # the restart shows what the first run saved
assert b[1][2] == "3" and int(b[1][1]) >= int(b[0][1]), b
assert first.count("pressed replay") == 1 and first.count("pressed lobby") == 1, first
assert "flow done: 2 matches played" in first and "flow done: 1 match played" in second
record = json.loads(json.load(open(prefs))["UserData"])
assert record["NickName"] == b[1][0] and record["Money"] == int(b[1][1]) and record["GameStreak"] == 3, record
assert record["PassedTutorial"] is True, record
PYEOF2
then
  echo "FAIL: the record did not carry over from one run of the game to the next"; failed=1
else
  echo "ok: --flow twice on one data folder: the tutorial first, then the record carries over"
fi
# Same seed, same record: the same run of the game, press for press and death for
# death (only the wall-clock load times differ).
cp -r "$data" "$scratch/flow-copy"
strip_times() { grep -v " ms" | grep -v "data in"; }
one=$(timeout 600 "$battle" --flow --matches 1 --seed 5 --data-dir "$data" 2>&1 | strip_times)
two=$(timeout 600 "$battle" --flow --matches 1 --seed 5 --data-dir "$scratch/flow-copy" 2>&1 | strip_times)
if [ "$one" != "$two" ] || ! printf '%s' "$one" | grep -q "result:"; then
  echo "FAIL: --flow with one seed on two copies of one record ran differently"
  diff <(printf '%s\n' "$one") <(printf '%s\n' "$two") | head -n 6; failed=1
else
  echo "ok: --flow replays from a seed and a record"
fi
expect 2 "--flow runs the game from its start-up scene" --flow --scene Arena
expect 2 "--matches" --flow --matches 0

for f in landed walked turned; do
  [ -s "$shots/$f.png" ] || { echo "FAIL: no screenshot $f.png"; failed=1; }
done
exit $failed
