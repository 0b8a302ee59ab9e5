# Sourced by run.sh and test.sh: installs what the build needs (only what is
# missing), and sets up ccache so a fresh clone in another folder still hits it.

CORVANE_PACKAGES=(
    g++ cmake make ninja-build pkg-config
    juce-modules-source
    libjpeg-dev libpng-dev zlib1g-dev libtiff-dev libsqlite3-dev libcurl4-gnutls-dev
    libfreetype-dev libfontconfig1-dev
    cimg-dev libpotrace-dev libimagequant-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth x11-utils fonts-dejavu-core libx11-dev libxtst-dev
    # gsettings: the toolkit's theme query, which the batch tests see refused
    libglib2.0-bin
    ccache
)

# The fuzz build's compiler, with its sanitizer and libFuzzer runtimes and its OpenMP
# (tools/fuzz/build.sh installs them).
CORVANE_FUZZ_PACKAGES=(clang libclang-rt-14-dev libomp-dev)

corvane_missing_packages() {
    # One dpkg-query for all: a launch of an up-to-date build should cost next to nothing.
    local installed
    installed=$(dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>/dev/null | awk '/install ok installed$/ { print $1 }')
    local missing=() p
    for p in "$@"; do
        grep -qx -- "$p" <<<"$installed" || missing+=("$p")
    done
    echo "${missing[@]}"
}

corvane_install_packages() {
    local missing
    missing=$(corvane_missing_packages "$@")
    [ -z "$missing" ] && return 0
    echo "Installing missing packages: $missing" >&2
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    # Wait for another package manager's lock rather than failing at once.
    local lock=(-o DPkg::Lock::Timeout=600)
    $sudo apt-get "${lock[@]}" update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get "${lock[@]}" install -y -qq $missing
}

corvane_setup() {
    # The package check is skipped while nothing has been installed or removed since
    # it last passed (dpkg's status file is older than the stamp).
    local stamp="$CORVANE_ROOT/build/.packages-checked"
    if [ ! -f "$stamp" ] || [ /var/lib/dpkg/status -nt "$stamp" ] || [ "$CORVANE_ROOT/tools/setup.sh" -nt "$stamp" ]; then
        corvane_install_packages "${CORVANE_PACKAGES[@]}"
        mkdir -p "$CORVANE_ROOT/build" && touch "$stamp"
    fi
    export CCACHE_BASEDIR="$CORVANE_ROOT"
    export CCACHE_NOHASHDIR=true
    export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
    CORVANE_JOBS="${CORVANE_JOBS:-$(nproc)}"
}
