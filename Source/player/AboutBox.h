#pragma once
// The "About" box (dialog 131): the player's name, a credit line and its
// version, with OK.

// Modal; owned by no window.
void ShowAboutBox();
