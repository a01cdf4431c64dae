#pragma once
// The drawn view of the "FullScreen Setup" dialog (dialog 130): the driver
// list 1007 and the screen-mode list 1008 of the dialog's logic, shown in a
// window of the dialog layer and answered by the user. Without a screen it
// answers as OK would, with what the lists show.
#include "FullScreenSetupDialog.h"

#include <functional>

namespace OxPlatform {
class Dialog;
}

class FullScreenSetupWindow : public FullScreenSetupView
{
public:
    // With a user, the drawn dialog is answered by it instead of a window.
    explicit FullScreenSetupWindow(std::function<void(OxPlatform::Dialog&)> user = {}) : m_User(std::move(user)) {}
    void Interact(FullScreenSetupDialog& dialog) override;

private:
    std::function<void(OxPlatform::Dialog&)> m_User;
};
