#pragma once
// A window and a render context of the render engine over the rasterizer
// of the build tree (the GL layer, headless), made for a context and
// current for its blocks, with the frame read back as ARGB texels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "NuImageDescEx.h"
#include "NuWindow.h"
#include "NuWindowMessages.h"
#include "OXContext.h"
#include "OXLevel.h"
#include "OXRenderContext.h"
#include "OXRenderManager.h"

namespace headlessscreen {

class HeadlessScreen
{
public:
    static constexpr const char* WindowClass = "Headless Screen";

    // The main window, which the context is made for.
    void* MainWindow(int width, int height)
    {
        m_Width = width;
        m_Height = height;
        NuRegisterWindowClass(WindowClass, 0, nullptr);
        m_Main = NuCreateWindowEx(0, WindowClass, "Main", 0, 0, 0, width, height, nullptr, nullptr);
        m_Render = NuCreateWindowEx(0, WindowClass, "Render", NU_WS_CHILD, 0, 0, width, height, m_Main, nullptr);
        return m_Main;
    }

    // The render context on the render window, current for the blocks and
    // drawing the level; null when no rasterizer runs here.
    OXRenderContext* Open(OXContext* context, OXLevel* level)
    {
        m_Context = context;
        OXRECT area{ 0, 0, m_Width, m_Height };
        Screen = context->GetRenderManager()->CreateRenderContext(m_Render, 0, &area, 0, 32);
        if (!Screen)
            return nullptr;
        if (level)
            level->AddRenderContext(Screen, 1);
        context->GetBehaviorContext().CurrentRenderContext = Screen;
        return Screen;
    }

    // Before the context closes.
    void Close()
    {
        if (m_Context) {
            m_Context->GetBehaviorContext().CurrentRenderContext = nullptr;
            if (Screen)
                m_Context->GetRenderManager()->DestroyRenderContext(Screen);
        }
        Screen = nullptr;
        m_Context = nullptr;
    }

    // After the context closed.
    void DestroyWindows()
    {
        if (m_Render)
            NuDestroyWindow(m_Render);
        if (m_Main)
            NuDestroyWindow(m_Main);
        NuUnregisterWindowClass(WindowClass);
        m_Render = m_Main = nullptr;
    }

    // The frame last drawn, top row first, as 0xAARRGGBB.
    struct Frame
    {
        int Width = 0;
        int Height = 0;
        std::vector<uint32_t> Texels;
        uint32_t At(int x, int y) const { return Texels[static_cast<size_t>(y) * Width + x] | 0xFF000000u; }
    };

    Frame ReadBack() const
    {
        Frame frame;
        NuImageDescEx image;
        const int size = Screen ? Screen->DumpToMemory(nullptr, 1, &image) : 0;
        if (size <= 0)
            return frame;
        std::vector<uint8_t> pixels(static_cast<size_t>(size));
        image.Image = pixels.data();
        if (Screen->DumpToMemory(nullptr, 1, &image) <= 0 || image.BitsPerPixel != 32)
            return frame;
        frame.Width = image.Width;
        frame.Height = image.Height;
        frame.Texels.resize(static_cast<size_t>(image.Width) * image.Height);
        for (int y = 0; y < image.Height; ++y)
            for (int x = 0; x < image.Width; ++x) {
                uint32_t pixel = 0;
                std::memcpy(&pixel, pixels.data() + static_cast<size_t>(y) * image.BytesPerLine + 4 * x, 4);
                const uint32_t red = (pixel & image.RedMask) >> __builtin_ctz(image.RedMask);
                const uint32_t green = (pixel & image.GreenMask) >> __builtin_ctz(image.GreenMask);
                const uint32_t blue = (pixel & image.BlueMask) >> __builtin_ctz(image.BlueMask);
                frame.Texels[static_cast<size_t>(y) * image.Width + x] = red << 16 | green << 8 | blue;
            }
        return frame;
    }

    OXRenderContext* Screen = nullptr;

private:
    OXContext* m_Context = nullptr;
    void* m_Main = nullptr;
    void* m_Render = nullptr;
    int m_Width = 0;
    int m_Height = 0;
};

} // namespace headlessscreen
