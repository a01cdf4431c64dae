// The grid manager's SaveData and LoadData over a file's object list taken
// from the input: layers of any name, parameters of any class holding
// "Layer Type" or other values in chunks the input may damage, and raw
// chunks of any class. Input: a mode byte (save or load, with or without
// the manager's chunk, once or twice, types known beforehand), then entries
// until the input ends, each a kind byte and the bytes it takes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzBytes.h"
#include "FuzzEngineContext.h"
#include "GridManager.h"
#include "GridsDeclarations.h"
#include "GridsPlugin.h"
#include "GridsTypes.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXFile.h"
#include "OXLayer.h"
#include "OXParameter.h"
#include "OXPluginManager.h"
#include "OXStateChunk.h"
#include "OXUtilities.h"

namespace {

// The base class creates its context before the grid plug-in is registered, so this class
// registers the plug-in and then replaces that context with a new one.
class FuzzEnvironment : public FuzzEngineContext
{
public:
    FuzzEnvironment()
    {
        OXGetPluginManager()->RegisterStaticPlugin("Grids", GetGridsPluginInfoCount, GetGridsPluginInfo, nullptr,
                                                   RegisterGridsDeclarations);
        if (m_Context)
            OXCloseContext(m_Context);
        // Cleared so that, should the new context fail to be created, the base destructor does not
        // close the old one again.
        m_Context = nullptr;
        OXCreateContext(&m_Context, nullptr, 0, 0);
    }

    GridManager* Grids() const
    {
        return m_Context ? dynamic_cast<GridManager*>(m_Context->GetManagerByGuid(GRID_MANAGER_GUID)) : nullptr;
    }
};

constexpr const char* Names[] = { nullptr, "- default -", "Water", "Wall", "A", "B", "invalid layer type", "" };
constexpr OX_CLASSID ParameterClasses[] = { OXCID_PARAMETERLOCAL, OXCID_PARAMETER, OXCID_PARAMETEROUT };
constexpr OX_CLASSID ChunkClasses[] = { OXCID_SCENE,     OXCID_LEVEL,     OXCID_PARAMETERLOCAL, OXCID_PARAMETER,
                                        OXCID_LAYER,     OXCID_PARAMETERIN, OXCID_3DENTITY,     OXCID_BEOBJECT };
constexpr size_t MaximumEntries = 64;

// N is deduced from the array, so the remainder keeps any byte in range: with the eight names, 10
// picks index 2, "Water".
template <class T, size_t N>
const T& Pick(const T (&table)[N], uint8_t choice)
{
    return table[choice % N];
}

// What the run made, undone afterwards.
struct Made
{
    // Live parameters made by AddEntry. Entries refer to them by ID, so they are destroyed only
    // after the file is gone.
    std::vector<OXObject*> Parameters;
};

// Saves the parameter, overwrites up to three bytes of the chunk's buffer form and reads it back
// into the same chunk. With no changes the chunk is returned as saved.
OXStateChunk* DamagedChunk(OXParameter* parameter, FuzzBytes& input)
{
    OXStateChunk* saved = parameter->Save(nullptr, 0xFFFFFFFF);
    const int changes = input.Next() % 4;
    if (!saved || changes == 0)
        return saved;
    // The call with a null buffer only asks for the size; the second call fills the buffer.
    std::vector<uint8_t> buffer(static_cast<size_t>(saved->ConvertToBuffer(nullptr)));
    saved->ConvertToBuffer(buffer.data());
    for (int change = 0; change < changes && !buffer.empty(); ++change) {
        // The position comes from one byte, so only the first 256 bytes of a longer buffer can
        // change.
        const size_t at = input.Next() % buffer.size();
        buffer[at] = input.Next();
    }
    // The result is not checked: the chunk goes on to the manager in whatever state the damaged
    // bytes left it.
    saved->ConvertFromBuffer(buffer.data(), static_cast<int>(buffer.size()));
    return saved;
}

// Reads a kind byte and the bytes that kind needs, then appends one entry to the file. If a
// parameter cannot be created, nothing is appended.
void AddEntry(OXContext* context, OXFile& file, FuzzBytes& input, Made& made)
{
    OXFileObject entry;
    switch (input.Next() % 4) {
    case 0: { // a layer
        entry.ObjectCid = OXCID_LAYER;
        const char* name = Pick(Names, input.Next());
        // The entry gets its own copy instead of a pointer to a string literal; the null name in
        // the table leaves it unnamed.
        entry.Name = name ? OXStrdup(name) : nullptr;
        break;
    }
    case 1: { // a live parameter and its saved chunk
        entry.ObjectCid = Pick(ParameterClasses, input.Next());
        OXParameter* parameter = OXParameter::Cast(context->CreateObject(entry.ObjectCid));
        if (!parameter)
            return;
        made.Parameters.push_back(parameter);
        parameter->SetGUID((input.Next() & 1) ? OXTYPE_LAYERTYPE : OXTYPE_INT);
        const int32_t value = input.NextInt();
        parameter->SetValue(&value, sizeof(value));
        entry.Object = entry.CreatedObject = parameter->GetID();
        entry.Data = DamagedChunk(parameter, input);
        break;
    }
    case 2: { // a chunk of any class, in its buffer form
        entry.ObjectCid = Pick(ChunkClasses, input.Next());
        const std::vector<uint8_t> bytes = input.Take(input.Next());
        entry.Data = CreateOXStateChunk(entry.ObjectCid, nullptr);
        // Bytes that do not convert cost the entry its chunk but not its place in the list.
        if (entry.Data && !entry.Data->ConvertFromBuffer(bytes.data(), static_cast<int>(bytes.size()))) {
            DeleteOXStateChunk(entry.Data);
            entry.Data = nullptr;
        }
        // The chunk's entry may name the newest live parameter, whose class need not match
        // ObjectCid. The selecting byte is read only when such a parameter exists.
        if (!made.Parameters.empty() && (input.Next() & 1))
            entry.Object = entry.CreatedObject = made.Parameters.back()->GetID();
        break;
    }
    default: { // an entry without chunk
        // Gives class IDs from -8 to 247, so negative and unknown ones occur.
        entry.ObjectCid = static_cast<OX_CLASSID>(input.Next()) - 8;
        const char* name = Pick(Names, input.Next());
        entry.Name = name ? OXStrdup(name) : nullptr;
        // A small number used as an ID, which may belong to no object or to any object of the
        // context.
        entry.Object = entry.CreatedObject = static_cast<OX_ID>(input.Next());
        break;
    }
    }
    file.m_FileObjects.PushBack(entry);
}

FuzzEnvironment& Environment()
{
    static FuzzEnvironment environment;
    return environment;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OXContext* context = Environment().Context();
    GridManager* grids = Environment().Grids();
    if (!context || !grids || size < 1)
        return 0;
    FuzzBytes input(data, size);
    const uint8_t mode = input.Next();
    if (mode & 0x8) {
        grids->RegisterType("B");
        grids->RegisterType("Wall");
    }
    Made made;
    {
        // The inner scope destroys the file before the parameters its entries refer to.
        OXFile file(context);
        while (!input.AtEnd() && static_cast<size_t>(file.m_FileObjects.Size()) < MaximumEntries)
            AddEntry(context, file, input, made);
        const int calls = (mode & 0x4) ? 2 : 1;
        for (int call = 0; call < calls; ++call) {
            if (mode & 0x1) {
                // Bit 0x10 leaves out PreSave, so that SaveData also runs without its usual
                // preparation.
                if (!(mode & 0x10))
                    grids->PreSave();
                DeleteOXStateChunk(grids->SaveData(&file));
            } else {
                // Only the first call can receive a chunk; a repeated load always passes null.
                OXStateChunk* presence = (mode & 0x2) && call == 0 ? CreateOXStateChunk(0, nullptr) : nullptr;
                grids->LoadData(presence, &file);
                DeleteOXStateChunk(presence);
            }
        }
    }
    for (OXObject* parameter : made.Parameters)
        context->DestroyObject(parameter);
    // The manager outlives the run, so its clear-all hook is called last, once the file and the
    // parameters are gone.
    grids->PostClearAll();
    return 0;
}
