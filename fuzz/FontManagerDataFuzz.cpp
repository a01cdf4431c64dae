// The texture-font manager's LoadData over chunks built from the input:
// names of any length, counts that promise more or fewer records than there
// are, any flags, grids and bounds, textures present, missing or of another
// class, and glyph tables cut anywhere; or the input as a raw chunk. The
// fonts loaded are then measured and lay a text out, and go again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzBytes.h"
#include "FuzzChunkInput.h"
#include "InterfacePlugin.h"
#include "OXContext.h"
#include "OXFontManager.h"
#include "OXGlobals.h"
#include "OXPluginManager.h"
#include "OXRasterizerDiscovery.h"
#include "OXStateChunk.h"
#include "OXTexture.h"
#include "OXTextureFont.h"
#include "ROXClassRegistration.h"
#include "ROXRenderManager.h"

namespace {

// Owns the engine for the whole process. The constructor builds a context, finds the font manager
// and makes the objects that font records can refer to; the destructor takes it down in reverse.
// It is not copyable, since a copy would close the same context twice.
class FontFuzzContext
{
public:
    FontFuzzContext()
    {
        OXStartUp();
        RegisterRenderEngineClasses();
        // Discovery is pointed at a folder made for this target, so that it does not pick up
        // rasterizers installed on the machine. The error_code overload reports a failed creation
        // without throwing.
        const std::filesystem::path empty = std::filesystem::temp_directory_path() / "FontManagerDataFuzz-empty";
        std::error_code error;
        std::filesystem::create_directories(empty, error);
        GetRasterizerDiscovery().DiscoverRasterizers((empty.string() + "/").c_str());
        // Registered before OXCreateContext, so that the plug-in is already known when the context
        // is set up.
        OXGetPluginManager()->RegisterStaticPlugin("Interface", GetInterfacePluginInfoCount, GetInterfacePluginInfo,
                                                   nullptr, RegisterInterfaceDeclarations);
        OXCreateContext(&m_Context, nullptr, 0, 0);
        if (!m_Context)
            return;
        new ROXRenderManager(m_Context);
        // Null if the manager is missing or of another class; the target then returns 0 for each
        // input.
        m_Manager = dynamic_cast<OXFontManager*>(m_Context->GetManagerByGuid(FONT_MANAGER_GUID));
        // A texture with ink in a few cells, one empty texture and an object of another class.
        if (auto* texture = dynamic_cast<OXTexture*>(m_Context->CreateObject(OXCID_TEXTURE, "Grid"))) {
            texture->Create(64, 32, 32, 0);
            if (uint8_t* pixels = texture->LockSurfacePtr(-1)) {
                // Only the fourth byte of each 4-byte pixel is written, 0xFF on every fifth pixel.
                // As 64 % 5 is 4, the pattern shifts from row to row: row 0 has ink at x = 0, 5,
                // 10 and row 1 at x = 1, 6, 11.
                for (int index = 0; index < 64 * 32; ++index)
                    pixels[index * 4 + 3] = (index % 5 == 0) ? 0xFF : 0;
                texture->ReleaseSurfacePtr(-1);
            }
            m_Objects.push_back(texture->GetID());
        }
        if (OXObject* empty = m_Context->CreateObject(OXCID_TEXTURE, "Empty"))
            m_Objects.push_back(empty->GetID());
        if (OXObject* material = m_Context->CreateObject(OXCID_MATERIAL, "Material"))
            m_Objects.push_back(material->GetID());
    }
    ~FontFuzzContext()
    {
        // The context has to be closed while the engine is still running, so this precedes
        // OXShutdown.
        if (m_Context)
            OXCloseContext(m_Context);
        OXShutdown();
    }
    FontFuzzContext(const FontFuzzContext&) = delete;
    FontFuzzContext& operator=(const FontFuzzContext&) = delete;

    OXContext* Context() const { return m_Context; }
    OXFontManager* Manager() const { return m_Manager; }
    // One choice in four returns the byte itself as an ID, which may name nothing or an unrelated
    // object. The others select a stored object: with three stored, 6 gives 6 % 4 = 2, the
    // material.
    OX_ID Object(uint8_t choice) const
    {
        if (choice % 4 == 3 || m_Objects.empty())
            return static_cast<OX_ID>(choice);
        return m_Objects[choice % 4 % m_Objects.size()];
    }

private:
    OXContext* m_Context = nullptr;
    OXFontManager* m_Manager = nullptr;
    std::vector<OX_ID> m_Objects;
};

FontFuzzContext& Environment()
{
    static FontFuzzContext environment;
    return environment;
}

float NextFloat(FuzzBytes& input)
{
    // The bits are copied unchanged, so NaN, infinities and denormals can all reach the grids and
    // bounds.
    const int32_t bits = input.NextInt();
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void WriteRecords(OXStateChunk& chunk, FuzzBytes& input)
{
    const uint8_t mode = input.Next();
    chunk.StartWrite();
    chunk.WriteIdentifier((mode & 1) ? 0x8001 : 0x8002);
    const int records = input.Next() % 8;
    // With bit 2 of the mode set, the stored count is an arbitrary int, negative or huge, while
    // the loop still writes at most seven records.
    chunk.WriteInt((mode & 2) ? input.NextInt() : records);
    for (int record = 0; record < records && !input.AtEnd(); ++record) {
        const std::vector<uint8_t> name = input.Take(input.Next());
        // c_str() ends the name at its first zero byte, so the stored name can be shorter than the
        // bytes taken.
        chunk.WriteString(std::string(name.begin(), name.end()).c_str());
        // Elements of a braced list are evaluated left to right, which fixes the order in which
        // the floats use up the input.
        const float grid[2] = {NextFloat(input), NextFloat(input)};
        chunk.WriteBuffer(8, grid);
        const float bounds[4] = {NextFloat(input), NextFloat(input), NextFloat(input), NextFloat(input)};
        chunk.WriteBuffer(16, bounds);
        chunk.WriteObjectID(Environment().Object(input.Next()));
        const int flags = input.Next() % 8;
        chunk.WriteInt(flags);
        chunk.WriteInt(static_cast<int8_t>(input.Next()) * 3);
        if (flags & 2) {
            // A table cut short or complete, of bytes from the input.
            std::vector<uint8_t> table = input.Take(input.Next() % 2 ? 6144 : input.Next() * 24);
            // A full table is 6144 bytes, a short one a multiple of 24. Only input that runs out
            // gives another length, which is rounded down to whole 4-byte words: 10 bytes become
            // 8.
            chunk.WriteBufferNoSize(static_cast<int>(table.size() & ~size_t(3)), table.data());
        }
    }
    chunk.CloseChunk();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OXFontManager* manager = Environment().Manager();
    if (!manager || size < 1)
        return 0;
    OXStateChunk chunk(1);
    // The top bit of the first byte selects the raw chunk form; a chunk that does not convert ends
    // the run before the manager is touched.
    if (data[0] & 0x80) {
        if (!ChunkFromFuzzInput(data + 1, size - 1, chunk))
            return 0;
    } else {
        FuzzBytes input(data + 1, size - 1);
        WriteRecords(chunk, input);
    }
    manager->LoadData(&chunk, nullptr);
    manager->PostLoad();
    // Font indices start at 1, and GetFont may return null for an index within the count.
    for (int index = 1; index <= manager->GetFontCount(); ++index) {
        if (OXTextureFont* font = manager->GetFont(index)) {
            NuRect rect(0, 0, 100, 100);
            font->DrawString(nullptr, nullptr, "Fuzzed text\nwith two lines", ALIGN_LEFT | ALIGN_TOP, &rect, nullptr,
                             TEXT_WORDWRAP | TEXT_JUSTIFIED, 0);
        }
    }
    // Fonts that never became ready cannot be deleted by index.
    while (manager->GetFontCount() > 0 && manager->GetFont(1))
        manager->DeleteFont(1);
    // Frees the fonts the loop above left behind. The list is cleared only after the walk, so that
    // the shared manager keeps no dangling pointers for the next input.
    for (OXTextureFont* font : manager->Fonts)
        delete font;
    manager->Fonts.clear();
    manager->UpdateFontTypeEnum();
    return 0;
}
