#pragma once
// libimagequant without dithering, bound by name at run time so that only the
// programs that compare against it depend on it. It stays loaded: its OpenMP
// worker threads outlive the caller.
#include <libimagequant.h>

#include <dlfcn.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

class LibimagequantPeer
{
public:
    using Palette = std::array<liq_color, 256>;

    // libgomp reads the thread count when it is loaded with the peer, so one
    // thread must be asked for before (a count already set is kept).
    explicit LibimagequantPeer(bool singleThreaded = false)
    {
        if (singleThreaded)
            setenv("OMP_NUM_THREADS", "1", 0);
        m_Handle = dlopen("libimagequant.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (m_Handle)
            m_Bound = Bind(m_AttributesCreate, "liq_attr_create") && Bind(m_AttributesDestroy, "liq_attr_destroy") &&
                      Bind(m_SetMaximumColours, "liq_set_max_colors") && Bind(m_ImageCreate, "liq_image_create_rgba") &&
                      Bind(m_ImageDestroy, "liq_image_destroy") && Bind(m_ImageQuantize, "liq_image_quantize") &&
                      Bind(m_SetDithering, "liq_set_dithering_level") &&
                      Bind(m_WriteRemapped, "liq_write_remapped_image") && Bind(m_GetPalette, "liq_get_palette") &&
                      Bind(m_ResultDestroy, "liq_result_destroy");
    }
    LibimagequantPeer(const LibimagequantPeer&) = delete;
    LibimagequantPeer& operator=(const LibimagequantPeer&) = delete;

    bool Available() const { return m_Bound; }

    // Quantizes red, green, blue, alpha pixels to 256 colours at most and
    // remaps them to indices; the entries past the colours found are left alone.
    bool Quantize(const uint8_t* rgba, int width, int height, uint8_t* indices, Palette& palette) const
    {
        liq_attr* attributes = m_AttributesCreate();
        m_SetMaximumColours(attributes, 256);
        liq_image* image = m_ImageCreate(attributes, rgba, width, height, 0);
        liq_result* result = nullptr;
        bool done = false;
        if (image && m_ImageQuantize(image, attributes, &result) == LIQ_OK) {
            m_SetDithering(result, 0);
            if (m_WriteRemapped(result, image, indices, static_cast<size_t>(width) * height) == LIQ_OK) {
                const liq_palette* colours = m_GetPalette(result);
                for (unsigned i = 0; i < colours->count && i < palette.size(); ++i)
                    palette[i] = colours->entries[i];
                done = true;
            }
            m_ResultDestroy(result);
        }
        if (image)
            m_ImageDestroy(image);
        m_AttributesDestroy(attributes);
        return done;
    }

private:
    template <typename Function>
    bool Bind(Function& function, const char* name)
    {
        function = reinterpret_cast<Function>(dlsym(m_Handle, name));
        return function != nullptr;
    }

    void* m_Handle = nullptr;
    bool m_Bound = false;
    decltype(&liq_attr_create) m_AttributesCreate = nullptr;
    decltype(&liq_attr_destroy) m_AttributesDestroy = nullptr;
    decltype(&liq_set_max_colors) m_SetMaximumColours = nullptr;
    decltype(&liq_image_create_rgba) m_ImageCreate = nullptr;
    decltype(&liq_image_destroy) m_ImageDestroy = nullptr;
    decltype(&liq_image_quantize) m_ImageQuantize = nullptr;
    decltype(&liq_set_dithering_level) m_SetDithering = nullptr;
    decltype(&liq_write_remapped_image) m_WriteRemapped = nullptr;
    decltype(&liq_get_palette) m_GetPalette = nullptr;
    decltype(&liq_result_destroy) m_ResultDestroy = nullptr;
};
