#pragma once
// What an X server shows of a window of the window layer, read with
// XGetImage once the server has processed every request before it.
#include <cstdint>
#include <memory>

class XServerImage
{
public:
    explicit XServerImage(void* window);
    ~XServerImage();
    XServerImage(const XServerImage&) = delete;
    XServerImage& operator=(const XServerImage&) = delete;

    bool Valid() const { return m_Image != nullptr; }
    // 0xRRGGBB.
    uint32_t At(int x, int y) const;

    // Pumps the window layer's events until the server shows the window.
    static void WaitUntilShown(void* window);

private:
    void* m_Image = nullptr;
};
