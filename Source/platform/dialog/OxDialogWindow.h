#pragma once
// Runs a dialog modally: in an SDL window of its own, centred on the
// owner's monitor (the primary one without an owner), with its own loop
// while the program stands still. The loop takes only the dialog window's
// events; everything else waits in the queue for the program's own pump.
// A request to quit ends the dialog as Cancel and stays queued.
//
// Without a screen (SDL's offscreen and dummy drivers) no window is made:
// the dialog answers as its default button would, with what it shows.
#include "OxDialog.h"

#include <functional>

namespace OxPlatform {

// What RunModalDialog answers when there is a screen but the dialog's
// window cannot be made on it, as a Win32 dialog box that cannot be created.
constexpr int DialogNotCreated = -1;

// The dialog's result: the value its handler ended it with.
int RunModalDialog(const DialogTemplate& dialogTemplate, DialogHandler& handler, void* owner = nullptr);

// The same dialog answered by a script in place of a user and a window; a
// script that leaves it open has closed it (Cancel).
int RunScriptedDialog(const DialogTemplate& dialogTemplate, DialogHandler& handler,
                      const std::function<void(Dialog&)>& user);

// The template's font, with the desktop faces that are not installed here
// replaced by their metric twins; null when no face can be opened. The
// caller deletes it (OxFont.h).
void* CreateDialogFont(const DialogTemplate& dialogTemplate);
// The base units of a font as Win32 takes them for dialogs: the line height,
// and the average width of the Latin letters rounded up.
DialogMetrics MeasureDialogFont(void* font);

} // namespace OxPlatform
