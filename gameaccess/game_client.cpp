// The one record of what the attach found.
#include "gameaccess/game_client.h"

GameAttachment gameAttachment;
