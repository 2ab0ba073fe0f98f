# What the measurements on a busy disk share (bench/busydisk.sh, bench/slowdisk.sh), sourced once
# the caller has read build and display from its arguments: the tools they need, the session of
# lib/session.bash on that display, and the disk's load with a watch on the main thread's syncs.

for tool in Xvfb xdotool xprop strace dd; do
    command -v "$tool" >/dev/null || { echo "needs $tool"; exit 1; }
done

source "$(dirname "${BASH_SOURCE[0]}")/session.bash"
find_launcher "$build/bench"
start_display "$display"
xprop -root -spy >/dev/null 2>&1 &

load_pid= strace_pid=
stop_helpers() {
    [[ -n "$load_pid" ]] && kill "$load_pid" 2>/dev/null
    [[ -n "$strace_pid" ]] && kill "$strace_pid" 2>/dev/null
    load_pid= strace_pid=
}
trap 'stop_helpers; cleanup' EXIT

# Keeps the notes folder's file system busy with a loop of `dd ... conv=fsync` writing 300 MB at a
# time, and records the fsync calls of the application's main thread alone (strace without -f)
# in $work/fsyncs.txt.
load_disk() {
    (while :; do dd if=/dev/zero of="$work/load" bs=1M count=300 conv=fsync status=none; done) &
    load_pid=$!
    strace -qq -T -e trace=fsync,fdatasync -o "$work/fsyncs.txt" -p "$app_pid" &
    strace_pid=$!
    sleep 1
}
