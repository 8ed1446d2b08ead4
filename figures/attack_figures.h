// The basic attack's figures: target class, damage after armour, the talent bonuses, and the attack, heal
// and critical texts. All read and write the game value record.
#pragma once

void classifyTarget();      // sets targetClass, or leaves it when no rule matches
void computeBaseDamage();   // hitDamage after armour and armour penetration
void applyMaxHealthBonus(); // talent "砍倒"
void applyLowHealthBonus(); // talent "致命一击"
void composeAttackTexts();  // attackText, healText
void composeCritLine();     // critLine
