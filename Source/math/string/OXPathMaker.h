#pragma once
// Joins drive, folder, name and extension into one path of at most 259
// characters. Either separator is accepted; the path is written with '/'.

class OXPathMaker
{
public:
    static constexpr int PathSize = 260;

    OXPathMaker(const char* drive, const char* dir, const char* name, const char* extension);

    const char* GetFileName() const { return m_Path; }

private:
    char m_Path[PathSize] = {};
};
