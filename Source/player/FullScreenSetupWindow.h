#pragma once
// The drawn view of the "FullScreen Setup" dialog (dialog 130): the driver
// list 1007 and the screen-mode list 1008 of the dialog's logic, shown in a
// window of the dialog layer and answered by the user. Without a screen it
// answers as OK would, with what the lists show.
#include "FullScreenSetupDialog.h"

class FullScreenSetupWindow : public FullScreenSetupView
{
public:
    void Interact(FullScreenSetupDialog& dialog) override;
};
