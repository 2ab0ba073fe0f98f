# What the hand-run measurements of the real binary share, sourced by bench/*.sh: a temporary
# folder ($work) removed on exit with the application ($app_pid, set by the caller) and the
# private X server, the clocks, start_display for a home of its own and that X server, and
# launch_until_mapped to start the application and learn when its window is mapped.

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    [[ -n "$app_pid" ]] && kill -KILL "$app_pid" 2>/dev/null
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

now_ms() { date +%s%3N; }
# CPU time of the process so far (user + system), in milliseconds.
cpu_ms() {
    local ticks
    ticks=$(awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null) || return 1
    echo $(( ticks * 1000 / $(getconf CLK_TCK) ))
}

# The application's home, settings and runtime folders under $work, no session bus, X11 only,
# and an Xvfb of its own on a free display, or on the display $1 (":97") when given.
start_display() {
    export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
    export XDG_RUNTIME_DIR="$work/runtime" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
    export QT_QPA_PLATFORM=xcb
    unset WAYLAND_DISPLAY
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    # A display number given (":96"), or QUILLORY_BENCH_DISPLAY, is taken rather than a free one.
    local wanted="${1:-${QUILLORY_BENCH_DISPLAY:-}}"
    if [[ -n "$wanted" ]]; then
        echo "${wanted#:}" >"$work/display"
        Xvfb "$wanted" -screen 0 1280x800x24 -nolisten tcp 2>"$work/xvfb.log" &
        for _ in $(seq 100); do [[ -S "/tmp/.X11-unix/X${wanted#:}" ]] && break; sleep 0.05; done
    else
        Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    fi
    xvfb_pid=$!
    for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
    export DISPLAY=":$(head -n1 "$work/display")"
}

# The tool that starts the application and reports its window's mapping, built beside it with
# -DQUILLORY_BUILD_BENCH=ON; $1 is the build's bench/ folder. Sets launcher.
find_launcher() {
    launcher="$1/quillory_launch_until_mapped"
    [[ -x "$launcher" ]] || { echo "needs $launcher (a build with -DQUILLORY_BUILD_BENCH=ON)"; exit 1; }
}

# Starts $binary with the settings file $1, its output into $2, and waits, reading a pipe, until
# the X server maps its window; nothing polls for it meanwhile. Sets start, app_pid,
# launcher_pid and mapped_ms (from the start).
launch_until_mapped() {
    local report="$work/mapped" fd
    rm -f "$report"
    mkfifo "$report"
    start=$(now_ms)
    "$launcher" "$report" "$binary" --settings "$1" >"$2" 2>&1 &
    launcher_pid=$!
    # Opened for reading and writing, the pipe never blocks its opening; the tool writes an empty
    # line when the application shows no window.
    exec {fd}<>"$report"
    app_pid=
    read -t 60 -r app_pid mapped_ms <&"$fd"
    exec {fd}<&-
    [[ -n "$app_pid" ]] || { echo "no window"; cat "$2"; exit 1; }
}

# Waits until $app_pid's CPU time has not moved by more than $1 ms for a second: its work is
# over. Sets idle_at, when it last moved.
wait_until_idle() {
    local last_cpu cpu last_change
    last_cpu=$(cpu_ms "$app_pid")
    last_change=$(now_ms)
    while (( $(now_ms) - last_change < 1000 )); do
        sleep 0.05
        cpu=$(cpu_ms "$app_pid") || return
        if (( cpu > last_cpu + $1 )); then
            last_cpu=$cpu
            last_change=$(now_ms)
        fi
    done
    idle_at=$last_change
}

# Ends the application that launch_until_mapped started, and waits for it.
quit_app() {
    kill "$app_pid" 2>/dev/null
    wait "$launcher_pid" 2>/dev/null
    app_pid=
}
