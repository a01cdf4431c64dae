#pragma once
// Cuts a path into drive ("C:" style), folder (with its trailing separator),
// name and extension (with its dot). Both '\' and '/' separate folders on
// input; the folder part is given back with '/'. Each part is cut at 255
// characters.

class OXPathSplitter
{
public:
    static constexpr int PartSize = 256;

    explicit OXPathSplitter(const char* path);

    const char* GetDrive() const { return m_Drive; }
    const char* GetDir() const { return m_Dir; }
    const char* GetName() const { return m_Name; }
    const char* GetExtension() const { return m_Extension; }

private:
    char m_Drive[3] = {};
    char m_Dir[PartSize] = {};
    char m_Name[PartSize] = {};
    char m_Extension[PartSize] = {};
};
