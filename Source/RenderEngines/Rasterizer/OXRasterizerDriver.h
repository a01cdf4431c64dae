/*
 * Holds what is known of an adapter as public data, with virtual context creation for derived
 * drivers to replace.
 */
#pragma once
// One per adapter: its modes, texture formats and capabilities, and the
// contexts it created.
#include "OXRasterizerTypes.h"
#include "OXTextureDesc.h"
#include "XArray.h"
#include "XClassArray.h"
#include "XString.h"

#include <cstdint>

class OXRasterizer;
class OXRasterizerContext;

class OXRasterizerDriver
{
public:
    OXRasterizerDriver() = default;
    virtual ~OXRasterizerDriver();
    // A copy would share the context pointers and delete them a second time.
    OXRasterizerDriver(const OXRasterizerDriver&) = delete;
    OXRasterizerDriver& operator=(const OXRasterizerDriver&) = delete;

    virtual OXRasterizerContext* CreateContext();
    virtual int DestroyContext(OXRasterizerContext* context);

    int32_t m_Hardware = 0;
    int32_t m_CapsUpToDate = 0;
    // May be null; CreateContext then leaves the new context's tables at their initial size.
    OXRasterizer* m_Owner = nullptr;
    int32_t m_Reserved = 0;
    XArray<OXDisplayMode> m_DisplayModes;
    XClassArray<OXTextureDesc> m_TextureFormats;
    OX3DCapabilities m_3DCaps = {};
    uint32_t m_RasterizerCaps = 0; // OX_RASTERIZER_CAPS
    OX2DCapabilities m_2DCaps = {};
    XString m_Desc;
    // Owning pointers: the destructor deletes whatever is still listed.
    XArray<OXRasterizerContext*> m_Contexts;
    int32_t m_Stereo = 0;
};
