# Sourced by scripts/test.sh after tests/wine/wine_tests.sh: the program under systems whose code page for
# non-Unicode programs is not 936. Wine takes that code page from the locale: C.UTF-8 gives 1252 (an English
# Windows), zh_TW.UTF-8 gives 950 (Traditional Chinese). Every caption is read back as the window holds it,
# and the four lines as the font received them, from Wine's trace of ID3DXFont::DrawTextW. (The fatal box
# under 1252 is one row of the missing libraries in wine_tests.sh.)

# The four panel lines of the last whole frame in a +d3dx trace, top to bottom, one a line in UTF-8. Wine
# writes each unit beyond ASCII as a backslash and four hex digits.
traced_lines() {
    grep -a 'ID3DXFontImpl_DrawTextW' "$1" | perl -CO -ne '
        next unless /string L"(.*)", in_count -?\d+, rect \(1,(\d+)\)/;
        my ($text, $top) = ($1, $2);
        $text =~ s/\\([0-9a-f]{4})|\\(.)/defined $1 ? chr(hex $1) : $2/ge;
        @frame = () if $top == 50;
        push @frame, $text;
        @last = @frame if @frame == 4;
        END { print "$_\n" for @last }'
}

# Starts the program under locale $1 with the font's calls traced into $2, and waits for its main window.
start_program_in() {
    end_process "$program_pid"
    LC_ALL=$1 WINEDEBUG=+d3dx wine "$PROGRAM" >"$WORK/program.log" 2>"$2" &
    program_pid=$!
    drive wait "$MAIN_TITLE" 40000 >/dev/null
}

# The day line traced at local hour $2 or $3 (read before and after), as the native build composes it for
# that hour and the minute and second the line shows: "match", else what was seen.
day_line_fits() {
    local line=$1 minute second hour native
    read -r _ minute second <<<"$(grep -o '[0-9]\+' <<<"$line" | tr '\n' ' ')"
    for hour in "$2" "$3"; do
        native=$(field dayLine "$(build/native/tests/refresh_check day "$((10#$hour))" "${minute:-0}" "${second:-0}")")
        [[ -n $minute && $native == "$(cp936_hex "$line")" ]] && { echo match; return; }
    done
    echo "'$line' at hour $2/$3"
}

# The pixels of the three lower panel lines (the day line's seconds move) from whole frames: screenshots into
# $1 until two in a row agree. Prints their checksum, or "torn" when none do within the bound, which only
# guards against a hang.
lower_lines_pixels() {
    local now previous=torn
    for _ in $(seq 30); do
        import -window root "$1"
        now=$(convert "$1" -crop "$(overlay_region 500 120 0 95)" +repage rgb:- | md5sum | cut -c1-32)
        [[ $now == "$previous" ]] && { echo "$now"; return; }
        previous=$now
    done
    echo torn
}

# How many pixels of the three lower panel lines (the crop lower_lines_pixels takes) differ between screenshots
# $1 and $2 by more than 8 levels in some channel; "unreadable" when either crop cannot be read.
differing_pixels() {
    perl -e '
        local $/;
        my ($x, $y) = map { open my $in, "<:raw", $_; [unpack "C*", <$in> // ""] } @ARGV;
        print "unreadable\n" and exit if !@$x || @$x != @$y;
        my $count = 0;
        for (my $i = 0; $i < @$x; $i += 3) {
            $count++ if grep { abs($x->[$i + $_] - $y->[$i + $_]) > 8 } 0 .. 2;
        }
        print "$count\n"' <(convert "$1" -crop "$(overlay_region 500 120 0 95)" +repage rgb:-) \
        <(convert "$2" -crop "$(overlay_region 500 120 0 95)" +repage rgb:-)
}

# Each locale as "LOCALE:CODE PAGE".
LOCALES=(C.UTF-8:1252 zh_TW.UTF-8:950)

wine_checks_locale() {
    local main_captions=$'By：Tarvo\n天赋选择\n砍倒\n致命一击\n没带以上天赋\n初始化'
    local row locale page box
    stop_started
    for row in "${LOCALES[@]}"; do
        locale=${row%:*} page=${row#*:}
        step "Wine: the main window and the timed box under $locale (code page $page)"
        check "[$page] Wine gives the program code page $page" \
            same "$(LC_ALL=$locale timeout 60 wine "$DRIVER" codepage - | tr -d '\r')" "$page"
        start_program_in "$locale" /dev/null
        check "[$page] the main window's title and captions read as they should" \
            same "$(drive captions "$MAIN_TITLE")" "$main_captions"
        drive click "$MAIN_TITLE" "初始化" >/dev/null
        drive wait "提示" 20000 >/dev/null
        box=$(drive captions "提示")
        check "[$page] the timed box is titled 提示" same "$(head -n1 <<<"$box")" 提示
        check "[$page] the timed box says 请在泉水内启动！" same "$(tail -n +2 <<<"$box" | grep -x '请在泉水内启动！')" \
            请在泉水内启动！
        drive ok "提示" >/dev/null
        end_process "$program_pid"
    done

    step "Wine: the four lines under code page 936, for comparison"
    start_game gamesim/scenarios/midgame.txt
    # The clock held still, so that its line is the same in every run.
    apply_game_change "$(cat gamesim/scenarios/midgame.txt)" clockStill=1
    start_program_in zh_CN.UTF-8 "$WORK/trace-936.txt"
    attach_with_talent ""
    await_panel "$WORK/locale-936.png"
    local reference reference_frame
    reference_frame=$(lower_lines_pixels "$WORK/locale-936.png")
    reference=$(traced_lines "$WORK/trace-936.txt")
    check "under code page 936 the trace shows four lines" seen "$(wc -l <<<"$reference")" '^4$'
    end_process "$program_pid"

    local shot hour_before hour_after lines frame differing
    for row in "${LOCALES[@]}"; do
        locale=${row%:*} page=${row#*:}
        step "Wine: the overlay's title and lines under $locale (code page $page)"
        start_program_in "$locale" "$WORK/trace-$page.txt"
        attach_with_talent ""
        check "[$page] the overlay is titled VORUZA" same "$(drive captions VORUZA | head -n1)" VORUZA
        shot=$WORK/locale-$page.png
        hour_before=$(date +%H)
        await_panel "$shot"
        lines=$(traced_lines "$WORK/trace-$page.txt")
        hour_after=$(date +%H)
        check "[$page] the clock, attack and critical lines as under code page 936" \
            same "$(tail -n 3 <<<"$lines")" "$(tail -n 3 <<<"$reference")"
        check "[$page] the day line as composed for the local time" \
            same "$(day_line_fits "$(head -n 1 <<<"$lines")" "$hour_before" "$hour_after")" match
        # Windows' own font link (set in the prefix) gives the same glyphs whatever the code page, but not
        # always the same anti-aliasing at their edges: D3DX caches glyphs in a texture in the order they are
        # first drawn, which follows the day line's changing digits, and where a glyph lands there moves the
        # rounding (seen: two pixels of "期" one level of blue apart, under either locale, in a new prefix or
        # not). So a pixel counts only when it differs by more than 8 levels in some channel, and up to 4 such
        # may stray. What the check is for differs far more (measured on edited screenshots): one digit for
        # another in 29 pixels, one glyph for another in 92, a box for a glyph in 113, the clock line moved
        # down or right by one pixel in 922 or 969, recoloured in 738 (its blue at 80 %) or 1050 (red for blue).
        frame=$(lower_lines_pixels "$shot")
        differing=torn
        [[ $frame != torn && $reference_frame != torn ]] &&
            differing=$(differing_pixels "$WORK/locale-936.png" "$shot")
        check "[$page] the three lower lines look as under code page 936, to a level of anti-aliasing" \
            seen "$differing" '^[0-4]$'
        end_process "$program_pid"
    done
    stop_started
}
