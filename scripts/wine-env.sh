# Sourced by every script that runs the Windows build. `wine_env_start` installs what is missing, makes a
# Wine prefix inside the build tree, starts Xvfb unless a display is given, and keeps one wine server up;
# `wine_env_stop` ends only what wine_env_start started. Code page 936 for non-Unicode programs, unless a
# check runs one under another locale.
#
# Where the kernel cannot run 32-bit x86 code itself (some virtual machines), the 32-bit Wine loader runs
# under qemu-i386 user emulation, registered with binfmt_misc; the wine server stays native (wine64's), since
# an emulated one cannot attach to other processes for cross-process reads.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

WINE_ROOT=${WINE_ROOT:-$PWD/build/wine}
export WINEARCH=win32 WINEPREFIX=$WINE_ROOT/prefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d${WINE_EXTRA_OVERRIDES:+;$WINE_EXTRA_OVERRIDES}"
export LC_ALL=zh_CN.UTF-8

wine_started_xvfb=""
wine_started_server=""

can_run_32bit() { /usr/lib/wine/wine --version >/dev/null 2>&1; }

install_wine_tools() {
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        step "enabling the i386 architecture"
        dpkg --add-architecture i386
        apt_updated=0
    fi
    ensure_packages g++-mingw-w64-i686 wine wine32:i386 wine64 libgl1:i386 libglx-mesa0:i386 x11-apps \
        libgl1-mesa-dri:i386 xvfb xauth xdotool imagemagick fonts-wqy-zenhei locales
    if ! locale -a 2>/dev/null | grep -qi '^zh_CN.utf8$'; then
        step "generating the zh_CN.UTF-8 locale"
        sed -i 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' /etc/locale.gen
        locale-gen >/dev/null
    fi
    if ! can_run_32bit; then install_i386_emulation; fi
}

# The URIs (and key) of the machine's own entry for its main suite, e.g. "bookworm": from the deb822 files
# under /etc/apt/sources.list.d/ first, else from the one-line entries of /etc/apt/sources.list. Prints
# "URIS<TAB>SIGNED-BY"; nothing when no entry names the suite.
main_suite_source() {
    local suite=$1 root=${APT_ROOT:-/etc/apt} file
    # Stanzas are separated by blank lines; a continued field (an inline key) is left out.
    for file in "$root"/sources.list.d/*.sources; do
        [[ -r $file ]] && { cat "$file"; echo; }
    done | awk -v suite="$suite" '
        function flush() {
            if (!done && uris != "" && types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " suite " ") &&
                tolower(enabled) != "no") {
                printf "%s\t%s\n", uris, signed
                done = 1
            }
            types = suites = uris = signed = enabled = ""
        }
        /^#/ || /^[ \t]+[^ \t]/ { next }
        /^[ \t]*$/ { flush(); next }
        {
            key = tolower($0); sub(/:.*/, "", key)
            value = $0; sub(/^[^:]*:[ \t]*/, "", value); sub(/[ \t]+$/, "", value)
            if (key == "types") types = value
            else if (key == "suites") suites = value
            else if (key == "uris") uris = value
            else if (key == "signed-by") signed = value
            else if (key == "enabled") enabled = value
        }
        END { flush() }
    ' | grep . && return 0
    [[ -r $root/sources.list ]] || return 0
    # deb [option=value ...] URI SUITE COMPONENT...
    awk -v suite="$suite" '
        $1 == "deb" {
            i = 2
            signed = ""
            if ($2 ~ /^\[/)
                for (; i <= NF; i++) {
                    if ($i ~ /^\[?signed-by=/) {
                        signed = $i
                        sub(/^\[?signed-by=/, "", signed)
                        sub(/\]$/, "", signed)
                    }
                    if ($i ~ /\]$/) { i++; break }
                }
            if ($(i + 1) == suite) { printf "%s\t%s\n", $i, signed; exit }
        }
    ' "$root/sources.list"
}

# qemu 7.2 (bookworm) makes every Wine start take minutes; the backported 10.x does not. The backports
# entry uses the mirror the machine already uses for its main suite.
install_i386_emulation() {
    local sources=${APT_ROOT:-/etc/apt}/sources.list.d/bookworm-backports.sources
    if grep -q bookworm /etc/os-release && [[ ! -e $sources ]]; then
        local found uris signed
        found=$(main_suite_source bookworm)
        uris=${found%%$'\t'*}
        signed=${found#*$'\t'}
        if [[ -z $uris ]]; then
            echo "no apt source names bookworm; cannot add bookworm-backports" >&2
            return 1
        fi
        step "adding bookworm-backports for qemu-user-static ($uris)"
        printf '%s\n' 'Types: deb' "URIs: $uris" 'Suites: bookworm-backports' 'Components: main' \
            "Signed-By: ${signed:-/usr/share/keyrings/debian-archive-keyring.gpg}" >"$sources"
        apt_updated=0
    fi
    local version
    version=$(dpkg-query -W -f='${Version}' qemu-user-static 2>/dev/null || true)
    if [[ -z $version ]] || dpkg --compare-versions "$version" lt 1:8; then
        step "installing qemu-user-static from backports"
        [[ $apt_updated -eq 1 ]] || { apt-get update -q >/dev/null; apt_updated=1; }
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends -t bookworm-backports \
            qemu-user-static >/dev/null
    fi
    local binfmt=/proc/sys/fs/binfmt_misc
    mountpoint -q $binfmt || mount -t binfmt_misc binfmt_misc $binfmt
    if [[ ! -e $binfmt/qemu-i386 ]] || ! grep -q /usr/bin/qemu-i386-static $binfmt/qemu-i386; then
        step "registering qemu-i386 for 32-bit x86 programs"
        [[ -e $binfmt/qemu-i386 ]] && echo -1 >$binfmt/qemu-i386
        printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:FOC' \
            >$binfmt/register
    fi
    can_run_32bit || { echo "32-bit programs still cannot run" >&2; return 1; }
}

wine_env_start() {
    install_wine_tools || return 1
    mkdir -p "$WINE_ROOT"
    if [[ -z ${DISPLAY:-} ]]; then
        step "starting Xvfb"
        # The background job empties the file, maybe only after the wait below has read it: one left by an
        # earlier run would then name another server's display, or none.
        rm -f "$WINE_ROOT/display"
        Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$WINE_ROOT/display" 2>"$WINE_ROOT/xvfb.log" &
        wine_started_xvfb=$!
        timeout 20 bash -c "until [[ -s '$WINE_ROOT/display' ]]; do sleep 0.1; done" || return 1
        export DISPLAY=:$(cat "$WINE_ROOT/display")
    fi
    if [[ ! -e $WINEPREFIX/system.reg ]]; then
        step "creating the Wine prefix (a minute or two)"
        timeout 600 wine wineboot -i >/dev/null 2>&1
        timeout 120 wineserver -w
        # Without a window manager every hide or destroy of a window would stall for 2 s.
        timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
        # Chinese glyphs for the dialog and panel fonts under every locale, as Windows' own font links give
        # them; without these only a Chinese locale draws them, and other locales show boxes.
        local face
        for face in Tahoma "MS Shell Dlg" Verdana; do
            timeout 60 wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
                /v "$face" /t REG_MULTI_SZ /d 'wqy-zenhei.ttc,WenQuanYi Zen Hei' /f >/dev/null 2>&1
        done
        timeout 120 wineserver -w
    fi
    # One server for the whole run: later program starts then take a fraction of a second.
    /usr/lib/wine/wineserver64 -p &
    wine_started_server=$!
    sleep 0.5
}

wine_env_stop() {
    if [[ -n $wine_started_server ]]; then
        timeout 20 wineserver -k 2>/dev/null
        wait "$wine_started_server" 2>/dev/null
        wine_started_server=""
    fi
    if [[ -n $wine_started_xvfb ]]; then
        kill "$wine_started_xvfb" 2>/dev/null
        wait "$wine_started_xvfb" 2>/dev/null
        wine_started_xvfb=""
    fi
}
