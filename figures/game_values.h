// The game value record: statistics read along fixed pointer chains from the game's memory, the figures
// derived from them, and the five overlay texts. Written and read by the render thread only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "gameaccess/game_client.h"

struct GameValues {
    // Statistics, in the order they are read.
    int32_t lifeStealPercent = 0;
    int32_t targetArmour = 0;
    int32_t targetStatAt20 = 0;
    int32_t targetStatAt10 = 0;
    float markerValue = 0.0f;
    int32_t targetHealth = 0;
    int32_t targetMaxHealth = 0;
    int32_t targetStatAt28 = 0;
    int32_t attackDamage = 0;
    int32_t armourPenFlat = 0;
    int32_t armourPenPercent = 0;
    int32_t ownMaxHealth = 0;
    int32_t critChancePercent = 0;

    // Figures.
    int32_t targetClass = 0;
    int32_t hitDamage = 0;

    // Texts (code page 936); empty until first composed.
    std::string clockLine;
    std::string dayLine;
    std::string attackText;
    std::string healText;
    std::string critLine;
};

extern GameValues gameValues;

inline constexpr std::string_view PLAYER_ROOT_OFFSET = "22F3564";
inline constexpr std::string_view CLOCK_OFFSET = "16A4698";
inline constexpr std::string_view MARKER_ROOT_OFFSET = "2F689B0";

// Follows root -> offsets with the attached process id; every link but the last is a pointer, the last
// addresses a float. A broken link reads as 0 and the walk goes on from there.
float walkChain(RemoteAddress root, std::initializer_list<std::string_view> offsets);

void readGameValues(); // every statistic but the critical strike chance
void readCritChance();
