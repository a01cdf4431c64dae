#pragma once
// The key of reader lookup: up to three characters of a file name's
// extension and a terminator, compared without regard to case.

struct OXFileExtension
{
    char m_Data[4] = { 0, 0, 0, 0 };

    OXFileExtension() = default;
    // A bare extension ("bmp"), cut at three characters. Inline, for the
    // plug-ins that fill their records without linking the engine.
    explicit OXFileExtension(const char* extension)
    {
        for (int index = 0; extension && index < 3 && extension[index]; ++index)
            m_Data[index] = extension[index];
    }

    // The extension of a file name without its dot: "a\\b.jpeg" gives "jpe",
    // a name without extension the empty extension.
    static OXFileExtension FromFileName(const char* fileName);

    const char* CStr() const { return m_Data; }
    bool Matches(const OXFileExtension& other) const;
};
static_assert(sizeof(OXFileExtension) == 4, "an extension is four bytes in every plug-in");
