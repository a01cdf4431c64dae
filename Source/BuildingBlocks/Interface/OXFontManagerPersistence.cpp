// The manager's chunk: the texture fonts on saved textures, with their
// glyph tables when the fonts were measured. Fonts come back under new
// indices, so the stored "Font Type" values are remapped to them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "InterfaceObjects.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXFile.h"
#include "OXFontManager.h"
#include "OXStateChunk.h"
#include "OXTexture.h"
#include "OXTextureFont.h"
#include "ObjectClasses.h"
#include "XString.h"

namespace {

constexpr uint32_t FontsIdentifierV1 = 0x8001;
constexpr uint32_t FontsIdentifierV2 = 0x8002;
constexpr int GlyphTableBytes = static_cast<int>(sizeof(OXTextureFont::Glyphs));
static_assert(GlyphTableBytes == 6144, "256 glyph records of 24 bytes are saved");
constexpr size_t MaxNameLength = 31;
// The fewest words a record takes: name, grid, bounds, texture, flags, first character.
constexpr int MinRecordWords = 2 + 3 + 5 + 1 + 1 + 1;

bool IsSavedTexture(OXTexture* texture, OXFile* file)
{
    return texture && !texture->IsDynamic() && file->IsObjectToBeSaved(texture->GetID());
}

} // namespace

OXStateChunk* OXFontManager::SaveData(OXFile* file)
{
    if (!file)
        return nullptr;
    // Values name fonts by their index here and by their record in the file:
    // fonts that are not saved would shift the records under the values.
    std::vector<int> toRecords(Fonts.size() + 1, 0);
    int count = 0;
    bool renumbered = false;
    for (size_t position = 0; position < Fonts.size(); ++position) {
        if (IsSavedTexture(TextureOf(m_Context, Fonts[position]->Texture), file))
            toRecords[position + 1] = ++count;
        renumbered = renumbered || toRecords[position + 1] != static_cast<int>(position) + 1;
    }
    if (renumbered)
        file->RemapManagerInt(FONT_MANAGER_GUID, toRecords.data(), static_cast<int>(toRecords.size()));
    if (count == 0)
        return nullptr;
    OXStateChunk* chunk = CreateOXStateChunk(1, file);
    if (!chunk)
        return nullptr;
    chunk->StartWrite();
    chunk->WriteIdentifier(FontsIdentifierV2);
    chunk->WriteInt(count);
    for (const OXTextureFont* font : Fonts) {
        if (!IsSavedTexture(TextureOf(m_Context, font->Texture), file))
            continue;
        chunk->WriteString(font->Name);
        chunk->WriteBuffer(8, &font->CharacterNumber);
        chunk->WriteBuffer(16, &font->FontBounds);
        chunk->WriteObjectID(font->Texture);
        chunk->WriteInt(static_cast<int>(font->Flags & 3));
        chunk->WriteInt(font->FirstCharacter);
        if (font->Flags & FONT_GLYPHSSTORED)
            chunk->WriteBufferNoSize_LEndian(GlyphTableBytes, font->Glyphs);
    }
    chunk->CloseChunk();
    return chunk;
}

OXERROR OXFontManager::LoadData(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return -1;
    chunk->StartRead();
    int version = 0;
    if (chunk->SeekIdentifier(FontsIdentifierV2))
        version = 2;
    else if (chunk->SeekIdentifier(FontsIdentifierV1))
        version = 1;
    else
        return OX_OK;
    // A count read from the file is believed only as far as the chunk holds records.
    const int remainingWords = chunk->GetDataSize() / 4 - chunk->GetCurrentPos() - 1;
    const int count = std::clamp(chunk->ReadInt(), 0, std::max(remainingWords, 0) / MinRecordWords);
    std::vector<int> remap(static_cast<size_t>(count) + 1, 0);
    for (int record = 0; record < count; ++record) {
        XString storedName;
        chunk->ReadString(storedName);
        const char* text = storedName.CStr() ? storedName.CStr() : "";
        char name[MaxNameLength + 1] = {};
        std::strncpy(name, text, MaxNameLength);
        Nu2DVector characterNumber;
        NuRect bounds;
        chunk->ReadAndFillBuffer_LEndian(&characterNumber, 8);
        chunk->ReadAndFillBuffer_LEndian(&bounds, 16);
        OXObject* object = m_Context ? m_Context->GetObjectA(chunk->ReadObjectID()) : nullptr;
        OXTexture* texture = AsTexture(object);
        const int storedFlags = chunk->ReadInt();
        const int firstCharacter = chunk->ReadInt();
        const bool glyphsStored = version == 2 && (storedFlags & FONT_GLYPHSSTORED);
        const int existing = GetFontIndex(name);
        if (existing == 0 && texture) {
            auto* font = new OXTextureFont(this, m_Context, name);
            font->CharacterNumber = characterNumber;
            font->FontBounds = bounds;
            font->Texture = texture->GetID();
            font->FirstCharacter = firstCharacter;
            font->Flags = static_cast<uint32_t>(version == 1 ? (storedFlags == 1 ? 1 : 0) : storedFlags);
            // Only the fixed-width and stored-table bits are saved; readiness is earned again.
            font->Flags &= FONT_FIXEDWIDTH | FONT_GLYPHSSTORED;
            if (glyphsStored) {
                if (chunk->ReadAndFillBuffer_LEndian(GlyphTableBytes, font->Glyphs) == GlyphTableBytes)
                    font->Flags |= FONT_READY;
                else
                    font->Flags &= ~static_cast<uint32_t>(FONT_GLYPHSSTORED);
            }
            Fonts.push_back(font);
            UpdateFontTypeEnum();
            FontsLoaded = 1;
            remap[static_cast<size_t>(record) + 1] = static_cast<int>(Fonts.size());
        } else {
            if (glyphsStored)
                chunk->Skip(GlyphTableBytes / 4);
            remap[static_cast<size_t>(record) + 1] = existing;
        }
    }
    if (file)
        file->RemapManagerInt(FONT_MANAGER_GUID, remap.data(), count + 1);
    return OX_OK;
}
