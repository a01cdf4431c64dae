#pragma once
// Base of every reader object a reader plug-in's factory makes. The engine
// never links against a reader: it calls these virtual operations, in this
// slot order, and ends each instance with Release.

struct OXPluginInfo;

// Reader flag: the reader can save.
constexpr int OX_READER_CANSAVE = 0x2;

class OXDataReader
{
public:
    virtual ~OXDataReader() = default;
    virtual void Release() = 0;
    virtual OXPluginInfo* GetInfo() = 0;
    virtual int GetOptionCount() { return 0; }
    // "Kind:Name" or "Kind:Name:Values"; the kind is "Enum", "Flags" or a
    // parameter type name.
    virtual const char* GetOptionText(int) { return nullptr; }
    virtual int GetReaderFlags() { return 0; }
};
