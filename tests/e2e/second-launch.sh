#!/usr/bin/env bash
# Later launches of the application while an instance runs. While the instance does not answer
# (stopped with SIGSTOP) a launch ends with status 1 and says why, on stderr and, with a screen,
# in a message box; earlier launches that filled the instance's queue of connections never make
# a later one hang. Once the instance runs again, each launch hands over to it with status 0.
# The folder is large enough that every launch ends while it is still reading it.
# Usage: second-launch.sh PATH_TO_QUILLORY
set -u

binary=${1:?usage: second-launch.sh PATH_TO_QUILLORY}
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
e2e_require Xvfb xdotool timeout
e2e_session
for i in $(seq 3000); do
    printf 'Nota numero %d.\n' "$i" > "$notes/Nota $i.txt"
done
e2e_settings
e2e_start_xvfb
e2e_start_app
e2e_wait_for_window
message="Quillory è già aperto ma non risponde."

kill -STOP "$app_pid"
# Ten launches at once, without a screen of their own (so without a box): more than the queue
# holds.
launches=()
for i in $(seq 10); do
    ( trap - EXIT; QT_QPA_PLATFORM=offscreen timeout 20 "$binary" >"$work/launch$i.log" 2>&1; echo $? >"$work/launch$i.status" ) &
    launches+=($!)
done
wait "${launches[@]}"
for i in $(seq 10); do
    status=$(cat "$work/launch$i.status")
    [[ "$status" == 1 ]] || fail "launch $i ended with status $status: $(cat "$work/launch$i.log")"
    grep -qF "$message" "$work/launch$i.log" || fail "launch $i did not say why: $(cat "$work/launch$i.log")"
done

# With a screen: the message box, answered with Return.
( trap - EXIT; exec timeout 30 "$binary" ) >"$work/boxed.log" 2>&1 &
boxed=$!
box=
for _ in $(seq 150); do
    box=$(xdotool search --onlyvisible --name '^Quillory$' 2>/dev/null | head -n1)
    [[ -n "$box" ]] && break
    alive "$boxed" || fail "the launch ended without a message box: $(cat "$work/boxed.log")"
    sleep 0.1
done
[[ -n "$box" ]] || fail "the launch showed no message box"
grep -qF "$message" "$work/boxed.log" || fail "the launch with a screen said nothing on stderr"
xdotool windowfocus --sync "$box" key Return
wait "$boxed"
status=$?
[[ "$status" == 1 ]] || fail "the launch with a message box ended with status $status"

kill -CONT "$app_pid"
for i in $(seq 5); do
    timeout 10 "$binary" >>"$work/quillory.log" 2>&1 || fail "once running again, the instance did not take launch $i (status $?)"
done
alive "$app_pid" || fail "the instance ended"
e2e_stop_app || fail "the application did not end cleanly"
echo "PASS"
