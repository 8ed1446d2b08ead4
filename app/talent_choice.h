// The talent the user says the player has taken; read from the radio boxes once per attach.
#pragma once

enum class TalentChoice { MaxHealthBonus, LowHealthBonus, NoTalent };
