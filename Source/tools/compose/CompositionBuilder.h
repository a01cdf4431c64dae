#pragma once
// Builds a composition through the engine's own API: a level, the objects
// of its scene (cameras, lights, 3D objects with generated meshes, flat and
// textured materials, pictures drawn by a function, sprites, data arrays),
// the scripts of those objects, and the file that holds them all.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "GraphBuilder.h"
#include "NuColor.h"
#include "NuVector.h"
#include "OXContext.h"
#include "OXDataArray.h"

class OX3dEntity;
class OXCamera;
class OXLevel;
class OXLight;
class OXMaterial;
class OXMesh;
class OXSprite;
class OXSpriteText;
class OXTexture;

namespace compose {

class CompositionBuilder
{
public:
    // Makes the level and makes it the context's current one.
    CompositionBuilder(OXContext* context, const char* levelName);

    OXContext* Context() const { return m_Context; }
    OXLevel* Level() const { return m_Level; }

    // An object saved with the composition; scene objects join the level's.
    template <class T>
    T* Make(OX_CLASSID classId, const char* name)
    {
        return dynamic_cast<T*>(MakeObject(classId, name));
    }
    OXObject* MakeObject(OX_CLASSID classId, const char* name);
    // An object made elsewhere, saved with the composition.
    void Keep(OXObject* object);

    // Lit by its emissive colour alone; alpha below 1 blends.
    OXMaterial* Flat(const char* name, const NuColor& color, float alpha = 1.0f, bool twoSided = true);
    // Lit, its diffuse colour modulating the texture.
    OXMaterial* Textured(const char* name, OXTexture* texture, const NuColor& diffuse = NuColor(1.0f, 1.0f, 1.0f, 1.0f));
    // A 32-bit picture whose pixels the function gives as 0xAARRGGBB, kept in
    // the file.
    OXTexture* Picture(const char* name, int width, int height, const std::function<uint32_t(int x, int y)>& pixel);

    OXMesh* Mesh(const char* name, const std::vector<NuVector>& vertices, const std::vector<int>& faces,
                 OXMaterial* material);
    // A square of cells x cells across 2 x half, facing up, its texture
    // coordinates spread 0..1 over it.
    OXMesh* Grid(const char* name, float half, int cells, OXMaterial* material);
    OXMesh* Box(const char* name, float half, OXMaterial* material);
    // A sphere of rings x sides quads whose texture wraps once around it.
    OXMesh* Ball(const char* name, float radius, OXMaterial* material, int rings = 10, int sides = 16);

    OX3dEntity* Object(const char* name, const NuVector& position, OXMesh* mesh);
    OXCamera* Camera(const char* name, const NuVector& position, const NuVector& looksAt, float fov = 0.9f);
    // A point light.
    OXLight* Lamp(const char* name, const NuVector& position);
    // The attribute by name, its first member (a group mask) set.
    void Mark(OXBeObject* object, const char* attribute, uint32_t groups = 1);

    // A line of text drawn into a sprite of its own, in screen pixels.
    OXSpriteText* SpriteText(const char* name, const char* text, float x, float y, int width, int height,
                             uint32_t color = 0xFFFFFFFFu);

    // A data array of the level with the columns given.
    OXDataArray* Array(const char* name, std::initializer_list<std::pair<const char*, OX_ARRAYTYPE>> columns);
    // A row appended, each cell given as its text (a number, a string, an
    // object's name); a cell the column cannot take is a fault.
    void Row(OXDataArray* array, std::initializer_list<const char*> cells);

    // A script of the object; with blocks, the script's start feeds the
    // first input of each.
    GraphBuilder Script(OXBeObject* owner, const char* name = "Script");
    OXBehavior* Script(OXBeObject* owner, std::initializer_list<OXBehavior*> blocks);
    // A block made alone, to be given to a script by Script(owner, blocks).
    OXBehavior* Block(OXGUID guid);
    // Edits in the graph that holds the block (see GraphBuilder).
    template <class T>
    void Value(OXBehavior* block, int input, const T& value)
    {
        InGraphOf(block, [&](GraphBuilder& graph) { graph.Value(block, input, value); });
    }
    void Text(OXBehavior* block, int input, const char* text);
    void Link(OXBehavior* from, int output, OXBehavior* to, int input, int16_t delay = 0);

    // The level and everything made, in the order made.
    OXERROR Save(const char* path);

    bool IsComplete() const { return m_Faults.empty(); }
    const std::vector<std::string>& Faults() const { return m_Faults; }

private:
    void InGraphOf(OXBehavior* block, const std::function<void(GraphBuilder&)>& edit);

    OXContext* m_Context;
    OXLevel* m_Level = nullptr;
    std::vector<OXObject*> m_Saved;
    std::vector<std::string> m_Faults;
};

} // namespace compose
