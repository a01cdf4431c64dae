#pragma once
// The splash: "splash.bmp" beside the program, shown centred on the primary
// screen in a window of exactly its size while the player starts, before
// any other window of the player.
#include <cstdint>
#include <string>

struct DecodedPicture;

class SplashWindow
{
public:
    explicit SplashWindow(void* instance) : m_Instance(instance) {}
    SplashWindow(const SplashWindow&) = delete;
    SplashWindow& operator=(const SplashWindow&) = delete;

    // Shows the picture for about 501 redraws and 100 ms, then closes the
    // window; false when there is no splash.
    bool Show();
    // The picture of that file; false for a missing or unreadable one.
    static bool LoadPicture(const std::string& path, DecodedPicture& picture);
    static std::string PicturePath();

private:
    static intptr_t Procedure(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

    void* m_Instance;
    void* m_Window = nullptr;
};
