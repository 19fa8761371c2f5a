# Sourced by scripts/run and scripts/test: installs missing Debian packages.

# Packages every build needs.
BUILD_PACKAGES="cmake g++ make pkg-config googletest libgtest-dev libbenchmark-dev libspng-dev zlib1g-dev tcl8.6-dev tk8.6-dev tkdnd"
# Packages the tests need beyond a build: a display server for the window tests,
# clang with its runtime for the fuzzer.
TEST_PACKAGES="xvfb xdotool x11-apps x11-utils clang libclang-rt-dev"

# ensure_packages PKG...: installs those not yet installed, as root or through sudo.
ensure_packages() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    # tkdnd recommends unrelated desktop packages: keep to what is named.
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# start_display: gives the window tests an X display of their own when there is none.
# Sets DISPLAY and XVFB_PID; stop_display ends it.
start_display() {
    XVFB_PID=""
    if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then return 0; fi
    local n
    for n in $(seq 90 140); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        Xvfb ":$n" -noreset -nolisten tcp -screen 0 1280x1024x24 >/dev/null 2>&1 &
        XVFB_PID=$!
        export DISPLAY=":$n"
        local i
        for i in $(seq 1 50); do
            xdpyinfo >/dev/null 2>&1 && return 0
            sleep 0.1
        done
        kill "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=""
    done
    echo "could not start Xvfb" >&2
    return 1
}

stop_display() {
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
}
