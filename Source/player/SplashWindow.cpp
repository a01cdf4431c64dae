/*
 * Puts the splash picture on the screen and holds the caller while it is drawn. Show makes sure of
 * the window class, loads the file into splashPicture, opens a popup of the picture's size and
 * runs a short message loop of its own. Procedure draws from the same splashPicture, so the
 * picture has to be loaded before the window exists. Without a class, picture, screen size or
 * window, Show gives false and leaves no window open.
 */
#include "SplashWindow.h"

#include "BmpDecoder.h"
#include "DecodedPicture.h"
#include "OxDisplay.h"
#include "OxMessageQueue.h"
#include "OxWindowClasses.h"
#include "OxWindowCreation.h"
#include "OxWindowPicture.h"
#include "OxWindowStyles.h"
#include "PlayerPaths.h"

#include <chrono>
#include <thread>

namespace {

using namespace OxPlatform::WindowMessageNumber;

constexpr const char* ClassName = "SPLASH";
// Counts messages of any kind taken from the queue, not paints alone.
constexpr int RedrawPasses = 501;
constexpr auto LastGlance = std::chrono::milliseconds(100);

// Kept for the rest of the run, as the window draws it on every pass. The
// decoder has turned a colour table into the colours themselves.
DecodedPicture splashPicture;

bool RegisterSplashClass(OxPlatform::WindowProcedure procedure)
{
    // Nothing here unregisters the class, so a second Show finds it and does not register the name
    // twice.
    OxPlatform::WindowClassRecord known;
    if (OxPlatform::FindWindowClass(ClassName, known))
        return true;
    OxPlatform::WindowClassDescription description;
    description.name = ClassName;
    description.styles = OxPlatform::WindowClassStyle::HorizontalRedraw | OxPlatform::WindowClassStyle::VerticalRedraw;
    description.procedure = procedure;
    return OxPlatform::RegisterWindowClass(description);
}

} // namespace

// Static, so it has no SplashWindow at hand: the picture comes from the file's own variable.
intptr_t SplashWindow::Procedure(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (message != Paint)
        return OxPlatform::DefaultWindowProcedure(window, message, wParam, lParam);
    OxPlatform::DrawWindowPicture(window, 0, 0, splashPicture.Pixels.get(), splashPicture.Width, splashPicture.Height);
    return 0;
}

std::string SplashWindow::PicturePath()
{
    return PlayerPaths::ProgramFolder() + "splash.bmp";
}

bool SplashWindow::LoadPicture(const std::string& path, DecodedPicture& picture)
{
    // Decoded into a local first: on a failure the caller's picture keeps what it held.
    DecodedPicture decoded;
    if (path.empty() || BmpDecodeFile(PlayerPaths::Native(path).c_str(), decoded) != PictureOk || !decoded.Pixels ||
        decoded.Width <= 0 || decoded.Height <= 0)
        return false;
    picture = std::move(decoded);
    return true;
}

bool SplashWindow::Show()
{
    // Nobody sees a window of a headless screen: the start is not held up.
    if (OxPlatform::IsHeadlessVideo() || !RegisterSplashClass(&SplashWindow::Procedure))
        return false;
    splashPicture = DecodedPicture();
    if (!LoadPicture(PicturePath(), splashPicture))
        return false;
    int screenWidth = 0;
    int screenHeight = 0;
    if (!OxPlatform::PrimaryScreenSize(screenWidth, screenHeight))
        return false;
    const int width = splashPicture.Width;
    const int height = splashPicture.Height;
    // A 1024 x 768 screen and a 400 x 300 picture give the corner 312, 234. A picture larger than
    // the screen gets a negative corner.
    m_Window = OxPlatform::CreateWindowOfClass(0, ClassName, ClassName, OxPlatform::WindowStyle::Popup,
                                               screenWidth / 2 - width / 2, screenHeight / 2 - height / 2, width,
                                               height, nullptr, m_Instance);
    if (!m_Window)
        return false;
    OxPlatform::ShowWindowOfClass(m_Window, true);
    OxPlatform::SendWindowMessage(m_Window, Paint, 0, 0);

    // Every pass asks for the next redraw, so the passes are mostly paints.
    for (int pass = 0; pass < RedrawPasses; ++pass) {
        OxPlatform::WindowMessage message;
        if (!OxPlatform::GetWindowMessage(message)) {
            // A request to quit stays for the player's own loop.
            OxPlatform::PostQuitMessage(static_cast<int>(message.wParam));
            // Only the loop ends here: the window is still closed below and Show returns true.
            break;
        }
        OxPlatform::DispatchWindowMessage(message);
        OxPlatform::PostWindowMessage(m_Window, Paint, 0, 0);
    }
    std::this_thread::sleep_for(LastGlance);
    OxPlatform::DestroyWindowOfClass(m_Window);
    m_Window = nullptr;
    return true;
}
