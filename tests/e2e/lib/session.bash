# What every end-to-end script needs to run the real application in isolation: a temporary
# home with its own settings, its own X server on a free display, and a clean end. Sourced by
# tests/e2e/*.sh (it sits outside their glob, so it is no test of its own).
#
#   source "$(dirname "${BASH_SOURCE[0]}")/lib/session.bash"
#   e2e_require Xvfb xdotool          # SKIP (exit 0) when a tool is missing
#   e2e_session [--in-memory]         # $work, $notes, HOME/XDG_* and the cleanup trap
#   e2e_settings 'appearance=light'   # Quillory.ini naming $notes, plus extra lines
#   e2e_start_xvfb                    # DISPLAY
#   e2e_start_app; e2e_wait_for_window  # $app_pid, $window, X/Y/WIDTH/HEIGHT
#   e2e_shot_until NAME CONDITION     # $work/NAME.png once CONDITION holds on it
#   ...
#   e2e_stop_app || fail "..."        # SIGTERM; fails unless the status is 0
#
# A script may define `on_fail` to print more (the notes folder, a peer's log) before exiting.

e2e_require() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool is not installed"
            exit 0
        fi
    done
}

fail() {
    echo "FAIL: $*"
    if declare -F on_fail >/dev/null; then
        on_fail
    fi
    if [[ -f "${work:-}/quillory.log" ]]; then
        echo "--- application output ---"
        cat "$work/quillory.log"
    fi
    exit 1
}

# Running, not merely waiting to be reaped.
alive() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) && [[ "$state" != Z* ]]
}

# Polls a condition for three seconds: a command with its arguments, or one string to evaluate
# (for conditions written with [[ ]]).
eventually() {
    local _
    for _ in $(seq 30); do
        if [[ $# -eq 1 ]]; then
            eval "$1" && return 0
        else
            "$@" && return 0
        fi
        sleep 0.1
    done
    return 1
}

e2e_cleanup() {
    # Background subshells inherit the trap; only the script itself tears the session down.
    [[ "$BASHPID" == "$e2e_main_shell" ]] || return 0
    [[ -n "$app_pid" ]] && kill -KILL "$app_pid" 2>/dev/null
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}

# Everything the application reads or writes lives in the temporary folder $work. The session
# bus points at nothing, so no desktop service of the machine running the tests answers.
# --in-memory puts $work on /dev/shm where it is a tmpfs, for a script that times a save: an
# fsync on a disk shared with the rest of the suite waits for the journal to take in every
# other test's writes, 1-1.5 s at times, which no work of the application's own can shorten.
e2e_session() {
    local parent=${TMPDIR:-/tmp}
    if [[ "${1:-}" == --in-memory && -d /dev/shm && -w /dev/shm ]] \
        && [[ "$(stat -f -c %T /dev/shm 2>/dev/null)" == tmpfs ]]; then
        parent=/dev/shm
    fi
    work=$(mktemp -d -p "$parent")
    notes="$work/notes"
    xvfb_pid=
    app_pid=
    window=
    e2e_main_shell=$BASHPID
    trap e2e_cleanup EXIT
    export HOME="$work/home"
    export XDG_CONFIG_HOME="$work/config"
    export XDG_DATA_HOME="$work/data"
    export XDG_RUNTIME_DIR="$work/runtime"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
    export QT_QPA_PLATFORM=xcb
    unset WAYLAND_DISPLAY
    mkdir -p "$HOME" "$XDG_CONFIG_HOME/Quillory" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$notes"
    chmod 700 "$XDG_RUNTIME_DIR"
}

# The settings file naming $notes (or the folder given with --notes DIR), then any extra lines.
e2e_settings() {
    local folder="$notes"
    if [[ "${1:-}" == --notes ]]; then
        folder=$2
        shift 2
    fi
    {
        printf '[General]\nnotesDirectory=%s\n' "$folder"
        local line
        for line in "$@"; do
            printf '%s\n' "$line"
        done
    } > "$XDG_CONFIG_HOME/Quillory/Quillory.ini"
}

# Our own X server on the first free display.
e2e_start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    local _
    for _ in $(seq 100); do
        [[ -s "$work/display" ]] && break
        sleep 0.1
    done
    [[ -s "$work/display" ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n1 "$work/display")"
}

# Starts the application (arguments are passed on) with its output appended to the log.
e2e_start_app() {
    (trap - EXIT; exec "$binary" "$@") >>"$work/quillory.log" 2>&1 &
    app_pid=$!
}

# Waits for the application's main window; activates it and reads its geometry.
e2e_wait_for_window() {
    local _
    window=
    for _ in $(seq 150); do
        window=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1)
        [[ -n "$window" ]] && break
        alive "$app_pid" || fail "the application ended before its window appeared"
        sleep 0.1
    done
    [[ -n "$window" ]] || fail "the main window did not appear"
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    eval "$(xdotool getwindowgeometry --shell "$window")"
}

# Takes a screenshot of the window into $work/$1.png again until the condition $2 holds (ten
# seconds at most): what a key changes is painted in a later turn, on a loaded machine well
# after any fixed pause.
e2e_shot_until() {
    local _
    for _ in $(seq 50); do
        import -display "$DISPLAY" -window "$window" "$work/$1.png" || fail "screenshot $1 failed"
        eval "$2" && return 0
        sleep 0.2
    done
    return 1
}

# Ends the application with SIGTERM (SIGKILL after ten seconds); returns its exit status.
e2e_stop_app() {
    ( trap - EXIT; sleep 10; kill -KILL "$app_pid" 2>/dev/null ) &
    local watchdog=$! status
    # When the signal went, in microseconds, for a script that times the end: read by the shell
    # itself after the watchdog started, so that it measures the application rather than the
    # start of programs on a busy machine.
    e2e_term_sent=${EPOCHREALTIME/./}
    kill -TERM "$app_pid"
    wait "$app_pid"
    status=$?
    kill "$watchdog" 2>/dev/null
    app_pid=
    return "$status"
}
