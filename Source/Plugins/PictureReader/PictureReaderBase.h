#pragma once
// What the BMP, TGA and PCX readers share: the properties record a read
// fills and hands out, the file and memory sources, the result codes, and
// the save path through a format's writer.
#include <cstdint>
#include <vector>

#include "DecodedPicture.h"
#include "OXBitmapReader.h"
#include "PictureProperties.h"
#include "PictureView.h"

class PictureSource;

class PictureReaderBase : public OXBitmapReader
{
public:
    // writes: whether the format has a writer (and so default save options).
    PictureReaderBase(int infoIndex, const char* extension, bool writes);
    ~PictureReaderBase() override;

    void Release() override;
    OXPluginInfo* GetInfo() override;
    int GetReaderFlags() override;
    void GetDefaultSaveProperties(OXBitmapProperties** properties) override;
    int ReadFile(const char* fileName, OXBitmapProperties** properties) override;
    int ReadMemory(void* memory, int size, OXBitmapProperties** properties) override;
    int ReadFileAsync(const char* fileName, OXBitmapProperties** properties) override;
    int SaveFile(const char* fileName, OXBitmapProperties* properties) override;
    int SaveMemory(void** memory, OXBitmapProperties* properties) override;
    // Blocks from SaveMemory, and the pixels of the last read, which the
    // reader then forgets.
    void FreeMemory(void* block) override;

    // The record a read fills.
    const PictureProperties& Properties() const { return m_Properties; }

protected:
    // The save options a caller's record asks for.
    struct SaveSettings
    {
        int BitDepth = 24;
        bool RunLength = false;
    };

    virtual int Decode(PictureSource& source, DecodedPicture& picture) = 0;
    // The file, or nothing when the format is not written.
    virtual std::vector<uint8_t> Encode(const PictureView&, const SaveSettings&) { return {}; }
    // Whether a caller's record of that size carries save options.
    virtual bool TakesSaveOptions(int32_t recordSize) const = 0;
    // Called after a successful read with what the file held.
    virtual void OnRead(const DecodedPicture&) {}

    PictureProperties m_Properties;

private:
    int Read(PictureSource& source, OXBitmapProperties** properties);
    std::vector<uint8_t> EncodeFrom(const OXBitmapProperties* properties);
    void ForgetPixels();

    int m_InfoIndex;
    bool m_Writes;
    // Handed to callers that save with the defaults (bit depth 24, no
    // run-length encoding); they write an image into it for one call.
    PictureProperties m_SaveDefaults;
};
