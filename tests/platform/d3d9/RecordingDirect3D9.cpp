/*
 * Implements Direct3D 9 objects that draw nothing: calls go into a log as a method name and
 * integers, and only enough state is kept to answer getters and refuse bad calls. While a
 * RecordingDirect3D9Scope lives, its factory makes RecordingDirect3D9 objects, whose CreateDevice
 * makes the devices, which in turn make the resources. A test can script results in the log, and
 * many methods act only if the result that comes back is a success. Resources enter their device's
 * live list when created and leave it when destroyed, and Reset uses that list. They point to the
 * device without holding a reference, so they must be released before it is destroyed.
 */
#include "RecordingDirect3D9.h"

#include "NuD3D9Formats.h"

#include <algorithm>
#include <cstring>

namespace {

// Gives the float's bit pattern as a non-negative number, so that log entries compare exactly:
// 1.0f becomes 0x3F800000, or 1065353216. By this measure 0.0f and -0.0f differ.
int64_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Identifies an object in the log; null becomes 0. An address can be used again after its object
// is destroyed, so equal numbers mean the same object only while that object lives.
int64_t Address(const void* pointer)
{
    return static_cast<int64_t>(reinterpret_cast<uintptr_t>(pointer));
}

// Logs only whether a pointer was passed, for arguments whose address would tell a test nothing.
int64_t Given(const void* pointer)
{
    return pointer ? 1 : 0;
}

// A rectangle given to a call, after its fixed arguments.
void AppendRect(std::vector<int64_t>& arguments, const RECT* rect)
{
    // A null rectangle adds nothing, so entries of one method differ in length. The Given value
    // among the fixed arguments tells whether these four numbers follow.
    if (rect)
        arguments.insert(arguments.end(), {rect->left, rect->top, rect->right, rect->bottom});
}

// Reference counting of a resource, and its device's log and live list.
template <class Interface>
class RecordingResource : public Interface
{
public:
    // The new object starts with one reference, which belongs to whoever asked for it.
    RecordingResource(RecordingDevice9* device, D3DPOOL pool) : m_Device(device), m_Pool(pool)
    {
        m_Device->Track(this, pool);
    }

    ULONG AddRef() override { return ++m_References; }
    ULONG Release() override
    {
        // The count is copied first because the member is gone once the object has deleted itself.
        const ULONG left = --m_References;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT GetDevice(IDirect3DDevice9** device) override
    {
        if (!device)
            return D3DERR_INVALIDCALL;
        // The caller receives a reference of its own and has to release it.
        m_Device->AddRef();
        *device = m_Device;
        return D3D_OK;
    }

protected:
    // Protected, so outside code ends a resource's life through Release. Being virtual, it lets
    // the delete in Release destroy the whole derived object, and this part, with Untrack, runs
    // last.
    ~RecordingResource() override { m_Device->Untrack(this); }
    RecordingLog& Log() { return m_Device->Log(); }

    // Not counted. The destructor still calls the device, so the device has to outlive the
    // resource.
    RecordingDevice9* m_Device;
    D3DPOOL m_Pool;
    ULONG m_References = 1;
};

// Memory of one surface in its format, with the lock's rows.
class RecordingSurface final : public IDirect3DSurface9
{
public:
    // With a container the surface is one level of a texture and shares its lifetime; without one
    // it stands alone and counts its own references.
    RecordingSurface(RecordingDevice9* device, IDirect3DUnknown9* container, const D3DSURFACE_DESC& desc)
        : m_Device(device), m_Container(container), m_Desc(desc)
    {
        // Zeroed memory of one pitch for each row, where the row count comes from the format. Both
        // factors are at least 1, so there is always a byte to point at.
        m_Pixels.assign(static_cast<size_t>(Pitch()) * std::max(1u, NuD3D9RowCount(desc.Format, desc.Height)), 0);
        // A level is not tracked, because its texture already is. A default-pool texture with
        // eight levels therefore counts as one resource in Reset.
        if (!m_Container)
            m_Device->Track(this, desc.Pool);
    }

    // A level passes its counting on to the texture, so holding any level keeps the texture and
    // all its other levels alive.
    ULONG AddRef() override { return m_Container ? m_Container->AddRef() : ++m_References; }
    // For a level this may destroy the texture and this surface with it, so nothing may touch the
    // object after the container's Release.
    ULONG Release() override
    {
        if (m_Container)
            return m_Container->Release();
        const ULONG left = --m_References;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT GetDevice(IDirect3DDevice9** device) override
    {
        if (!device)
            return D3DERR_INVALIDCALL;
        m_Device->AddRef();
        *device = m_Device;
        return D3D_OK;
    }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override
    {
        const HRESULT result = m_Device->Log().Record("Surface::GetDesc", {Address(this)});
        if (SUCCEEDED(result) && desc)
            *desc = m_Desc;
        // A null pointer is refused whatever result the log gave, but the call has been recorded
        // by then.
        return desc ? result : D3DERR_INVALIDCALL;
    }
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override
    {
        // A null rectangle is logged as four zeros, so the entry has the same six arguments either
        // way.
        HRESULT result = m_Device->Log().Record(
            "Surface::LockRect", {Address(this), rect ? rect->left : 0, rect ? rect->top : 0, rect ? rect->right : 0,
                                  rect ? rect->bottom : 0, static_cast<int64_t>(flags)});
        if (FAILED(result))
            return result;
        // Outside the default pool any surface can be locked. Inside it the surface must be
        // dynamic or a render target, or else a depth surface locked for reading only.
        const bool lockable = m_Desc.Pool != D3DPOOL_DEFAULT ||
                              (m_Desc.Usage & (D3DUSAGE_DYNAMIC | D3DUSAGE_RENDERTARGET)) ||
                              ((m_Desc.Usage & D3DUSAGE_DEPTHSTENCIL) && (flags & D3DLOCK_READONLY));
        // Only one lock at a time is allowed. A back buffer has render target usage and would pass
        // the test above, so it is refused by its own flag.
        if (!locked || m_Locked || !lockable || m_BackBuffer)
            return D3DERR_INVALIDCALL;
        // Without a rectangle the lock covers the whole surface. One that is given must be
        // non-empty and lie inside the surface.
        const RECT area = rect ? *rect : RECT{0, 0, static_cast<LONG>(m_Desc.Width), static_cast<LONG>(m_Desc.Height)};
        if (area.left < 0 || area.top < 0 || area.right > static_cast<LONG>(m_Desc.Width) ||
            area.bottom > static_cast<LONG>(m_Desc.Height) || area.left >= area.right || area.top >= area.bottom)
            return D3DERR_INVALIDCALL;
        // Compressed formats are stored in rows of blocks four pixels high, so a lock starting at
        // top 8 begins at block row 2, two pitches into the memory. The left edge is turned into
        // bytes by the same function that gives the pitch.
        const UINT block = NuD3D9IsCompressed(m_Desc.Format) ? 4 : 1;
        locked->Pitch = static_cast<INT>(Pitch());
        locked->pBits = m_Pixels.data() + static_cast<size_t>(area.top / static_cast<LONG>(block)) * Pitch() +
                        NuD3D9RowPitch(m_Desc.Format, static_cast<UINT>(area.left));
        m_Locked = true;
        return D3D_OK;
    }
    HRESULT UnlockRect() override
    {
        const HRESULT result = m_Device->Log().Record("Surface::UnlockRect", {Address(this)});
        if (FAILED(result))
            return result;
        // An unlock without a lock fails, which lets a test notice unbalanced calls.
        if (!m_Locked)
            return D3DERR_INVALIDCALL;
        m_Locked = false;
        return D3D_OK;
    }

    // Bytes from one stored row to the next. The constructor and LockRect both use it, so the size
    // of the memory and the offsets into it agree.
    UINT Pitch() const { return std::max(1u, NuD3D9RowPitch(m_Desc.Format, m_Desc.Width)); }
    const D3DSURFACE_DESC& Desc() const { return m_Desc; }
    void MarkBackBuffer() { m_BackBuffer = true; }
    bool Locked() const { return m_Locked; }

    // Mirrors the constructor: only a surface that tracked itself is taken off the live list.
    ~RecordingSurface() override
    {
        if (!m_Container)
            m_Device->Untrack(this);
    }

private:
    RecordingDevice9* m_Device;
    // Not counted, since the texture owns this surface; a reference back to it would keep both
    // alive for good.
    IDirect3DUnknown9* m_Container;
    D3DSURFACE_DESC m_Desc;
    std::vector<uint8_t> m_Pixels;
    ULONG m_References = 1;
    bool m_Locked = false;
    bool m_BackBuffer = false;
};

// Levels (and faces) of a texture, each a surface owned by the texture.
class LevelSet
{
public:
    // Appends all levels of face 0, then all of face 1 and so on, which is the order At relies on.
    // It is meant to be called once, from the texture's constructor.
    void Build(RecordingDevice9* device, IDirect3DUnknown9* container, UINT faces, UINT width, UINT height, UINT levels,
               DWORD usage, D3DFORMAT format, D3DPOOL pool)
    {
        m_Levels = levels;
        for (UINT face = 0; face < faces; ++face)
            for (UINT level = 0; level < levels; ++level) {
                // Each level halves the size, rounding down and stopping at 1: a 16 by 4 texture
                // has levels of 16x4, 8x2, 4x1 and 2x1.
                const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0,
                                           std::max(1u, width >> level), std::max(1u, height >> level)};
                m_Surfaces.push_back(std::make_unique<RecordingSurface>(device, container, desc));
            }
    }
    RecordingSurface* At(UINT face, UINT level) const
    {
        // With 2 levels, face 3 level 1 is index 3 * 2 + 1 = 7. The level is checked by itself
        // because level 2 of face 0 would otherwise reach level 0 of face 1.
        const size_t index = static_cast<size_t>(face) * m_Levels + level;
        return level < m_Levels && index < m_Surfaces.size() ? m_Surfaces[index].get() : nullptr;
    }
    UINT Levels() const { return m_Levels; }

private:
    std::vector<std::unique_ptr<RecordingSurface>> m_Surfaces;
    UINT m_Levels = 0;
};

// A texture with a single face. It logs its own queries but leaves locking to the level's surface.
class RecordingTexture final : public RecordingResource<IDirect3DTexture9>
{
public:
    RecordingTexture(RecordingDevice9* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                     D3DPOOL pool)
        : RecordingResource(device, pool)
    {
        // Passes itself as the container, so references taken on a level are counted here.
        m_Levels.Build(device, this, 1, width, height, levels, usage, format, pool);
    }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override
    {
        // The scripted result is dropped, because this method returns a count and has no way to
        // report an error.
        Log().Record("Texture::GetLevelCount", {Address(this)});
        return m_Levels.Levels();
    }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override
    {
        const HRESULT result = Log().Record("Texture::GetLevelDesc", {Address(this), level});
        RecordingSurface* surface = m_Levels.At(0, level);
        // A scripted failure comes first, then a missing level or null pointer gives
        // D3DERR_INVALIDCALL.
        if (FAILED(result) || !surface || !desc)
            return FAILED(result) ? result : D3DERR_INVALIDCALL;
        *desc = surface->Desc();
        return D3D_OK;
    }
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override
    {
        const HRESULT result = Log().Record("Texture::GetSurfaceLevel", {Address(this), level});
        RecordingSurface* found = m_Levels.At(0, level);
        if (FAILED(result) || !found || !surface)
            return FAILED(result) ? result : D3DERR_INVALIDCALL;
        // Goes through the level to the texture's count, so the caller's Release on the surface
        // balances it.
        found->AddRef();
        *surface = found;
        return D3D_OK;
    }
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override
    {
        // The surface does the logging, so the entry is named Surface::LockRect and carries the
        // surface's address. A level that does not exist is refused without an entry.
        RecordingSurface* surface = m_Levels.At(0, level);
        return surface ? surface->LockRect(locked, rect, flags) : D3DERR_INVALIDCALL;
    }
    HRESULT UnlockRect(UINT level) override
    {
        RecordingSurface* surface = m_Levels.At(0, level);
        return surface ? surface->UnlockRect() : D3DERR_INVALIDCALL;
    }

private:
    ~RecordingTexture() override = default;
    LevelSet m_Levels;
};

// Works like RecordingTexture with six faces in its LevelSet, each having the same levels.
class RecordingCubeTexture final : public RecordingResource<IDirect3DCubeTexture9>
{
public:
    RecordingCubeTexture(RecordingDevice9* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
        : RecordingResource(device, pool)
    {
        m_Levels.Build(device, this, 6, edge, edge, levels, usage, format, pool);
    }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    DWORD GetLevelCount() override
    {
        Log().Record("CubeTexture::GetLevelCount", {Address(this)});
        return m_Levels.Levels();
    }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override
    {
        const HRESULT result = Log().Record("CubeTexture::GetLevelDesc", {Address(this), level});
        // Face 0 answers for all six, since Build gives every face the same sizes, usage and
        // format.
        RecordingSurface* surface = m_Levels.At(0, level);
        if (FAILED(result) || !surface || !desc)
            return FAILED(result) ? result : D3DERR_INVALIDCALL;
        *desc = surface->Desc();
        return D3D_OK;
    }
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) override
    {
        const HRESULT result = Log().Record("CubeTexture::GetCubeMapSurface", {Address(this), face, level});
        RecordingSurface* found = face < 6 ? m_Levels.At(face, level) : nullptr;
        if (FAILED(result) || !found || !surface)
            return FAILED(result) ? result : D3DERR_INVALIDCALL;
        found->AddRef();
        *surface = found;
        return D3D_OK;
    }
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override
    {
        // The log entry comes from the surface and holds no face number; a test tells faces apart
        // by the surface addresses that GetCubeMapSurface returns.
        RecordingSurface* surface = face < 6 ? m_Levels.At(face, level) : nullptr;
        return surface ? surface->LockRect(locked, rect, flags) : D3DERR_INVALIDCALL;
    }
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override
    {
        RecordingSurface* surface = face < 6 ? m_Levels.At(face, level) : nullptr;
        return surface ? surface->UnlockRect() : D3DERR_INVALIDCALL;
    }

private:
    ~RecordingCubeTexture() override = default;
    LevelSet m_Levels;
};

// Serves as both vertex and index buffer. The name given at construction becomes the prefix in the
// log, as in VertexBuffer::Lock or IndexBuffer::Lock.
template <class Interface, class Desc>
class RecordingBuffer final : public RecordingResource<Interface>
{
public:
    RecordingBuffer(RecordingDevice9* device, const char* name, const Desc& desc)
        : RecordingResource<Interface>(device, desc.Pool), m_Name(name), m_Desc(desc), m_Memory(desc.Size, 0)
    {
    }
    D3DRESOURCETYPE GetType() override { return m_Desc.Type; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override
    {
        // The base class depends on a template parameter, so Log is only found when called through
        // this.
        const HRESULT result = this->Log().Record((m_Name + "::Lock").c_str(),
                                                  {Address(this), offset, size, static_cast<int64_t>(flags)});
        if (FAILED(result))
            return result;
        // A size of 0 sets no limit. The offset is tested before the subtraction, which therefore
        // cannot wrap: in a buffer of 100 bytes, offset 60 accepts a size of 40 and refuses 41.
        if (!data || offset > m_Desc.Size || (size && size > m_Desc.Size - offset))
            return D3DERR_INVALIDCALL;
        *data = m_Memory.data() + offset;
        // Unlike a surface, a buffer may be locked several times at once, and each lock needs an
        // Unlock of its own.
        ++m_Locks;
        return D3D_OK;
    }
    HRESULT Unlock() override
    {
        const HRESULT result = this->Log().Record((m_Name + "::Unlock").c_str(), {Address(this)});
        if (FAILED(result))
            return result;
        if (m_Locks == 0)
            return D3DERR_INVALIDCALL;
        --m_Locks;
        return D3D_OK;
    }
    HRESULT GetDesc(Desc* desc) override
    {
        if (!desc)
            return D3DERR_INVALIDCALL;
        *desc = m_Desc;
        return D3D_OK;
    }

private:
    std::string m_Name;
    Desc m_Desc;
    std::vector<uint8_t> m_Memory;
    UINT m_Locks = 0;
};

// Counts references itself because it is not built on RecordingResource. Tracking it as managed
// means a live declaration does not stop a Reset.
class RecordingDeclaration final : public IDirect3DVertexDeclaration9
{
public:
    RecordingDeclaration(RecordingDevice9* device, std::vector<D3DVERTEXELEMENT9> elements)
        : m_Device(device), m_Elements(std::move(elements))
    {
        m_Device->Track(this, D3DPOOL_MANAGED);
    }
    ULONG AddRef() override { return ++m_References; }
    ULONG Release() override
    {
        const ULONG left = --m_References;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT GetDevice(IDirect3DDevice9** device) override
    {
        if (!device)
            return D3DERR_INVALIDCALL;
        m_Device->AddRef();
        *device = m_Device;
        return D3D_OK;
    }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override
    {
        // The count pointer is required, while elements may be null: a caller can ask for the
        // count first, then call again with an array of that size. The count includes the end
        // marker if one was kept.
        if (!count)
            return D3DERR_INVALIDCALL;
        *count = static_cast<UINT>(m_Elements.size());
        if (elements)
            std::copy(m_Elements.begin(), m_Elements.end(), elements);
        return D3D_OK;
    }

private:
    ~RecordingDeclaration() override { m_Device->Untrack(this); }
    RecordingDevice9* m_Device;
    std::vector<D3DVERTEXELEMENT9> m_Elements;
    ULONG m_References = 1;
};

class RecordingStateBlock final : public IDirect3DStateBlock9
{
public:
    // Tracked in the default pool, so a state block that is still alive makes Reset fail, as
    // Direct3D 9 demands.
    explicit RecordingStateBlock(RecordingDevice9* device) : m_Device(device) { m_Device->Track(this, D3DPOOL_DEFAULT); }
    ULONG AddRef() override { return ++m_References; }
    ULONG Release() override
    {
        const ULONG left = --m_References;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT GetDevice(IDirect3DDevice9** device) override
    {
        if (!device)
            return D3DERR_INVALIDCALL;
        m_Device->AddRef();
        *device = m_Device;
        return D3D_OK;
    }
    // Capture and Apply only leave log entries with the block's address; no device state is saved
    // or changed.
    HRESULT Capture() override { return m_Device->Log().Record("StateBlock::Capture", {Address(this)}); }
    HRESULT Apply() override { return m_Device->Log().Record("StateBlock::Apply", {Address(this)}); }

private:
    ~RecordingStateBlock() override { m_Device->Untrack(this); }
    RecordingDevice9* m_Device;
    ULONG m_References = 1;
};

// A shader of a device whose adapter offers the shader version; it keeps
// nothing of its code.
template <class Interface>
class RecordingShader final : public RecordingResource<Interface>
{
public:
    // The managed pool keeps live shaders out of the count that Reset checks.
    explicit RecordingShader(RecordingDevice9* device) : RecordingResource<Interface>(device, D3DPOOL_MANAGED) {}

private:
    ~RecordingShader() override = default;
};

// Counts the levels down to a size of 1, taking the larger side: 256 by 64 gives 9 levels, and 5
// by 3 gives 3, for the sizes 5, 2 and 1.
UINT FullChain(UINT width, UINT height)
{
    UINT levels = 1;
    for (UINT size = std::max(width, height); size > 1; size /= 2)
        ++levels;
    return levels;
}

// The factory is a plain function without an object, so it finds its scope here. One scope is
// meant to live at a time, as a newer one takes over this pointer.
RecordingDirect3D9Scope* activeScope = nullptr;

} // namespace

// Compares only the first arguments, so an entry may have more than were asked for but not fewer.
// SetTexture(0,0) matches a leading list of {0}, but not {0, 0, 0}. An empty list matches on the
// name alone.
bool RecordedDeviceCall::Is(const char* method, std::initializer_list<int64_t> leading) const
{
    if (Method != method || Arguments.size() < leading.size())
        return false;
    return std::equal(leading.begin(), leading.end(), Arguments.begin());
}

// Writes the call as one line for messages, such as SetRenderState(7,1), with no comma before the
// first argument.
std::string RecordedDeviceCall::Text() const
{
    std::string text = Method + "(";
    for (size_t index = 0; index < Arguments.size(); ++index)
        text += (index ? "," : "") + std::to_string(Arguments[index]);
    return text + ")";
}

size_t RecordingLog::Count(const char* method) const
{
    return static_cast<size_t>(
        std::count_if(m_Calls.begin(), m_Calls.end(), [method](const RecordedDeviceCall& call) { return call.Is(method); }));
}

size_t RecordingLog::Count(const char* method, std::initializer_list<int64_t> leading) const
{
    return static_cast<size_t>(std::count_if(m_Calls.begin(), m_Calls.end(), [&](const RecordedDeviceCall& call) {
        return call.Is(method, leading);
    }));
}

// For calls with a fixed set of arguments; the vector form below does the work and also serves
// calls whose length varies.
HRESULT RecordingLog::Record(const char* method, std::initializer_list<int64_t> arguments, HRESULT fallback)
{
    return Record(method, std::vector<int64_t>(arguments), fallback);
}

// Logs the call and picks its result: first the next queued one, then a lasting scripted failure,
// then the fallback by which the caller states what the device itself would answer.
HRESULT RecordingLog::Record(const char* method, std::vector<int64_t> arguments, HRESULT fallback)
{
    // Done before any result is looked up, so calls that go on to fail are in the log as well.
    m_Calls.push_back(RecordedDeviceCall{method, std::move(arguments)});
    auto queued = m_Queued.find(method);
    // Queued results are used once each, in order. Even a queued D3D_OK is returned as it is and
    // hides a failing fallback.
    if (queued != m_Queued.end() && !queued->second.empty()) {
        const HRESULT result = queued->second.front();
        queued->second.pop_front();
        return result;
    }
    auto scripted = m_Results.find(method);
    // A lasting D3D_OK counts as nothing scripted, so the fallback still decides and can still
    // fail.
    if (scripted != m_Results.end() && scripted->second != D3D_OK)
        return scripted->second;
    return fallback;
}

RecordingDirect3D9::RecordingDirect3D9(std::vector<NuD3D9AdapterProfile> adapters)
    : NuD3D9ProfileDirect3D(std::move(adapters))
{
}

NuD3D9AdapterProfile RecordingDirect3D9::DefaultProfile()
{
    NuD3D9AdapterProfile profile = NuD3D9AdapterProfile::Describe(0, "Recording adapter", 8192, 16, {4});
    // The desktop mode and both monitor rectangles below describe the same 1024 by 768 screen and
    // should be changed together.
    profile.DesktopMode = D3DDISPLAYMODE{1024, 768, 60, D3DFMT_X8R8G8B8};
    profile.Modes.clear();
    // The first entry names its type so that the element type of the list can be deduced; the
    // others convert to it.
    for (const auto& size : {std::pair<UINT, UINT>{1920, 1080}, {1280, 720}, {1024, 768}, {800, 600}, {640, 480}})
        profile.Modes.push_back(D3DDISPLAYMODE{size.first, size.second, 60, D3DFMT_UNKNOWN});
    profile.MonitorInfo.rcMonitor = RECT{0, 0, 1024, 768};
    profile.MonitorInfo.rcWork = RECT{0, 0, 1024, 768};
    return profile;
}

HRESULT RecordingDirect3D9::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                         D3DPRESENT_PARAMETERS* presentParameters, IDirect3DDevice9** device)
{
    // Recorded before the checks, so refused attempts show up too. A missing parameter structure
    // is logged with 0 as its sample type.
    const HRESULT scripted = m_Log.Record("CreateDevice", {adapter, type, Address(focusWindow), static_cast<int64_t>(behaviorFlags),
                                                           presentParameters ? static_cast<int64_t>(presentParameters->MultiSampleType) : 0});
    const NuD3D9AdapterProfile* profile = Adapter(adapter);
    // Bad arguments outrank a scripted failure, and in that case the caller's device pointer is
    // not written.
    if (!profile || !presentParameters || !device)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (FAILED(scripted))
        return scripted;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    HRESULT result = profile->CheckBehaviorFlags(behaviorFlags);
    // The profile works on the caller's own structure here, while Reset gives it a copy.
    if (SUCCEEDED(result))
        result = profile->CompletePresentParameters(focusWindow, *presentParameters);
    if (FAILED(result))
        return result;
    auto* created = new RecordingDevice9(this, *profile, behaviorFlags, *presentParameters);
    // The list holds uncounted pointers in order of creation. A device takes itself off in its
    // destructor, so entries never outlive their devices.
    m_Devices.push_back(created);
    *device = created;
    return D3D_OK;
}

// Called from the device's destructor, before that device lets go of this object.
void RecordingDirect3D9::Forget(RecordingDevice9* device)
{
    m_Devices.erase(std::remove(m_Devices.begin(), m_Devices.end(), device), m_Devices.end());
}

RecordingDirect3D9Scope::RecordingDirect3D9Scope(std::vector<NuD3D9AdapterProfile> adapters)
    : m_Adapters(std::move(adapters))
{
    // Set before the factory is installed, because Create returns null without an active scope.
    activeScope = this;
    NuD3D9TestHooks::SetDirect3DFactory(&RecordingDirect3D9Scope::Create);
}

RecordingDirect3D9Scope::~RecordingDirect3D9Scope()
{
    // The factory goes first, so no new object can be made for a scope that is ending. The scope
    // then gives up its own references, and objects held elsewhere live on.
    NuD3D9TestHooks::SetDirect3DFactory(nullptr);
    activeScope = nullptr;
    for (RecordingDirect3D9* object : m_Objects)
        object->Release();
}

// Searches from the newest Direct3D object back to the first one that still has a device, and
// takes that object's newest. The result is null if no device is alive, and it carries no
// reference for the caller.
RecordingDevice9* RecordingDirect3D9Scope::LastDevice() const
{
    for (auto object = m_Objects.rbegin(); object != m_Objects.rend(); ++object)
        if (!(*object)->Devices().empty())
            return (*object)->Devices().back();
    return nullptr;
}

IDirect3D9* RecordingDirect3D9Scope::Create(UINT sdkVersion)
{
    // Asking for another SDK version yields null, as does a call made outside any scope.
    if (!activeScope || sdkVersion != D3D_SDK_VERSION)
        return nullptr;
    auto* object = new RecordingDirect3D9(activeScope->m_Adapters);
    // This extra reference belongs to the scope, so a test can still read the object's log after
    // the code it exercises has released its own reference.
    object->AddRef();
    activeScope->m_Objects.push_back(object);
    return object;
}

RecordingDevice9::RecordingDevice9(RecordingDirect3D9* direct3D, const NuD3D9AdapterProfile& adapter,
                                   DWORD behaviorFlags, const D3DPRESENT_PARAMETERS& parameters)
    : m_Direct3D(direct3D), m_Adapter(adapter), m_BehaviorFlags(behaviorFlags), m_Parameters(parameters)
{
    // Keeps the Direct3D object, and with it the log, alive for as long as the device exists.
    m_Direct3D->AddRef();
    CreateSwapSurfaces();
}

RecordingDevice9::~RecordingDevice9()
{
    // Each slot holds a reference, so all of them are emptied here. Resources destroyed by this
    // call Untrack, which needs the live list, and that still exists while the destructor's body
    // runs.
    for (IDirect3DUnknown9*& texture : m_Textures)
        Rebind(texture, nullptr);
    for (IDirect3DUnknown9*& stream : m_Streams)
        Rebind(stream, nullptr);
    Rebind(m_Indices, nullptr);
    Rebind(m_Declaration, nullptr);
    Rebind(m_RenderTarget, nullptr);
    Rebind(m_DepthStencil, nullptr);
    DropSwapSurfaces();
    // Must come before the Release below, which may destroy the Direct3D object that Forget works
    // on.
    m_Direct3D->Forget(this);
    m_Direct3D->Release();
}

void RecordingDevice9::CreateSwapSurfaces()
{
    const D3DMULTISAMPLE_TYPE samples = m_Parameters.MultiSampleType;
    // The new surface's first reference is the device's own, kept in m_BackBuffer; binding it as
    // render target adds a second.
    auto* backBuffer = new RecordingSurface(this, nullptr,
                                            D3DSURFACE_DESC{m_Parameters.BackBufferFormat, D3DRTYPE_SURFACE,
                                                            D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, samples, 0,
                                                            m_Parameters.BackBufferWidth, m_Parameters.BackBufferHeight});
    backBuffer->MarkBackBuffer();
    m_BackBuffer = backBuffer;
    Rebind(m_RenderTarget, m_BackBuffer);
    // Without automatic depth, no depth surface is made and GetDepthStencilSurface answers
    // D3DERR_NOTFOUND until one is set.
    if (m_Parameters.EnableAutoDepthStencil) {
        m_AutoDepthStencil = new RecordingSurface(
            this, nullptr,
            D3DSURFACE_DESC{m_Parameters.AutoDepthStencilFormat, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                            samples, 0, m_Parameters.BackBufferWidth, m_Parameters.BackBufferHeight});
        Rebind(m_DepthStencil, m_AutoDepthStencil);
    }
    // The viewport covers the whole back buffer and the full depth range, on creation and again
    // after every successful Reset.
    m_Viewport = D3DVIEWPORT9{0, 0, m_Parameters.BackBufferWidth, m_Parameters.BackBufferHeight, 0.0f, 1.0f};
}

// Gives up only the device's own references. The render target and depth slots hold others, which
// is why the callers empty those slots first.
void RecordingDevice9::DropSwapSurfaces()
{
    for (IDirect3DSurface9** surface : {&m_BackBuffer, &m_AutoDepthStencil})
        if (*surface) {
            (*surface)->Release();
            *surface = nullptr;
        }
}

// Puts an object into a slot that holds one reference to its contents; null empties the slot.
void RecordingDevice9::Rebind(IDirect3DUnknown9*& slot, IDirect3DUnknown9* object)
{
    // The new object is referenced before the old one is released. If both are the same and the
    // slot holds the last reference, the other order would destroy it.
    if (object)
        object->AddRef();
    if (slot)
        slot->Release();
    slot = object;
}

void RecordingDevice9::Track(IDirect3DUnknown9* resource, D3DPOOL pool)
{
    // The key is the pointer itself, and a resource passes the same pointer to Untrack when it is
    // destroyed.
    m_Live[resource] = pool;
}

void RecordingDevice9::Untrack(IDirect3DUnknown9* resource)
{
    m_Live.erase(resource);
}

size_t RecordingDevice9::DefaultPoolResourceCount() const
{
    size_t count = 0;
    // The current back buffer and automatic depth surface are left out, since Reset replaces them
    // itself. Everything else in the default pool, state blocks included, has to be gone by then.
    for (const auto& entry : m_Live)
        if (entry.second == D3DPOOL_DEFAULT && entry.first != m_BackBuffer && entry.first != m_AutoDepthStencil)
            ++count;
    return count;
}

DWORD RecordingDevice9::RenderState(DWORD state) const
{
    // A state that was never set reads as 0, not as Direct3D's documented default.
    auto found = m_RenderStates.find(state);
    return found == m_RenderStates.end() ? 0 : found->second;
}

DWORD RecordingDevice9::StageState(DWORD stage, DWORD type) const
{
    // Keyed by stage and type together; as with render states, an unset pair reads as 0.
    auto found = m_StageStates.find({stage, type});
    return found == m_StageStates.end() ? 0 : found->second;
}

DWORD RecordingDevice9::SamplerState(DWORD sampler, DWORD type) const
{
    auto found = m_SamplerStates.find({sampler, type});
    return found == m_SamplerStates.end() ? 0 : found->second;
}

IDirect3DBaseTexture9* RecordingDevice9::Texture(DWORD stage) const
{
    // The bound keeps the index within the slots. An empty slot gives null, and the result carries
    // no reference, so GetTexture adds one.
    return stage < 16 ? dynamic_cast<IDirect3DBaseTexture9*>(m_Textures[stage]) : nullptr;
}

ULONG RecordingDevice9::AddRef()
{
    return ++m_References;
}

ULONG RecordingDevice9::Release()
{
    const ULONG left = --m_References;
    if (left == 0)
        delete this;
    return left;
}

HRESULT RecordingDevice9::TestCooperativeLevel()
{
    // A loss of 1 means the device is lost and 2 means it is ready for Reset. The answer is passed
    // as the fallback, so a scripted result takes precedence over it.
    const HRESULT state = m_Loss == 1 ? D3DERR_DEVICELOST : m_Loss == 2 ? D3DERR_DEVICENOTRESET : D3D_OK;
    return m_Log.Record("TestCooperativeLevel", {}, state);
}

HRESULT RecordingDevice9::GetDirect3D(IDirect3D9** direct3D)
{
    if (!direct3D)
        return D3DERR_INVALIDCALL;
    // Hands out a reference of the caller's own. This query leaves no entry in the log.
    m_Direct3D->AddRef();
    *direct3D = m_Direct3D;
    return D3D_OK;
}

HRESULT RecordingDevice9::GetDeviceCaps(D3DCAPS9* caps)
{
    const HRESULT result = m_Log.Record("GetDeviceCaps", {});
    if (SUCCEEDED(result) && caps)
        *caps = m_Adapter.Caps;
    return caps ? result : D3DERR_INVALIDCALL;
}

HRESULT RecordingDevice9::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode)
{
    const HRESULT result = m_Log.Record("GetDisplayMode", {swapChain});
    // Only swap chain 0 exists, and its mode is always the desktop mode of the profile.
    if (FAILED(result) || !mode || swapChain != 0)
        return FAILED(result) ? result : D3DERR_INVALIDCALL;
    *mode = m_Adapter.DesktopMode;
    return D3D_OK;
}

// Checks everything that can fail before it replaces the swap surfaces, so a refused Reset leaves
// the old ones in place.
HRESULT RecordingDevice9::Reset(D3DPRESENT_PARAMETERS* presentParameters)
{
    const HRESULT scripted = m_Log.Record("Reset", {presentParameters ? presentParameters->BackBufferWidth : 0,
                                                    presentParameters ? presentParameters->BackBufferHeight : 0,
                                                    presentParameters ? static_cast<int64_t>(presentParameters->MultiSampleType) : 0});
    if (!presentParameters)
        return D3DERR_INVALIDCALL;
    if (FAILED(scripted))
        return scripted;
    // A lost device cannot be reset yet; that becomes possible once the loss has moved on to 2.
    if (m_Loss == 1)
        return D3DERR_DEVICELOST;
    // Worked out on a copy, so the caller's structure changes only when the Reset succeeds.
    D3DPRESENT_PARAMETERS parameters = *presentParameters;
    HRESULT result = m_Adapter.CompletePresentParameters(nullptr, parameters);
    if (FAILED(result))
        return result;
    // Slots are emptied before counting: a default-pool resource that only a slot kept alive is
    // destroyed here and does not block the Reset.
    for (IDirect3DUnknown9*& texture : m_Textures)
        Rebind(texture, nullptr);
    for (IDirect3DUnknown9*& stream : m_Streams)
        Rebind(stream, nullptr);
    Rebind(m_Indices, nullptr);
    Rebind(m_RenderTarget, nullptr);
    Rebind(m_DepthStencil, nullptr);
    // Something in the default pool is still held elsewhere. The swap surfaces are bound again,
    // but textures, streams and indices stay unbound.
    if (DefaultPoolResourceCount() > 0) {
        Rebind(m_RenderTarget, m_BackBuffer);
        Rebind(m_DepthStencil, m_AutoDepthStencil);
        return D3DERR_INVALIDCALL;
    }
    // The old surfaces go before m_Parameters changes, and CreateSwapSurfaces then builds from the
    // new values.
    DropSwapSurfaces();
    m_Parameters = parameters;
    *presentParameters = parameters;
    CreateSwapSurfaces();
    // From here on these states read as 0 until they are set again.
    m_RenderStates.clear();
    m_StageStates.clear();
    m_SamplerStates.clear();
    m_Loss = 0;
    m_InScene = false;
    return D3D_OK;
}

HRESULT RecordingDevice9::Present(const RECT* sourceRect, const RECT* destinationRect, HWND destinationWindow,
                                  const void* dirtyRegion)
{
    // Pointers are logged as given or not given. Presenting fails by default in either stage of a
    // loss, until a successful Reset clears it.
    return m_Log.Record("Present", {Given(sourceRect), Given(destinationRect), Given(destinationWindow), Given(dirtyRegion)},
                        m_Loss ? D3DERR_DEVICELOST : D3D_OK);
}

HRESULT RecordingDevice9::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                                        IDirect3DSurface9** surface)
{
    const HRESULT result = m_Log.Record("GetBackBuffer", {swapChain, backBuffer, type});
    // There is one swap chain with one back buffer, so any other index is refused. A scripted
    // failure is returned ahead of that.
    if (FAILED(result) || !surface || swapChain || backBuffer || !m_BackBuffer)
        return FAILED(result) ? result : D3DERR_INVALIDCALL;
    m_BackBuffer->AddRef();
    *surface = m_BackBuffer;
    return D3D_OK;
}

HRESULT RecordingDevice9::GetRasterStatus(UINT swapChain, D3DRASTER_STATUS* status)
{
    (void)status;
    // Reports that no raster status is available unless a test scripts another result; the
    // caller's structure is never filled.
    return m_Log.Record("GetRasterStatus", {swapChain}, D3DERR_NOTAVAILABLE);
}

HRESULT RecordingDevice9::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* sharedHandle)
{
    // Logs the level count as asked for, so a request for 0 is logged as 0 even though the texture
    // gets a full chain.
    const HRESULT result = m_Log.Record("CreateTexture", {width, height, levels, static_cast<int64_t>(usage), format, pool});
    if (!texture || sharedHandle || width == 0 || height == 0)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (FAILED(result))
        return result;
    // Render targets and plain textures are checked against separate format lists of the adapter
    // profile.
    const bool renderTarget = (usage & D3DUSAGE_RENDERTARGET) != 0;
    if (renderTarget ? !m_Adapter.OffersRenderTargetFormat(format) : !m_Adapter.OffersTextureFormat(format))
        return D3DERR_INVALIDCALL;
    *texture = new RecordingTexture(this, width, height, levels ? levels : FullChain(width, height), usage, format, pool);
    return D3D_OK;
}

HRESULT RecordingDevice9::CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DCubeTexture9** texture, HANDLE* sharedHandle)
{
    // One edge length stands for both width and height; the rules are otherwise those of
    // CreateTexture.
    const HRESULT result = m_Log.Record("CreateCubeTexture", {edgeLength, levels, static_cast<int64_t>(usage), format, pool});
    if (!texture || sharedHandle || edgeLength == 0)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (FAILED(result))
        return result;
    const bool renderTarget = (usage & D3DUSAGE_RENDERTARGET) != 0;
    if (renderTarget ? !m_Adapter.OffersRenderTargetFormat(format) : !m_Adapter.OffersTextureFormat(format))
        return D3DERR_INVALIDCALL;
    *texture = new RecordingCubeTexture(this, edgeLength, levels ? levels : FullChain(edgeLength, edgeLength), usage,
                                        format, pool);
    return D3D_OK;
}

HRESULT RecordingDevice9::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                             IDirect3DVertexBuffer9** buffer, HANDLE* sharedHandle)
{
    const HRESULT result = m_Log.Record("CreateVertexBuffer", {length, static_cast<int64_t>(usage), fvf, pool});
    // Refused arguments return before the caller's pointer is cleared; a scripted failure clears
    // it first.
    if (!buffer || sharedHandle || length == 0)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (FAILED(result))
        return result;
    *buffer = new RecordingBuffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>(
        this, "VertexBuffer", D3DVERTEXBUFFER_DESC{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf});
    return D3D_OK;
}

HRESULT RecordingDevice9::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DIndexBuffer9** buffer, HANDLE* sharedHandle)
{
    const HRESULT result = m_Log.Record("CreateIndexBuffer", {length, static_cast<int64_t>(usage), format, pool});
    // Only 16-bit indices are accepted, so the shortest buffer is the two bytes of one index.
    if (!buffer || sharedHandle || length < 2 || format != D3DFMT_INDEX16)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (FAILED(result))
        return result;
    *buffer = new RecordingBuffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>(
        this, "IndexBuffer", D3DINDEXBUFFER_DESC{format, D3DRTYPE_INDEXBUFFER, usage, pool, length});
    return D3D_OK;
}

HRESULT RecordingDevice9::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                    D3DMULTISAMPLE_TYPE multiSample, DWORD multisampleQuality,
                                                    BOOL discard, IDirect3DSurface9** surface, HANDLE* sharedHandle)
{
    const HRESULT result = m_Log.Record("CreateDepthStencilSurface",
                                        {width, height, format, multiSample, multisampleQuality, discard});
    // The format must be one the adapter profile offers for depth. The surface goes into the
    // default pool and so has to be released before a Reset.
    if (!surface || sharedHandle || width == 0 || height == 0 || !m_Adapter.OffersDepthFormat(format))
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (FAILED(result))
        return result;
    *surface = new RecordingSurface(this, nullptr,
                                    D3DSURFACE_DESC{format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                                                    multiSample, multisampleQuality, width, height});
    return D3D_OK;
}

HRESULT RecordingDevice9::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                      IDirect3DSurface9** surface, HANDLE* sharedHandle)
{
    const HRESULT result = m_Log.Record("CreateOffscreenPlainSurface", {width, height, format, pool});
    // The format is not checked against the profile here, and the surface takes whatever pool the
    // caller names.
    if (!surface || sharedHandle || width == 0 || height == 0)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (FAILED(result))
        return result;
    *surface = new RecordingSurface(
        this, nullptr, D3DSURFACE_DESC{format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, width, height});
    return D3D_OK;
}

HRESULT RecordingDevice9::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect,
                                        IDirect3DSurface9* destination, const POINT* destinationPoint)
{
    // Four fixed arguments, then four for a rectangle and two for a point if they were given. With
    // both, the entry has ten numbers.
    std::vector<int64_t> arguments{Address(source), Given(sourceRect), Address(destination), Given(destinationPoint)};
    AppendRect(arguments, sourceRect);
    if (destinationPoint)
        arguments.insert(arguments.end(), {destinationPoint->x, destinationPoint->y});
    return m_Log.Record("UpdateSurface", std::move(arguments), source && destination ? D3D_OK : D3DERR_INVALIDCALL);
}

HRESULT RecordingDevice9::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination)
{
    // Only the call is recorded. No pixels are copied, so the destination keeps its contents.
    return m_Log.Record("GetRenderTargetData", {Address(renderTarget), Address(destination)},
                        renderTarget && destination ? D3D_OK : D3DERR_INVALIDCALL);
}

HRESULT RecordingDevice9::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                                      const RECT* destinationRect, D3DTEXTUREFILTERTYPE filter)
{
    D3DSURFACE_DESC desc{};
    // This query is recorded as well, so a Surface::GetDesc entry stands before the one for
    // StretchRect. If it is scripted to fail, the usage stays 0 and the copy is refused.
    if (destination)
        static_cast<RecordingSurface*>(destination)->GetDesc(&desc);
    // As on the OpenGL back end, only render targets receive a copy.
    const bool accepted = source && destination && (desc.Usage & D3DUSAGE_RENDERTARGET);
    // Up to two rectangles follow these five arguments. The second and fourth values tell which
    // were given, as a single rectangle looks the same from either side.
    std::vector<int64_t> arguments{Address(source), Given(sourceRect), Address(destination), Given(destinationRect), filter};
    AppendRect(arguments, sourceRect);
    AppendRect(arguments, destinationRect);
    return m_Log.Record("StretchRect", std::move(arguments), accepted ? D3D_OK : D3DERR_INVALIDCALL);
}

HRESULT RecordingDevice9::SetRenderTarget(DWORD index, IDirect3DSurface9* renderTarget)
{
    const HRESULT result = m_Log.Record("SetRenderTarget", {index, Address(renderTarget)});
    // Only target 0 exists, and it cannot be emptied. Refused calls are in the log all the same.
    if (FAILED(result) || index != 0 || !renderTarget)
        return FAILED(result) ? result : D3DERR_INVALIDCALL;
    Rebind(m_RenderTarget, renderTarget);
    return D3D_OK;
}

HRESULT RecordingDevice9::GetRenderTarget(DWORD index, IDirect3DSurface9** renderTarget)
{
    const HRESULT result = m_Log.Record("GetRenderTarget", {index});
    // The slot is briefly empty inside Reset, so it is tested before use; the caller gets a
    // reference to release.
    if (FAILED(result) || index != 0 || !renderTarget || !m_RenderTarget)
        return FAILED(result) ? result : D3DERR_INVALIDCALL;
    m_RenderTarget->AddRef();
    *renderTarget = static_cast<IDirect3DSurface9*>(m_RenderTarget);
    return D3D_OK;
}

HRESULT RecordingDevice9::SetDepthStencilSurface(IDirect3DSurface9* depthStencil)
{
    const HRESULT result = m_Log.Record("SetDepthStencilSurface", {Address(depthStencil)});
    // Null is allowed and leaves the device without a depth surface.
    if (SUCCEEDED(result))
        Rebind(m_DepthStencil, depthStencil);
    return result;
}

HRESULT RecordingDevice9::GetDepthStencilSurface(IDirect3DSurface9** depthStencil)
{
    const HRESULT result = m_Log.Record("GetDepthStencilSurface", {});
    if (!depthStencil)
        return D3DERR_INVALIDCALL;
    *depthStencil = nullptr;
    if (FAILED(result))
        return result;
    // An empty slot is reported as D3DERR_NOTFOUND, with the caller's pointer already cleared.
    if (!m_DepthStencil)
        return D3DERR_NOTFOUND;
    m_DepthStencil->AddRef();
    *depthStencil = static_cast<IDirect3DSurface9*>(m_DepthStencil);
    return D3D_OK;
}

HRESULT RecordingDevice9::BeginScene()
{
    // A scene inside a scene is refused. The flag set here is what the draw calls look for.
    const HRESULT result = m_Log.Record("BeginScene", {}, m_InScene ? D3DERR_INVALIDCALL : D3D_OK);
    if (SUCCEEDED(result))
        m_InScene = true;
    return result;
}

HRESULT RecordingDevice9::EndScene()
{
    // Needs an open scene; a failure leaves the flag as it was.
    const HRESULT result = m_Log.Record("EndScene", {}, m_InScene ? D3D_OK : D3DERR_INVALIDCALL);
    if (SUCCEEDED(result))
        m_InScene = false;
    return result;
}

HRESULT RecordingDevice9::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    // The rectangles follow the fixed arguments, four numbers each.
    std::vector<int64_t> arguments{count, Given(rects), static_cast<int64_t>(flags), color, Bits(z), stencil};
    // Null rectangles add nothing, even if the count is not 0. One rectangle makes an entry of 6 +
    // 4 = 10 numbers.
    for (DWORD index = 0; rects && index < count; ++index)
        arguments.insert(arguments.end(), {rects[index].x1, rects[index].y1, rects[index].x2, rects[index].y2});
    return m_Log.Record("Clear", std::move(arguments));
}

HRESULT RecordingDevice9::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    const HRESULT result = m_Log.Record("SetTransform", {state, Given(matrix)}, matrix ? D3D_OK : D3DERR_INVALIDCALL);
    // Between BeginStateBlock and EndStateBlock the call is only logged, and the device's own
    // matrix stays as it was.
    if (SUCCEEDED(result) && !m_RecordingBlock)
        m_Transforms[state] = *matrix;
    return result;
}

HRESULT RecordingDevice9::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    const HRESULT result = m_Log.Record("GetTransform", {state});
    if (FAILED(result) || !matrix)
        return FAILED(result) ? result : D3DERR_INVALIDCALL;
    // A transform that was never set reads as the identity matrix.
    auto found = m_Transforms.find(state);
    *matrix = found == m_Transforms.end() ? D3DMATRIX{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}} : found->second;
    return D3D_OK;
}

HRESULT RecordingDevice9::SetViewport(const D3DVIEWPORT9* viewport)
{
    // Depth limits are logged as bit patterns; a null viewport is logged as six zeros and refused
    // by default.
    const HRESULT result = m_Log.Record("SetViewport", {viewport ? viewport->X : 0, viewport ? viewport->Y : 0,
                                                        viewport ? viewport->Width : 0, viewport ? viewport->Height : 0,
                                                        viewport ? Bits(viewport->MinZ) : 0, viewport ? Bits(viewport->MaxZ) : 0},
                                        viewport ? D3D_OK : D3DERR_INVALIDCALL);
    if (SUCCEEDED(result))
        m_Viewport = *viewport;
    return result;
}

HRESULT RecordingDevice9::GetViewport(D3DVIEWPORT9* viewport)
{
    // Getters that check their pointer first leave no log entry when it is null.
    if (!viewport)
        return D3DERR_INVALIDCALL;
    *viewport = m_Viewport;
    return m_Log.Record("GetViewport", {});
}

HRESULT RecordingDevice9::SetMaterial(const D3DMATERIAL9* material)
{
    const HRESULT result = m_Log.Record("SetMaterial", {Given(material)}, material ? D3D_OK : D3DERR_INVALIDCALL);
    if (SUCCEEDED(result))
        m_Material = *material;
    return result;
}

HRESULT RecordingDevice9::GetMaterial(D3DMATERIAL9* material)
{
    if (!material)
        return D3DERR_INVALIDCALL;
    *material = m_Material;
    return m_Log.Record("GetMaterial", {});
}

HRESULT RecordingDevice9::SetLight(DWORD index, const D3DLIGHT9* light)
{
    // Logs the type, attenuation and cone angles only. The whole light is stored, so GetLight also
    // returns its position and colours.
    const HRESULT result = m_Log.Record(
        "SetLight", {index, light ? static_cast<int64_t>(light->Type) : 0, light ? Bits(light->Attenuation0) : 0, light ? Bits(light->Attenuation1) : 0,
                     light ? Bits(light->Attenuation2) : 0, light ? Bits(light->Theta) : 0, light ? Bits(light->Phi) : 0},
        light ? D3D_OK : D3DERR_INVALIDCALL);
    if (SUCCEEDED(result))
        m_Lights[index] = *light;
    return result;
}

HRESULT RecordingDevice9::GetLight(DWORD index, D3DLIGHT9* light)
{
    // Looked up first, because asking for a light that was never set has to fail.
    auto found = m_Lights.find(index);
    const HRESULT result = m_Log.Record("GetLight", {index}, found == m_Lights.end() || !light ? D3DERR_INVALIDCALL : D3D_OK);
    if (SUCCEEDED(result))
        *light = found->second;
    return result;
}

HRESULT RecordingDevice9::LightEnable(DWORD index, BOOL enable)
{
    const HRESULT result = m_Log.Record("LightEnable", {index, enable});
    if (SUCCEEDED(result))
        m_LightEnabled[index] = enable;
    return result;
}

HRESULT RecordingDevice9::GetLightEnable(DWORD index, BOOL* enable)
{
    if (!enable)
        return D3DERR_INVALIDCALL;
    *enable = m_LightEnabled[index];
    return m_Log.Record("GetLightEnable", {index});
}

HRESULT RecordingDevice9::SetClipPlane(DWORD index, const float* plane)
{
    // The four coefficients are logged as bit patterns. Planes 0 to 5 are accepted.
    const HRESULT result = m_Log.Record("SetClipPlane", {index, plane ? Bits(plane[0]) : 0, plane ? Bits(plane[1]) : 0,
                                                         plane ? Bits(plane[2]) : 0, plane ? Bits(plane[3]) : 0},
                                        plane && index < 6 ? D3D_OK : D3DERR_INVALIDCALL);
    // Copies the four floats, so the caller's array need not outlive the call.
    if (SUCCEEDED(result))
        m_ClipPlanes[index] = std::vector<float>(plane, plane + 4);
    return result;
}

HRESULT RecordingDevice9::GetClipPlane(DWORD index, float* plane)
{
    // A pure device refuses this query, and GetTexture and GetTextureStageState do the same.
    const bool pure = (m_BehaviorFlags & D3DCREATE_PUREDEVICE) != 0;
    const HRESULT result = m_Log.Record("GetClipPlane", {index}, pure || !plane || index >= 6 ? D3DERR_INVALIDCALL : D3D_OK);
    if (SUCCEEDED(result)) {
        // A plane that was never set reads as four zeros.
        const std::vector<float> stored = m_ClipPlanes.count(index) ? m_ClipPlanes[index] : std::vector<float>(4, 0.0f);
        std::copy(stored.begin(), stored.end(), plane);
    }
    return result;
}

HRESULT RecordingDevice9::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    const HRESULT result = m_Log.Record("SetRenderState", {state, value});
    // While a state block is being recorded, the value goes to the log alone and GetRenderState
    // still answers the old one.
    if (SUCCEEDED(result) && !m_RecordingBlock)
        m_RenderStates[state] = value;
    return result;
}

HRESULT RecordingDevice9::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    if (!value)
        return D3DERR_INVALIDCALL;
    *value = RenderState(state);
    return m_Log.Record("GetRenderState", {state});
}

HRESULT RecordingDevice9::BeginStateBlock()
{
    // Recording cannot be nested, so a second begin fails until EndStateBlock.
    const HRESULT result = m_Log.Record("BeginStateBlock", {}, m_RecordingBlock ? D3DERR_INVALIDCALL : D3D_OK);
    if (SUCCEEDED(result))
        m_RecordingBlock = true;
    return result;
}

HRESULT RecordingDevice9::EndStateBlock(IDirect3DStateBlock9** stateBlock)
{
    const HRESULT result = m_Log.Record("EndStateBlock", {}, m_RecordingBlock && stateBlock ? D3D_OK : D3DERR_INVALIDCALL);
    // Recording ends even if the call fails, so the setters take effect again afterwards.
    m_RecordingBlock = false;
    // The caller's pointer is always written when there is one, and it is null on failure.
    if (stateBlock)
        *stateBlock = SUCCEEDED(result) ? new RecordingStateBlock(this) : nullptr;
    return result;
}

HRESULT RecordingDevice9::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture)
{
    const bool pure = (m_BehaviorFlags & D3DCREATE_PUREDEVICE) != 0;
    const HRESULT result = m_Log.Record("GetTexture", {stage}, pure || !texture || stage >= 16 ? D3DERR_INVALIDCALL : D3D_OK);
    if (SUCCEEDED(result)) {
        *texture = Texture(stage);
        // An empty stage is a success that returns null, so there may be nothing to reference.
        if (*texture)
            (*texture)->AddRef();
    }
    return result;
}

HRESULT RecordingDevice9::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    // The limit of 16 matches Texture and protects the slot array used below.
    const HRESULT result = m_Log.Record("SetTexture", {stage, Address(texture)}, stage < 16 ? D3D_OK : D3DERR_INVALIDCALL);
    // The slot takes its own reference, so a bound texture survives its creator's Release until it
    // is replaced or the device is reset. Nothing is bound while a state block is being recorded.
    if (SUCCEEDED(result) && !m_RecordingBlock)
        Rebind(m_Textures[stage], texture);
    return result;
}

HRESULT RecordingDevice9::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    const bool pure = (m_BehaviorFlags & D3DCREATE_PUREDEVICE) != 0;
    const HRESULT result = m_Log.Record("GetTextureStageState", {stage, type}, pure || !value ? D3DERR_INVALIDCALL : D3D_OK);
    if (SUCCEEDED(result))
        *value = StageState(stage, type);
    return result;
}

HRESULT RecordingDevice9::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    const HRESULT result = m_Log.Record("SetTextureStageState", {stage, type, value});
    // Stored under stage and type together, the key that StageState looks up.
    if (SUCCEEDED(result) && !m_RecordingBlock)
        m_StageStates[{stage, type}] = value;
    return result;
}

HRESULT RecordingDevice9::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value)
{
    const HRESULT result = m_Log.Record("GetSamplerState", {sampler, type}, value ? D3D_OK : D3DERR_INVALIDCALL);
    if (SUCCEEDED(result))
        *value = SamplerState(sampler, type);
    return result;
}

HRESULT RecordingDevice9::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    const HRESULT result = m_Log.Record("SetSamplerState", {sampler, type, value});
    // As with stage states, the value is stored only outside the recording of a state block.
    if (SUCCEEDED(result) && !m_RecordingBlock)
        m_SamplerStates[{sampler, type}] = value;
    return result;
}

HRESULT RecordingDevice9::ValidateDevice(DWORD* passes)
{
    const HRESULT result = m_Log.Record("ValidateDevice", {}, passes ? D3D_OK : D3DERR_INVALIDCALL);
    // Any combination of states is reported as drawable in one pass unless a failure is scripted.
    if (SUCCEEDED(result))
        *passes = 1;
    return result;
}

HRESULT RecordingDevice9::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    // Drawing outside BeginScene and EndScene fails by default, so a forgotten scene shows up as
    // an error.
    return m_Log.Record("DrawPrimitive", {type, startVertex, primitiveCount}, m_InScene ? D3D_OK : D3DERR_INVALIDCALL);
}

HRESULT RecordingDevice9::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                               UINT vertexCount, UINT startIndex, UINT primitiveCount)
{
    // Needs an index buffer as well as an open scene. Reset unbinds the buffer, so it has to be
    // set again before the next indexed draw.
    return m_Log.Record("DrawIndexedPrimitive", {type, baseVertexIndex, minVertexIndex, vertexCount, startIndex, primitiveCount},
                        m_InScene && m_Indices ? D3D_OK : D3DERR_INVALIDCALL);
}

HRESULT RecordingDevice9::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                  IDirect3DVertexDeclaration9** declaration)
{
    const HRESULT result = m_Log.Record("CreateVertexDeclaration", {Given(elements)});
    if (!elements || !declaration)
        return D3DERR_INVALIDCALL;
    *declaration = nullptr;
    if (FAILED(result))
        return result;
    std::vector<D3DVERTEXELEMENT9> kept;
    // Copies elements up to and including the end marker, whose stream is 0xFF. The limit of
    // MAXD3DDECLLENGTH + 1 stops the loop if the marker is absent.
    for (int index = 0; index <= MAXD3DDECLLENGTH; ++index) {
        kept.push_back(elements[index]);
        if (elements[index].Stream == 0xFF)
            break;
    }
    *declaration = new RecordingDeclaration(this, std::move(kept));
    return D3D_OK;
}

HRESULT RecordingDevice9::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration)
{
    const HRESULT result = m_Log.Record("SetVertexDeclaration", {Address(declaration)});
    // The slot holds a reference, and null unbinds the declaration.
    if (SUCCEEDED(result))
        Rebind(m_Declaration, declaration);
    return result;
}

HRESULT RecordingDevice9::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration)
{
    if (!declaration)
        return D3DERR_INVALIDCALL;
    *declaration = static_cast<IDirect3DVertexDeclaration9*>(m_Declaration);
    // Null is a valid answer when nothing is bound, so a reference is added only to a real object.
    if (*declaration)
        (*declaration)->AddRef();
    return m_Log.Record("GetVertexDeclaration", {});
}

HRESULT RecordingDevice9::SetFVF(DWORD fvf)
{
    const HRESULT result = m_Log.Record("SetFVF", {fvf});
    if (SUCCEEDED(result))
        m_FVF = fvf;
    return result;
}

HRESULT RecordingDevice9::GetFVF(DWORD* fvf)
{
    if (!fvf)
        return D3DERR_INVALIDCALL;
    *fvf = m_FVF;
    return m_Log.Record("GetFVF", {});
}

HRESULT RecordingDevice9::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride)
{
    // Streams 0 to 15 exist; a higher number fails by default and changes nothing.
    const HRESULT result = m_Log.Record("SetStreamSource", {stream, Address(buffer), offset, stride},
                                        stream < 16 ? D3D_OK : D3DERR_INVALIDCALL);
    if (SUCCEEDED(result)) {
        // Buffer, offset and stride are stored together, so GetStreamSource returns values from
        // the same call.
        Rebind(m_Streams[stream], buffer);
        m_StreamOffsets[stream] = offset;
        m_StreamStrides[stream] = stride;
    }
    return result;
}

HRESULT RecordingDevice9::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride)
{
    // All three output pointers are required, and a refused query returns before it is logged.
    if (stream >= 16 || !buffer || !offset || !stride)
        return D3DERR_INVALIDCALL;
    *buffer = static_cast<IDirect3DVertexBuffer9*>(m_Streams[stream]);
    if (*buffer)
        (*buffer)->AddRef();
    *offset = m_StreamOffsets[stream];
    *stride = m_StreamStrides[stream];
    return m_Log.Record("GetStreamSource", {stream});
}

HRESULT RecordingDevice9::SetIndices(IDirect3DIndexBuffer9* indices)
{
    const HRESULT result = m_Log.Record("SetIndices", {Address(indices)});
    // Null unbinds the buffer, after which DrawIndexedPrimitive fails by default.
    if (SUCCEEDED(result))
        Rebind(m_Indices, indices);
    return result;
}

HRESULT RecordingDevice9::GetIndices(IDirect3DIndexBuffer9** indices)
{
    if (!indices)
        return D3DERR_INVALIDCALL;
    *indices = static_cast<IDirect3DIndexBuffer9*>(m_Indices);
    if (*indices)
        (*indices)->AddRef();
    return m_Log.Record("GetIndices", {});
}

HRESULT RecordingDevice9::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader)
{
    if (shader)
        *shader = nullptr;
    // Whether shaders exist depends on the adapter profile. Without them creation answers
    // D3DERR_NOTAVAILABLE, even if the arguments are bad too.
    const bool offered = m_Adapter.Caps.VertexShaderVersion >= D3DVS_VERSION(1, 0);
    const HRESULT result = m_Log.Record("CreateVertexShader", {Given(function)},
                                        !offered ? D3DERR_NOTAVAILABLE : function && shader ? D3D_OK : D3DERR_INVALIDCALL);
    // The caller's pointer was cleared at the start, so it stays null on any failure.
    if (SUCCEEDED(result))
        *shader = new RecordingShader<IDirect3DVertexShader9>(this);
    return result;
}

HRESULT RecordingDevice9::SetVertexShader(IDirect3DVertexShader9* shader)
{
    const bool offered = m_Adapter.Caps.VertexShaderVersion >= D3DVS_VERSION(1, 0);
    // Null, which selects fixed-function processing, is accepted on any adapter; a real shader
    // needs one that offers shaders. The shader is logged but not kept.
    return m_Log.Record("SetVertexShader", {Address(shader)}, shader && !offered ? D3DERR_INVALIDCALL : D3D_OK);
}

HRESULT RecordingDevice9::GetVertexShader(IDirect3DVertexShader9** shader)
{
    if (!shader)
        return D3DERR_INVALIDCALL;
    *shader = nullptr;
    // SetVertexShader stores nothing, so the answer is always null.
    return m_Log.Record("GetVertexShader", {});
}

HRESULT RecordingDevice9::SetVertexShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount)
{
    // The count is compared with the registers left, which avoids an overflowing sum: from
    // register 250, 6 vectors fit and 7 are refused. The test of the start keeps the subtraction
    // from wrapping.
    const bool valid = data && startRegister < 256 && vector4fCount <= 256 - startRegister;
    return m_Log.Record("SetVertexShaderConstantF", {startRegister, Given(data), vector4fCount},
                        valid ? D3D_OK : D3DERR_INVALIDCALL);
}

HRESULT RecordingDevice9::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader)
{
    if (shader)
        *shader = nullptr;
    // Decided by the pixel shader version alone, so a profile can offer one kind of shader without
    // the other.
    const bool offered = m_Adapter.Caps.PixelShaderVersion >= D3DPS_VERSION(1, 0);
    const HRESULT result = m_Log.Record("CreatePixelShader", {Given(function)},
                                        !offered ? D3DERR_NOTAVAILABLE : function && shader ? D3D_OK : D3DERR_INVALIDCALL);
    if (SUCCEEDED(result))
        *shader = new RecordingShader<IDirect3DPixelShader9>(this);
    return result;
}

HRESULT RecordingDevice9::SetPixelShader(IDirect3DPixelShader9* shader)
{
    const bool offered = m_Adapter.Caps.PixelShaderVersion >= D3DPS_VERSION(1, 0);
    // Follows SetVertexShader: null is accepted everywhere, and the call is only logged.
    return m_Log.Record("SetPixelShader", {Address(shader)}, shader && !offered ? D3DERR_INVALIDCALL : D3D_OK);
}

HRESULT RecordingDevice9::GetPixelShader(IDirect3DPixelShader9** shader)
{
    if (!shader)
        return D3DERR_INVALIDCALL;
    *shader = nullptr;
    return m_Log.Record("GetPixelShader", {});
}

HRESULT RecordingDevice9::SetPixelShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount)
{
    // The same check with 224 registers: from register 220, 4 vectors fit and 5 do not. The values
    // are not logged, only whether data was given.
    const bool valid = data && startRegister < 224 && vector4fCount <= 224 - startRegister;
    return m_Log.Record("SetPixelShaderConstantF", {startRegister, Given(data), vector4fCount},
                        valid ? D3D_OK : D3DERR_INVALIDCALL);
}
