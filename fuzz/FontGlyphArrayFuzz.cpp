// The glyph overrides of "BF_CreateFontEx" from data arrays built from the
// input: any number of columns of every type (parameter columns of small
// and large types among them), any number of rows, cells of any value. The
// font's records change only in the fields of numeric columns, and only in
// the first 256 rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "Blocks/FontBlocks.h"
#include "FuzzBytes.h"
#include "InterfacePlugin.h"
#include "Nu2DVector.h"
#include "NuRect.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXFontManager.h"
#include "OXGlobals.h"
#include "OXPluginManager.h"
#include "OXRasterizerDiscovery.h"
#include "OXTexture.h"
#include "OXTextureFont.h"
#include "ROXClassRegistration.h"
#include "ROXRenderManager.h"

namespace {

// Holds the engine, one context and one font for the whole process. A failed step in the
// constructor leaves m_Font null, and the target then returns without testing.
class GlyphFuzzContext
{
public:
    GlyphFuzzContext()
    {
        OXStartUp();
        RegisterRenderEngineClasses();
        // Discovery is pointed at a directory made for this purpose, with nothing put in it, so
        // the font is built without any rasterizer found there. An existing directory is no error.
        const std::filesystem::path empty = std::filesystem::temp_directory_path() / "FontGlyphArrayFuzz-empty";
        std::error_code error;
        std::filesystem::create_directories(empty, error);
        GetRasterizerDiscovery().DiscoverRasterizers((empty.string() + "/").c_str());
        OXGetPluginManager()->RegisterStaticPlugin("Interface", GetInterfacePluginInfoCount, GetInterfacePluginInfo,
                                                   nullptr, RegisterInterfaceDeclarations);
        OXCreateContext(&m_Context, nullptr, 0, 0);
        if (!m_Context)
            return;
        new ROXRenderManager(m_Context);
        auto* manager = dynamic_cast<OXFontManager*>(m_Context->GetManagerByGuid(FONT_MANAGER_GUID));
        auto* sheet = dynamic_cast<OXTexture*>(m_Context->CreateObject(OXCID_TEXTURE, "Sheet"));
        if (!manager || !sheet)
            return;
        sheet->Create(64, 32, 32, 0);
        NuRect whole(0, 0, 64, 32);
        const Nu2DVector cells(16.0f, 8.0f);
        m_Font = manager->GetFont(manager->CreateTextureFont("Fuzz", sheet, &whole, &cells, 0, 0, 0.3f));
    }
    ~GlyphFuzzContext()
    {
        // The context has to be closed while the engine is still up, so this comes before
        // OXShutdown.
        if (m_Context)
            OXCloseContext(m_Context);
        OXShutdown();
    }
    // A copy would close the same context and shut the engine down a second time.
    GlyphFuzzContext(const GlyphFuzzContext&) = delete;
    GlyphFuzzContext& operator=(const GlyphFuzzContext&) = delete;

    OXContext* Context() const { return m_Context; }
    OXTextureFont* Font() const { return m_Font; }

private:
    OXContext* m_Context = nullptr;
    OXTextureFont* m_Font = nullptr;
};

GlyphFuzzContext& Environment()
{
    // Built on the first call rather than at program start, and destroyed at exit.
    static GlyphFuzzContext environment;
    return environment;
}

constexpr OXGUID ParameterTypes[] = { OXTYPE_FLOAT, OXTYPE_INT, OXTYPE_MATRIX, OXTYPE_STRING, OXTYPE_VECTOR };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OXContext* context = Environment().Context();
    OXTextureFont* font = Environment().Font();
    if (!context || !font)
        return 0;
    FuzzBytes input(data, size);
    auto* array = dynamic_cast<OXDataArray*>(context->CreateObject(OXCID_DATAARRAY, "Glyphs"));
    if (!array)
        return 0;
    const int columns = input.Next() % 10;
    for (int column = 0; column < columns; ++column) {
        const auto type = static_cast<OX_ARRAYTYPE>(1 + input.Next() % 5);
        // Read for every column, even where the type makes no use of it, so each column takes
        // exactly two bytes of input.
        const OXGUID parameter = ParameterTypes[input.Next() % std::size(ParameterTypes)];
        array->InsertColumn(-1, type, "c", type == OX_ARRAYTYPE_PARAMETER ? parameter : OXGUID());
    }
    // Gives 0 to 399 rows, so tables both shorter and longer than the 256 glyphs occur.
    const int rows = (input.Next() | input.Next() << 8) % 400;
    for (int row = 0; row < rows; ++row) {
        array->InsertRow(-1);
        // Once the input has run out, the remaining rows are still added, but their cells keep
        // what InsertRow gave them.
        for (int column = 0; column < columns && !input.AtEnd(); ++column) {
            const std::vector<uint8_t> cell = input.Take(input.Next() % 80);
            // A string ends at its first zero byte through c_str. In the other columns a value
            // under four bytes is dropped and the cell stays as it was.
            if (array->GetColumnType(column) == OX_ARRAYTYPE_STRING)
                array->SetElementStringValue(row, column, std::string(cell.begin(), cell.end()).c_str());
            else if (cell.size() >= 4)
                array->SetElementValue(row, column, cell.data(), static_cast<int>(cell.size()));
        }
    }
    // The font is shared by all runs and keeps earlier overrides, so the comparison needs a copy
    // taken just before this call, not the font's first state.
    TextureFontGlyph before[256];
    std::memcpy(before, font->Glyphs, sizeof(before));
    OverrideFontGlyphs(*font, *array);
    for (int glyph = 0; glyph < 256; ++glyph)
        for (int field = 0; field < 6; ++field) {
            // Column n feeds field n. With six columns, three rows and a string in column 2, field
            // 2 of glyph 1 must stay, its numeric fields may change, and glyph 3 must stay whole.
            // With five columns nothing may change.
            const bool numeric = field < array->GetColumnCount() &&
                                 (array->GetColumnType(field) == OX_ARRAYTYPE_FLOAT ||
                                  array->GetColumnType(field) == OX_ARRAYTYPE_INT);
            const bool reached = array->GetColumnCount() >= 6 && glyph < array->GetRowCount();
            // Steps through the record as six floats in a row from ustart, so it depends on the
            // order of the members in TextureFontGlyph.
            const float* was = &before[glyph].ustart + field;
            const float* now = &font->Glyphs[glyph].ustart + field;
            // Compares bytes, not values, because a NaN taken from a cell in an earlier run would
            // differ from itself under a float comparison.
            if ((!numeric || !reached) && std::memcmp(was, now, sizeof(float)) != 0)
                std::abort();
        }
    context->DestroyObject(array);
    return 0;
}
