#!/bin/sh
# The window under load as an ordinary player has it, with RealtimeKit and without:
#   sudo sh scripts/realtimekit-bench.sh [SECONDS [DIRECTORY]]
# A desktop player may not take real-time scheduling; RealtimeKit (Debian's rtkit) grants it to
# the processes of the active session, through polkit, and SDL asks it for the game's thread.
# This machine has no session, so the script makes one's parts, all private to the run: a
# system bus of its own, polkit's daemon with one rule that grants RealtimeKit's real-time as a
# session's polkit does (in a mount namespace of its own, so that /etc is not touched),
# RealtimeKit's daemon on that bus, and a session bus (SDL asks RealtimeKit only where it has
# both). Then window_pacing runs as the user nobody, who may not take real-time itself, with
# every core busy and another stress-ng beside it (a machine already busy): once with the buses
# (RealtimeKit answers), once without (it does not); with stress-ng --cpu N, then with
# --cpu N --io 4 --vm 2 besides. Each run prints the game thread's turn. Root only; about three
# minutes. With a DIRECTORY each run's figures are also written there (realtimekit-cpu.txt,
# ordinary-cpu.txt, realtimekit-io.txt, ordinary-io.txt), as bench.sh asks. Figures in
# docs/benchmarks.md.
set -e
cd "$(dirname "$0")/.."
[ "$(id -u)" = 0 ] || { echo "realtimekit-bench.sh: run as root (it starts the buses and the daemons)" >&2; exit 1; }
seconds=${1:-20}
keep=${2:-}
sh scripts/install-packages.sh cmake make g++ pkg-config libsdl2-dev libpng-dev zlib1g-dev libxxhash-dev \
    libx11-dev libxext-dev libxrender-dev libbenchmark-dev xvfb xdotool stress-ng dbus-daemon polkitd rtkit util-linux
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMORVELIN_TESTS=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" --target window_pacing morvelin >/dev/null

run=$(mktemp -d /tmp/morvelin-rtkit.XXXXXX)
chmod 755 "$run"
pids=""
stop() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$run"
}
trap stop EXIT
trap 'exit 130' INT TERM

# The system bus: anyone may talk to anyone on it; the daemons' own policies are not needed.
cat >"$run/system.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$run/system</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
EOF
pids="$pids $(dbus-daemon --config-file="$run/system.conf" --fork --print-pid)"
chmod 666 "$run/system"
DBUS_SYSTEM_BUS_ADDRESS="unix:path=$run/system"
export DBUS_SYSTEM_BUS_ADDRESS

mkdir "$run/rules"
cat >"$run/rules/50-realtime.rules" <<'EOF'
// As a desktop session's processes are allowed (allow_active in RealtimeKit's policy).
polkit.addRule(function(action, subject) {
    if (action.id == "org.freedesktop.RealtimeKit1.acquire-real-time" ||
        action.id == "org.freedesktop.RealtimeKit1.acquire-high-priority")
        return polkit.Result.YES;
});
EOF
chmod -R a+rX "$run/rules"
unshare -m --propagation private sh -c \
    "mount --bind '$run/rules' /etc/polkit-1/rules.d && { /usr/lib/polkit-1/polkitd --no-debug >'$run/polkit.log' 2>&1 & echo \$! >'$run/polkit.pid'; }"
pids="$pids $(cat "$run/polkit.pid")"
/usr/libexec/rtkit-daemon >"$run/rtkit.log" 2>&1 &
pids="$pids $!"
mkdir "$run/home"
chown nobody "$run/home"
as_nobody() {
    setpriv --reuid nobody --regid nogroup --clear-groups --inh-caps=-all env HOME="$run/home" "$@"
}
pids="$pids $(as_nobody dbus-daemon --session --address="unix:path=$run/home/session" --fork --print-pid)"
session="unix:path=$run/home/session"
# Until both daemons are on the bus.
for _ in $(seq 50); do
    names=$(dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.ListNames 2>/dev/null || true)
    case "$names" in *RealtimeKit1*PolicyKit1* | *PolicyKit1*RealtimeKit1*) break ;; esac
    sleep 0.2
done

pacing() { # name, label, buses yes/no, stress-ng arguments...
    name=$1
    label=$2
    buses=$3
    shift 3
    stress-ng "$@" --timeout $((seconds + 40)) >/dev/null 2>&1 &
    beside=$!
    sleep 1
    echo "== $label: window_pacing --software --load as nobody, stress-ng $* beside"
    # From nobody's own directory: the load's stress-ng wants to write where it starts.
    if [ "$buses" = yes ]; then
        (cd "$run/home" && as_nobody env DBUS_SESSION_BUS_ADDRESS="$session" prlimit --rtprio=0 \
            "$pacing" --software --load --seconds "$seconds" --starts 1 >"$run/out.txt") || true
    else
        (cd "$run/home" && as_nobody env -u DBUS_SYSTEM_BUS_ADDRESS prlimit --rtprio=0 \
            "$pacing" --software --load --seconds "$seconds" --starts 1 >"$run/out.txt") || true
    fi
    cat "$run/out.txt"
    [ -z "$keep" ] || cp "$run/out.txt" "$keep/$name.txt"
    kill "$beside" 2>/dev/null || true
    wait "$beside" 2>/dev/null || true
    echo
}
pacing="$(pwd)/build-bench/bench/window_pacing"
cores=$(nproc)
pacing realtimekit-cpu "RealtimeKit" yes --cpu "$cores"
pacing ordinary-cpu "no RealtimeKit" no --cpu "$cores"
pacing realtimekit-io "RealtimeKit" yes --cpu "$cores" --io 4 --vm 2
pacing ordinary-io "no RealtimeKit" no --cpu "$cores" --io 4 --vm 2
