#include "AboutBox.h"

#include "OxDialogWindow.h"

namespace {

using OxPlatform::ControlKind;
using OxPlatform::ControlStyle::Centered;
using OxPlatform::ControlStyle::DefaultButton;

const OxPlatform::ControlTemplate aboutControls[] = {
    {ControlKind::Label, -1, "The Brand New Tiltway Player", 0, 10, 150, 8, Centered},
    {ControlKind::Label, -1, "Linux edition, drawn with SDL2 and OpenGL", 0, 20, 150, 8, Centered},
    {ControlKind::Label, -1, "Version 0.1.0.0", 0, 30, 150, 8, Centered},
    // Below the version line, which a button at the template's 35 would cover.
    {ControlKind::PushButton, OxPlatform::DialogOk, "OK", 60, 42, 30, 14, DefaultButton},
};

} // namespace

void ShowAboutBox()
{
    OxPlatform::DialogTemplate about;
    about.caption = "About";
    about.width = 150;
    about.height = 60;
    about.controls = aboutControls;
    about.controlCount = static_cast<int>(sizeof(aboutControls) / sizeof(aboutControls[0]));
    // OK and Cancel end it, as the default handler does.
    OxPlatform::DialogHandler handler;
    OxPlatform::RunModalDialog(about, handler, nullptr);
}
