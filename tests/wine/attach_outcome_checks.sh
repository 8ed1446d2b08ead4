# Sourced by scripts/test.sh after tests/wine/wine_tests.sh, whose helpers it uses: an attach that finds the
# game's process and window but not its module. The program matches process names without regard to ASCII
# case and module names exactly, and under Wine a module keeps the case of its file on disk: the simulated
# game started from a copy named in small letters is listed as the game's process, and its window is found
# by class and title, but its module, "league of legends.exe", is not "League of Legends.exe".

NOT_READY_TEXT='游戏已在运行，但还读取不到对局的数据。请进入对局后再点一次“初始化”。'

wine_checks_attach_outcomes() {
    step "Wine: 初始化 over a game whose process and window are found, but not its module"
    local folder=$WORK/small-letters
    rm -rf "$folder"
    mkdir -p "$folder"
    cp "$GAME" "$folder/league of legends.exe"
    start_game gamesim/scenarios/midgame.txt "$folder/league of legends.exe"
    start_program
    drive click "$MAIN_TITLE" "初始化" >/dev/null
    check "[no module] the box 提示 appears" seen "$(drive wait "提示" 40000)" '^[0-9A-Fa-f]+$'
    check "[no module] it says the match cannot be read yet, and to press 初始化 again in the match" \
        seen "$(drive state "提示" "$NOT_READY_TEXT" || drive captions "提示")" '^enabled='
    drive ok "提示" >/dev/null
    check "[no module] the box closes with OK" seen "$(drive gone "提示" 10000 && echo closed)" '^closed$'
    # The press has been handled whole once a message posted to the main window after it has been.
    check "[no module] no overlay VORUZA" \
        seen "$(drive flush "$MAIN_TITLE" 30000 && drive gone VORUZA 0 && echo none)" '^none$'
    check "[no module] the three radio boxes stay enabled" \
        seen "$(for talent in 砍倒 致命一击 没带以上天赋; do drive state "$MAIN_TITLE" "$talent" | cut -d' ' -f1; done | tr '\n' ' ')" \
        '^enabled=1 enabled=1 enabled=1 $'

    step "Wine: once the game is found whole, the next press attaches"
    start_game gamesim/scenarios/midgame.txt
    drive click "$MAIN_TITLE" "初始化" >/dev/null
    check "[found whole] the press attaches: overlay VORUZA" seen "$(drive wait VORUZA 40000)" '^[0-9A-Fa-f]+$'
    check "[found whole] the two other radio boxes are disabled" \
        seen "$(for talent in 致命一击 没带以上天赋; do drive state "$MAIN_TITLE" "$talent" | cut -d' ' -f1; done | tr '\n' ' ')" \
        '^enabled=0 enabled=0 $'
    stop_started
    rm -rf "$folder"
}
