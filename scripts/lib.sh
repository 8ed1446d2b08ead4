# Shared by the scripts: progress lines and installing what a fresh Debian machine lacks (idempotent).

step() { printf '== %s\n' "$*" >&2; }

apt_updated=0
# Installs the given Debian packages unless every one of them is installed already.
ensure_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [[ ${#missing[@]} -eq 0 ]] && return 0
    step "installing ${missing[*]}"
    local sudo=""
    [[ $(id -u) -ne 0 ]] && sudo=sudo
    if [[ $apt_updated -eq 0 ]]; then
        $sudo apt-get update -q >/dev/null
        apt_updated=1
    fi
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
}

# Configures and builds a CMake preset quietly; on failure shows the first errors and returns non-zero.
build_quietly() {
    local preset=$1
    step "configuring and building '$preset'"
    { cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j2 >/dev/null; } && return 0
    cmake --build --preset "$preset" -j1 2>&1 | grep -E 'error|Error' | head -n 40 >&2
    echo "build '$preset' failed" >&2
    return 1
}

install_native_tools() {
    ensure_packages cmake make g++ libgtest-dev libbenchmark-dev zlib1g-dev pkg-config
}

# check NAME COMMAND...: counts one passed or failed check; the command leaves what it saw in check_detail.
check_detail=""
check() {
    local name=$1
    shift
    check_detail=""
    if "$@"; then
        passed=$((passed + 1))
        printf 'ok    %s\n' "$name"
    else
        failed=$((failed + 1))
        printf 'FAIL  %s: %s\n' "$name" "$check_detail"
    fi
}

# same VALUE WANTED: whether what was seen is exactly what was wanted.
same() {
    check_detail="saw '$1', wanted '$2'"
    [[ $1 == "$2" ]]
}

# seen VALUE REGEX: whether what was seen matches what was wanted.
seen() {
    check_detail="saw '$1', wanted /$2/"
    [[ $1 =~ $2 ]]
}
