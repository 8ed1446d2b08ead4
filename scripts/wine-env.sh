# Sourced by every script that runs the Windows build. `wine_env_start` installs what is missing, makes a
# Wine prefix inside the build tree, starts Xvfb unless a display is given, and keeps one wine server up;
# `wine_env_stop` ends only what wine_env_start started. `wine_dpi_set DPI` and `wine_dpi_restore` change
# the prefix's display scaling and put it back (wine_env_stop puts it back too). Code page 936 for
# non-Unicode programs, unless a check runs one under another locale.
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

# Xvfb on a free display number, which DISPLAY then names.
start_xvfb() {
    step "starting Xvfb"
    # The background job empties the file, maybe only after the wait below has read it: one left by an
    # earlier run would then name another server's display, or none.
    rm -f "$WINE_ROOT/display"
    Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$WINE_ROOT/display" 2>"$WINE_ROOT/xvfb.log" &
    wine_started_xvfb=$!
    timeout 20 bash -c "until [[ -s '$WINE_ROOT/display' ]]; do sleep 0.1; done" || return 1
    DISPLAY=:$(cat "$WINE_ROOT/display")
    export DISPLAY
}

stop_xvfb() {
    [[ -n $wine_started_xvfb ]] || return 0
    kill "$wine_started_xvfb" 2>/dev/null
    wait "$wine_started_xvfb" 2>/dev/null
    wine_started_xvfb=""
}

# One server for the whole run: later program starts then take a fraction of a second. The first program
# of a session starts Wine's services and desktop, which keep that program's error output open until the
# server ends; a harmless first program with its output elsewhere keeps them off any later command's pipe.
start_wine_server() {
    /usr/lib/wine/wineserver64 -p &
    wine_started_server=$!
    sleep 0.5
    timeout 120 wine cmd /c exit </dev/null >/dev/null 2>&1
}

stop_wine_server() {
    [[ -n $wine_started_server ]] || return 0
    timeout 20 wineserver -k 2>/dev/null
    wait "$wine_started_server" 2>/dev/null
    wine_started_server=""
}

wine_env_start() {
    install_wine_tools || return 1
    mkdir -p "$WINE_ROOT"
    if [[ -z ${DISPLAY:-} ]]; then start_xvfb || return 1; fi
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
    start_wine_server
    # A run ended while the prefix was at another display scaling left it so; every check expects its own.
    if [[ -e $WINE_DPI_SAVED ]]; then wine_dpi_restore || return 1; fi
}

# Ends every Wine program of the prefix, then starts the server again, and the display too when it is ours:
# Wine reads the display scaling only when the server and the desktop start.
wine_env_restart() {
    stop_wine_server
    if [[ -n $wine_started_xvfb ]]; then
        stop_xvfb
        start_xvfb || return 1
    fi
    start_wine_server
}

wine_env_stop() {
    # The prefix's own scaling back before the server goes; the next start would restore it otherwise.
    if [[ -e $WINE_DPI_SAVED && -n $wine_started_server ]]; then put_back_logpixels; fi
    stop_wine_server
    stop_xvfb
}

# Display scaling: LogPixels (REG_DWORD) under HKCU\Control Panel\Desktop, which wins over the machine's
# value. The prefix's own value ("none" when it had none) is kept in a file until it is back, so that a run
# ended at another DPI, even by a kill, is put right by the next wine_env_start.
WINE_DPI_KEY='HKCU\Control Panel\Desktop'
WINE_DPI_SAVED=$WINE_ROOT/logpixels.saved

# The prefix's LogPixels now: a number, or "none".
logpixels_now() {
    local value
    value=$(timeout 60 wine reg query "$WINE_DPI_KEY" /v LogPixels 2>/dev/null | tr -d '\r' |
        awk '$1 == "LogPixels" {print $3}')
    if [[ -n $value ]]; then echo $((value)); else echo none; fi
}

# Sets the prefix to DPI (96 is 100 %, 144 is 150 %) and restarts; every Wine program of the prefix ends.
wine_dpi_set() {
    local dpi=$1
    [[ -e $WINE_DPI_SAVED ]] || logpixels_now >"$WINE_DPI_SAVED"
    step "setting the prefix to $dpi DPI"
    timeout 60 wine reg add "$WINE_DPI_KEY" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 &&
        [[ $(logpixels_now) == "$dpi" ]] && wine_env_restart
}

# Writes the prefix's own LogPixels back, without a restart.
put_back_logpixels() {
    local saved
    saved=$(cat "$WINE_DPI_SAVED")
    if [[ $saved == none ]]; then
        timeout 60 wine reg delete "$WINE_DPI_KEY" /v LogPixels /f >/dev/null 2>&1
    else
        timeout 60 wine reg add "$WINE_DPI_KEY" /v LogPixels /t REG_DWORD /d "$saved" /f >/dev/null 2>&1
    fi
    [[ $(logpixels_now) == "$saved" ]] || { echo "the prefix's LogPixels could not be put back" >&2; return 1; }
    rm -f "$WINE_DPI_SAVED"
}

# Puts the prefix back to its own scaling and restarts; every Wine program of the prefix ends.
wine_dpi_restore() {
    [[ -e $WINE_DPI_SAVED ]] || return 0
    step "putting the prefix back to its own DPI"
    put_back_logpixels && wine_env_restart
}
