#pragma once
// The numbers of the program's resources: its accelerator commands, its
// dialogs and their controls.
#include <cstdint>

namespace PlayerResource {
constexpr uint16_t AboutCommand = 129;         // Alt and '/'
constexpr uint16_t ConfigurationCommand = 133; // Alt and 'C'
constexpr int FullScreenSetupDialog = 130;
constexpr int AboutDialog = 131;
constexpr int DriverList = 1007;
constexpr int ScreenModeList = 1008;
} // namespace PlayerResource
