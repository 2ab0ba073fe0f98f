#!/usr/bin/env bash
# Installs the build into a temporary prefix the way scripts/run-app.sh does (cmake --install
# BUILD --prefix PREFIX) and checks what the desktop and a terminal meet: every file in its
# place, the desktop entry and the AppStream metadata accepted by their validators and naming
# the installed program, the icon's renderings at the sizes their folders say, the installed
# program answering --version, --help and a wrong option with no display at all (and a plain
# start there ending with a message, not an abort), and scripts/uninstall.sh leaving no
# installed file behind.
# Usage: install.sh BUILD_DIR SOURCE_DIR
set -u

build=${1:?usage: install.sh BUILD_DIR SOURCE_DIR}
source_dir=${2:?usage: install.sh BUILD_DIR SOURCE_DIR}
for tool in desktop-file-validate appstreamcli identify; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 0
    fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() {
    echo "FAIL: $*"
    exit 1
}

id=org.quillory.Quillory
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 \
    || { cat "$work/install.log"; fail "cmake --install failed"; }

sizes=(16 22 24 32 48 64 128 256)
expected=(
    bin/quillory
    share/applications/$id.desktop
    share/metainfo/$id.metainfo.xml
    share/icons/hicolor/scalable/apps/$id.svg
)
for size in "${sizes[@]}"; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f | sed 's|^\./||' | sort) \
    || fail "the installed files differ from the expected ones (< expected, > installed)"
[[ -x "$prefix/bin/quillory" ]] || fail "bin/quillory is not executable"
for size in "${sizes[@]}"; do
    actual=$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png")
    [[ "$actual" == "${size}x${size}" ]] || fail "the ${size}x${size} icon is $actual"
done

# The desktop entry: valid, starting the installed program, matching the window's class.
entry="$prefix/share/applications/$id.desktop"
desktop-file-validate "$entry" >"$work/validate.log" 2>&1 || { cat "$work/validate.log"; fail "desktop-file-validate refused the entry"; }
! grep -E ': (error|warning):' "$work/validate.log" || fail "desktop-file-validate warned"
for line in "Exec=$prefix/bin/quillory" "Icon=$id" "StartupWMClass=Quillory" "Name=Quillory"; do
    grep -qxF "$line" "$entry" || fail "the desktop entry lacks the line $line"
done

# The metadata: valid, naming the entry, its newest release the program's version.
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 \
    || { cat "$work/appstream.log"; fail "appstreamcli refused the metadata"; }
grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" \
    || fail "the metadata does not name the desktop entry $id.desktop"

# The installed program on a terminal with no display and nothing of the user's.
run() {
    env -i PATH="$PATH" HOME="$work/home" LANG=C.UTF-8 "$prefix/bin/quillory" "$@" \
        >"$work/out" 2>"$work/err"
}
run --version
status=$?
[[ $status == 0 ]] || fail "--version ended with status $status: $(cat "$work/err")"
version=$(cat "$work/out")
[[ "$version" =~ ^Quillory\ [0-9]+(\.[0-9]+)+$ ]] || fail "--version printed «$version»"
release=$(grep -oE '<release version="[^"]+"' "$metainfo" | head -n1 | cut -d'"' -f2)
[[ "$version" == "Quillory $release" ]] || fail "the metadata's newest release is $release, the program says $version"

run --help
status=$?
[[ $status == 0 ]] || fail "--help ended with status $status: $(cat "$work/err")"
[[ "$(head -n1 "$work/out")" == "Uso: quillory [opzioni]" ]] || fail "--help printed: $(cat "$work/out")"
grep -q -- "--settings <percorso>" "$work/out" || fail "--help does not describe --settings"
[[ ! -s "$work/err" ]] || fail "--help wrote to standard error: $(cat "$work/err")"

run --colore
status=$?
[[ $status == 2 ]] || fail "a wrong option ended with status $status"
grep -qF "opzione sconosciuta «--colore»" "$work/err" || fail "a wrong option printed: $(cat "$work/err")"
[[ ! -s "$work/out" ]] || fail "a wrong option wrote to standard output"

# Started with no display at all: a message and status 1, not Qt's abort.
run
status=$?
[[ $status == 1 ]] || fail "started with no display, the program ended with status $status: $(cat "$work/err")"
grep -qF "nessun display grafico" "$work/err" || fail "started with no display, the program printed: $(cat "$work/err")"

# Removing it takes away every installed file.
HOME="$work/home" bash "$source_dir/scripts/uninstall.sh" "$prefix" >"$work/uninstall.log" 2>&1 \
    || { cat "$work/uninstall.log"; fail "uninstall.sh failed"; }
left=$(cd "$prefix" && find . -type f)
[[ -z "$left" ]] || fail "uninstall.sh left: $left"
echo "PASS"
