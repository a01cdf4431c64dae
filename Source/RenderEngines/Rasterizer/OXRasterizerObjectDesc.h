#pragma once
// Base of every descriptor a rasterizer keeps in its object tables. A derived
// rasterizer frees the device object in its descriptor's destructor.

class OXRasterizerObjectDesc
{
public:
    OXRasterizerObjectDesc() = default;
    virtual ~OXRasterizerObjectDesc() = default;
};
