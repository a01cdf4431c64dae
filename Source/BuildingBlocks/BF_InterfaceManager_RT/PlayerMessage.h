#pragma once
// The window messages through which the game's blocks steer the player,
// posted (or sent, for ChangeScreenMode) to its main window or to the
// window of the render context.
#include <cstdint>

enum PlayerMessage : uint32_t {
    PLAYER_MESSAGE_ABORT = 1527,                // wParam the failing block's code
    PLAYER_MESSAGE_RESTARTCOMPOSITION = 1528,
    PLAYER_MESSAGE_LOADCOMPOSITION = 1529,      // wParam the address of the composition's name
    PLAYER_MESSAGE_EXITTOSYSTEM = 1530,
    PLAYER_MESSAGE_LIMITFRAMERATE = 1532,       // wParam a frame rate
    PLAYER_MESSAGE_CHANGESCREENMODE = 1533,     // sent; wParam the mode, lParam the driver
    PLAYER_MESSAGE_GOFULLSCREEN = 1656,
    PLAYER_MESSAGE_STOPFULLSCREEN = 1657,
};
