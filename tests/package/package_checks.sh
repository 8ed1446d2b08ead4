# Sourced by scripts/test.sh: the zip a player downloads, built twice by scripts/package.sh. It holds exactly
# the four files in one folder named after the version, its executable and both guides carry VERSION's
# number, the executable carries its manifest (read element by element) and its icon, its checksums verify,
# and both runs give the same bytes (the second in another build tree, so no build path may leak into the
# executable).
# Uses check/seen and ensure_packages from scripts/lib.sh.

# package_run LOG [VAR=VALUE...]: one run of scripts/package.sh; its output in LOG.out and LOG.err.
package_run() {
    local log=$1
    shift
    env "$@" bash scripts/package.sh >"$log.out" 2>"$log.err"
}

# package_fact REGEX: the lines of $facts (read_package.py's output) that begin with REGEX, or its last lines
# when there are none, so a failed check shows why.
package_fact() { grep -E "^($1)" <<<"$facts" || tail -n 3 <<<"$facts"; }

# The manifest and the icon inside the executable, from $facts; $v is VERSION with its dots escaped.
package_resource_checks() {
    check "the executable carries exactly one manifest, RT_MANIFEST 1" \
        seen "$(package_fact manifests:)" '^manifests: id=1 lang=[0-9]+$'
    check "the manifest is an assembly named TalentOverlay, version VERSION.0, for x86" \
        seen "$(package_fact 'manifest (root|identity):' | tr '\n' ' ')" \
        "^manifest root: \\{urn:schemas-microsoft-com:asm\\.v1\\}assembly manifestVersion=1\\.0 manifest identity: type=win32 name=TalentOverlay version=$v\\.0 processorArchitecture=x86 $"
    check "the manifest asks for the invoker's rights, without uiAccess" \
        seen "$(package_fact 'manifest execution level:')" '^manifest execution level: level=asInvoker uiAccess=false$'
    check "the manifest supports Windows 7, 8, 8.1 and 10/11" \
        seen "$(package_fact 'manifest supported OS:')" '^manifest supported OS: 7 8 8\.1 10/11$'
    check "the manifest depends on Common Controls 6 for x86" \
        seen "$(package_fact 'manifest dependency:')" \
        '^manifest dependency: type=win32 name=Microsoft\.Windows\.Common-Controls version=6\.0\.0\.0 processorArchitecture=x86 publicKeyToken=6595b64144ccf1df language=\*$'
    check "the manifest's dpiAware (Windows 7 to 8.1) is true/pm" \
        seen "$(package_fact 'manifest dpiAware:')" '^manifest dpiAware: true/pm$'
    check "the manifest's dpiAwareness (Windows 10 1607 and later) is PerMonitorV2, PerMonitor" \
        seen "$(package_fact 'manifest dpiAwareness:')" '^manifest dpiAwareness: PerMonitorV2, PerMonitor$'
    check "the manifest sets no activeCodePage" \
        seen "$(package_fact 'manifest activeCodePage:')" '^manifest activeCodePage: none$'
    check "the executable's first icon group, which Explorer shows, has id 1" \
        seen "$(package_fact 'icon groups:')" '^icon groups: 1( |$)'
    check "the icon group holds the sizes 16, 20, 24, 32, 40, 48, 64 and 256" \
        seen "$(package_fact 'icon sizes:')" '^icon sizes: 16 20 24 32 40 48 64 256$'
    local size images=""
    for size in 16 20 24 32 40 48 64; do
        images+=" ${size}x$size/32=${size}x$size/32 dib"
    done
    check "each icon image has the size its group entry claims: whole 32-bit bitmaps, and a PNG at 256" \
        seen "$(package_fact 'icon images:')" "^icon images:$images 256x256/32=256x256/32 png$"
}

package_same() {
    check_detail="$1 and $2 differ, or one is missing"
    cmp -s "$1" "$2"
}

package_checks() {
    ensure_packages python3-pefile
    local tmp version v status out zip hash facts folder f
    tmp=$(mktemp -d)
    version=$(head -n 1 VERSION)
    v=${version//./\\.}
    folder=talent-overlay-$version
    step "packaging the Windows download twice"
    package_run "$tmp/first" PACKAGE_BUILD_DIR=build/package
    status=$?
    check "scripts/package.sh succeeds" seen "$status" '^0$'
    if [[ $status -ne 0 ]]; then
        tail -n 20 "$tmp/first.err"
        rm -rf "$tmp"
        return
    fi
    out=$(tail -n 2 "$tmp/first.out")
    zip=$(tail -n 1 <<<"$out")
    hash=$(sha256sum "$zip" 2>/dev/null | cut -d ' ' -f 1)
    check "scripts/package.sh prints the zip's SHA-256, then its path" \
        seen "$(tr '\n' ' ' <<<"$out")" "^${hash:-none} /.*/dist/talent-overlay-$v-win32\\.zip $"
    cp "$zip" "$tmp/first.zip"

    facts=$(/usr/bin/python3 tests/package/read_package.py "$zip" "$tmp/files" 2>&1)
    f="talent-overlay-$v/"
    check "the zip holds one folder $folder/ with the executable, the two guides and SHA256SUMS, nothing else" \
        seen "$(package_fact entries:)" \
        "^entries: ${f}talent-overlay\\.exe\\|${f}使用说明\\.txt\\|${f}README-windows\\.txt\\|${f}SHA256SUMS$"
    check "every entry has the same time and mode, no extra field, no data descriptor; none is damaged" \
        seen "$(package_fact 'forms:|damaged:' | tr '\n' ' ')" \
        '^forms: 1 extra bytes: 0 data descriptors: 0 damaged: none $'
    check "the executable's version resource reads back as VERSION ($version)" \
        seen "$(package_fact 'version (strings|numbers):' | tr '\n' ' ')" \
        "^version strings: FileVersion=$v ProductVersion=$v OriginalFilename=talent-overlay\\.exe version numbers: file=$v\\.0 product=$v\\.0 $"
    check "the version resource names the program" seen "$(package_fact 'version names:')" \
        '^version names: [^|]+\|[^|]+$'
    package_resource_checks
    check "both guides name VERSION ($version), as the executable does, with no placeholder left" \
        seen "$(package_fact 'versions named:')" \
        "^versions named: executable=$v 使用说明\\.txt=$v README-windows\\.txt=$v placeholders left=0$"
    # Equal counts of line feeds and CRLFs mean no bare line feed.
    check "both guides are UTF-8 with a byte-order mark and CRLF line ends, for Notepad" \
        seen "$(package_fact '使用说明|README-windows' | sed -E 's/lines=([0-9]+) crlf=\1$/crlf-only/' | tr '\n' ' ')" \
        '^使用说明\.txt: bom=yes utf8=yes crlf-only README-windows\.txt: bom=yes utf8=yes crlf-only $'
    check "the packed executable is the one the Wine checks ran (build/win32)" \
        package_same "$tmp/files/$folder/talent-overlay.exe" build/win32/talent-overlay.exe
    check "SHA256SUMS verifies the executable" \
        seen "$(cd "$tmp/files/$folder" && LC_ALL=C sha256sum -c SHA256SUMS 2>&1)" '^talent-overlay\.exe: OK$'

    package_run "$tmp/second" PACKAGE_BUILD_DIR=build/package-again
    status=$?
    check "a second run, in another build tree, succeeds" seen "$status" '^0$'
    hash=$(sha256sum <"$tmp/first.zip" | cut -d ' ' -f 1)
    check "both runs give the same zip" \
        seen "$(sha256sum <"$zip" | cut -d ' ' -f 1) $(tail -n 2 "$tmp/second.out" | head -n 1)" "^$hash $hash$"
    rm -rf "$tmp" build/package-again
}
