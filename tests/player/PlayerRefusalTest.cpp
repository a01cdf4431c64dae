// Compositions the Player cannot play, each run through the program: the
// run ends with one line that says why, naming the file, and exit code 255.
// The damaged files are the build's base.olc (stored unpacked) with one
// fault each, their checksum made right again where the fault lies behind it.
#include "OXFileFormat.h"
#include "PlayerProgramSupport.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Copied with memcpy because the offsets need not be aligned: names of differing length lie
// between the records. The value is taken in the machine's byte order, and the four bytes must lie
// inside the vector.
int32_t IntAt(const Bytes& bytes, size_t offset)
{
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

// Overwrites four bytes in place and does not grow the vector; appending code has to resize it
// first.
void SetIntAt(Bytes& bytes, size_t offset, int32_t value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
}

// Where the parts of an unpacked composition lie.
struct Layout {
    size_t Header1 = OXFileHeaderSize;
    size_t Data = 0;
    // One past the data section. Without included files this is the file's size, which SetUp
    // checks.
    size_t End = 0;
    size_t Dependencies = 0;                 // the count of dependency lists
    size_t IncludedCount = 0;                // the announced count of included files
    // This and the next two lists have one element per object, in the table's order, so one index
    // names the same object in all three.
    std::vector<size_t> TableEntries;        // each object's entry in the table
    std::vector<int32_t> ClassIds;
    std::vector<size_t> Chunks;              // each object's chunk size in the data section
};

// Walks header 1 and then the data section, stepping from record to record by the sizes stored in
// them. It does no checking of its own, so it is meant for the intact base file, before a fault is
// put in.
Layout LayoutOf(const Bytes& file)
{
    Layout layout;
    // The packed sizes serve as distances in the file. They match the records' own sizes because
    // nothing is compressed here.
    const int32_t header1Size = IntAt(file, offsetof(OXFileHeaderPart0, Hdr1PackSize));
    layout.Data = layout.Header1 + static_cast<size_t>(header1Size);
    layout.End = layout.Data + static_cast<size_t>(IntAt(file, OXFileHeaderPart0Size));
    const int32_t managers = IntAt(file, OXFileHeaderPart0Size + offsetof(OXFileHeaderPart1, ManagerCount));
    const int32_t objects = IntAt(file, OXFileHeaderPart0Size + offsetof(OXFileHeaderPart1, ObjectCount));
    size_t at = layout.Header1;
    for (int index = 0; index < objects; ++index) {
        layout.TableEntries.push_back(at);
        // The class id lies 4 bytes into the record, and the number at byte 12 tells how many
        // bytes follow the record before the next entry.
        layout.ClassIds.push_back(IntAt(file, at + 4));
        at += sizeof(OXFileObjectRecord) + static_cast<size_t>(IntAt(file, at + 12));
    }
    layout.Dependencies = at;
    layout.IncludedCount = layout.Data - 4; // the announcement ends header 1: its size (4), then the count
    at = layout.Data;
    // The managers' chunks lie before those of the objects and have to be stepped over; their
    // records keep the length of what follows at byte 8.
    for (int index = 0; index < managers; ++index)
        at += sizeof(OXFileManagerRecord) + static_cast<size_t>(IntAt(file, at + 8));
    for (int index = 0; index < objects; ++index) {
        // The offset is that of the size, not of the content. A chunk at 5000 that claims 100
        // bytes has its content at 5004, and the next chunk begins at 5104.
        layout.Chunks.push_back(at);
        at += 4 + static_cast<size_t>(IntAt(file, at));
    }
    return layout;
}

void MakeChecksumRight(Bytes& file)
{
    // The header is parsed from the changed bytes, so this call comes after the last change to the
    // header, the table or the data section.
    OXFileHeader header = OXFileFormat::ParseHeader(file.data());
    SetIntAt(file, OXFileChecksumOffset,
             static_cast<int32_t>(OXFileFormat::ComputeChecksum(file.data(), file.size(), header)));
}

// The level scene's descriptor count: after its identifier and the
// identifier's link, the level's id, then the count.
size_t LevelSceneObjectCount(const Bytes& file, const Layout& layout)
{
    constexpr int32_t DescriptorsIdentifier = 0x20000;
    constexpr int32_t LevelClass = 21;
    for (size_t object = 0; object < layout.ClassIds.size(); ++object) {
        if (layout.ClassIds[object] != LevelClass)
            continue;
        const size_t chunk = layout.Chunks[object];
        const size_t end = chunk + 4 + static_cast<size_t>(IntAt(file, chunk));
        // The identifier is sought in steps of four bytes from the chunk's content on. The bound
        // of 16 covers the identifier, its link, the level's id and the count, so the read at 12
        // stays inside the chunk.
        for (size_t at = chunk + 4; at + 16 <= end; at += 4)
            if (IntAt(file, at) == DescriptorsIdentifier && IntAt(file, at + 12) > 0)
                return at + 12;
    }
    // Zero stands for not found. Used as an offset it would overwrite the file's signature, so the
    // test asserts a result above zero before it builds its cases.
    return 0;
}

// Takes the file by value, so the caller's bytes stay as they were. For "picture.bmp" it appends 4
// + 11 + 4 + 5 = 24 bytes: the name's length, the name, the content's length and the content.
Bytes WithIncludedFile(Bytes file, const Layout& layout, const std::string& name)
{
    SetIntAt(file, layout.IncludedCount, 1);
    // The count lies in header 1, which the checksum covers. The file's own bytes are appended
    // after this without another correction.
    MakeChecksumRight(file);
    const std::string content = "hello";
    const auto appendInt = [&file](int32_t value) {
        const size_t at = file.size();
        file.resize(at + 4);
        SetIntAt(file, at, value);
    };
    appendInt(static_cast<int32_t>(name.size()));
    file.insert(file.end(), name.begin(), name.end());
    appendInt(static_cast<int32_t>(content.size()));
    file.insert(file.end(), content.begin(), content.end());
    return file;
}

// Gives each test its own installation, start folder and copy of base.olc with its layout. The
// tests write altered copies into the start folder and play them from there.
class PlayerRefusalTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string text = ReadText(m_Installation.File("base.olc"));
        m_Base.assign(text.begin(), text.end());
        m_Layout = LayoutOf(m_Base);
        // A packed file would make the offsets in the layout meaningless. A fatal failure in SetUp
        // keeps the test's body from running on them.
        ASSERT_EQ(m_Layout.End, m_Base.size()) << "base.olc is stored unpacked, without included files";
    }

    void Write(const std::string& leaf, const Bytes& bytes)
    {
        WriteText(m_Start / leaf, std::string(bytes.begin(), bytes.end()));
    }
    // Plays the composition, named as given, from the start folder.
    std::unique_ptr<ProgramRun> Play(const std::string& name, std::vector<std::string> options = {})
    {
        // The caller's options come first. The vector is a copy, so extending it does not touch
        // the caller's.
        options.insert(options.end(), {"--olc", name, "--frames", "2"});
        // The runs of a test write to the same out.txt, so one has to be waited for and read
        // before the next is started.
        return std::make_unique<ProgramRun>(Command(m_Installation, options), m_Output / "out.txt", false,
                                            std::vector<std::string>{}, m_Start.Path());
    }

    Installation m_Installation;
    TemporaryFolder m_Start;
    TemporaryFolder m_Output;
    // Stays unchanged; m_Layout describes it and fits a copy as long as nothing is inserted or
    // removed before the place used.
    Bytes m_Base;
    Layout m_Layout;
};

} // namespace

TEST_F(PlayerRefusalTest, EachFileThePlayerCannotPlayEndsWithOneLineThatSaysWhy)
{
    const Layout& layout = m_Layout;
    const std::string start = m_Start.Path() + "/";
    // Taken from the file's size, so the claim stays too large when base.olc changes.
    const int PastTheEnd = static_cast<int>(m_Base.size()) + 100000;
    // Builds one damaged file from a copy of the base. With fixChecksum false the checksum no
    // longer fits; a fault that is to be reported from behind the checksum test needs true, or the
    // run would end with the checksum's message instead.
    const auto changed = [this](const std::function<void(Bytes&)>& change, bool fixChecksum) {
        Bytes file = m_Base;
        change(file);
        if (fixChecksum)
            MakeChecksumRight(file);
        return file;
    };
    const struct {
        const char* Leaf;
        std::function<void()> Make; // null: nothing of the name
        std::string Line;           // the run's last line
    } cases[] = {
        {"missing.olc", nullptr,
         "Cannot play missing.olc: no such file in " + start + ", " + m_Installation.Folder() + "."},
        {"folder.olc", [&] { std::filesystem::create_directory(m_Start / "folder.olc"); },
         "Cannot play folder.olc: it is a folder, not a composition file (" + start + "folder.olc)."},
        {"empty.olc", [&] { Write("empty.olc", {}); }, "Cannot play " + start + "empty.olc: the file is empty."},
        {"random.olc", [&] {
             // The same bytes in each run: 7, 158, then 309 - 256 = 53, and so on. At 300 bytes
             // the file is longer than the 32-byte header, so it is refused for its signature and
             // not for its length.
             Bytes noise(300);
             for (size_t index = 0; index < noise.size(); ++index)
                 noise[index] = static_cast<uint8_t>(index * 151 + 7);
             Write("random.olc", noise);
         },
         "Cannot play " + start + "random.olc: it is not a composition (it does not begin with a composition's "
         "signature)."},
        {"signature.olc", [&] { Write("signature.olc", changed([](Bytes& f) { std::memcpy(f.data(), "RIFF", 4); }, false)); },
         "Cannot play " + start + "signature.olc: it is not a composition (it does not begin with a composition's "
         "signature)."},
        {"cut-header.olc", [&] { Write("cut-header.olc", Bytes(m_Base.begin(), m_Base.begin() + 20)); },
         "Cannot play " + start + "cut-header.olc: the file is damaged: header, byte 20: the file ends after 20 "
         "bytes, inside its 32-byte header."},
        {"cut-header1.olc", [&] { Write("cut-header1.olc", Bytes(m_Base.begin(), m_Base.begin() + 1000)); },
         "Cannot play " + start + "cut-header1.olc: the file is damaged: header, byte 1000: the file is cut short: "
         "it ends after 1000 bytes, but its header 1 and data section end at byte " +
             std::to_string(m_Base.size()) + "."},
        {"cut-data.olc", [&] { Write("cut-data.olc", Bytes(m_Base.begin(), m_Base.end() - 100)); },
         "Cannot play " + start + "cut-data.olc: the file is damaged: header, byte " +
             std::to_string(m_Base.size() - 100) + ": the file is cut short: it ends after " +
             std::to_string(m_Base.size() - 100) + " bytes, but its header 1 and data section end at byte " +
             std::to_string(m_Base.size()) + "."},
        {"newer.olc", [&] {
             // One above the highest version the expected message names, so this value has to move
             // when the player learns a newer one.
             Write("newer.olc", changed([](Bytes& f) { SetIntAt(f, offsetof(OXFileHeaderPart0, FileVersion), 10); }, true));
         },
         "Cannot play " + start + "newer.olc: it is of file version 10, and this player reads versions up to 9."},
        {"header.olc", [&] {
             Write("header.olc", changed([](Bytes& f) {
                       SetIntAt(f, OXFileHeaderPart0Size + offsetof(OXFileHeaderPart1, ObjectCount), -3);
                   }, true));
         },
         "Cannot play " + start + "header.olc: the file is damaged: header, byte 44: the object count is negative "
         "(-3)."},
        {"checksum.olc", [&] { Write("checksum.olc", changed([&](Bytes& f) { f[layout.Data + 100] ^= 0xFF; }, false)); },
         "Cannot play " + start + "checksum.olc: the file is damaged: header, byte 8: the checksum"},
        {"table.olc", [&] {
             // Changes the class id and leaves the record's lengths alone, so the table can still
             // be walked and the message can point at this very field.
             Write("table.olc", changed([&](Bytes& f) { SetIntAt(f, layout.TableEntries[3] + 4, 1986350112); }, true));
         },
         "Cannot play " + start + "table.olc: the file is damaged: header 1, byte " +
             std::to_string(layout.TableEntries[3] + 4) +
             ": object 3 of the table has class id 1986350112, which is no class of this engine."},
        {"category.olc", [&] {
             // The count of the lists takes the first four bytes; the category of list 0 follows
             // it.
             Write("category.olc", changed([&](Bytes& f) { SetIntAt(f, layout.Dependencies + 4, 99); }, true));
         },
         "Cannot play " + start + "category.olc: the file is damaged: header 1, byte " +
             std::to_string(layout.Dependencies + 4) +
             ": plug-in dependency list 0 names category 99, which does not exist."},
        // A claim past the file's end, however large the game grows.
        {"data.olc", [&] {
             Write("data.olc", changed([&](Bytes& f) { SetIntAt(f, layout.Chunks[5], PastTheEnd); }, true));
         },
         "Cannot play " + start + "data.olc: the file is damaged: data section, byte " +
             std::to_string(layout.Chunks[5]) + ": the chunk of object 5 claims " + std::to_string(PastTheEnd) +
             " bytes, but "},
        {"level.olc", [&] {
             // The count becomes 0 while the list behind it keeps its entries, a contradiction
             // inside a chunk whose size is still right. The expected line names Chunks[0], so the
             // level has to be the table's first object.
             Write("level.olc", changed([&](Bytes& f) { SetIntAt(f, LevelSceneObjectCount(f, layout), 0); }, true));
         },
         "Cannot play " + start + "level.olc: its level \"Base Level\" is damaged: its chunk at byte " +
             std::to_string(layout.Chunks[0]) + " of the data section: the scene announces no objects, but its "
             "list of them holds"},
        {"included.olc", [&] {
             // Three of the five content bytes are cut off, which leaves the 2 of the message. The
             // byte it names is that of the content's length: behind the base file, the name's
             // length (4) and the name (11).
             Bytes file = WithIncludedFile(m_Base, layout, "picture.bmp");
             file.resize(file.size() - 3);
             Write("included.olc", file);
         },
         "Cannot play " + start + "included.olc: the file is damaged: included files, byte " +
             std::to_string(m_Base.size() + 4 + 11) + ": included file 0 claims 5 bytes of content, but 2 remain."},
    };
    ASSERT_GT(LevelSceneObjectCount(m_Base, layout), 0u);
    for (const auto& test : cases) {
        // An empty function counts as false; missing.olc is a case because nothing creates it.
        if (test.Make)
            test.Make();
        std::unique_ptr<ProgramRun> run = Play(test.Leaf);
        EXPECT_EQ(run->Wait(), ExitFailure) << test.Leaf << "\n" << run->Output();
        // The last line is cut to the expected length, so an expectation may stop where the text
        // goes on with details, as those for the checksum and the oversized chunk do.
        EXPECT_EQ(run->LastLine().substr(0, test.Line.size()), test.Line) << test.Leaf << "\n" << run->Output();
        EXPECT_EQ(run->Output().find("frame 1: "), std::string::npos) << test.Leaf;
    }
}

TEST_F(PlayerRefusalTest, APlugInThatIsNotInstalledIsNamedByItsLibrary)
{
    // No building blocks: base.olc's script needs the logic blocks.
    std::filesystem::create_directory(m_Start / "NoBlocks");
    // The composition is the intact one from the installation, given by its path; the empty folder
    // of building blocks is the sole fault.
    std::unique_ptr<ProgramRun> run = Play(m_Installation.File("base.olc"), {"--building-block-path", m_Start / "NoBlocks"});
    EXPECT_EQ(run->Wait(), ExitFailure) << run->Output();
    const std::string expected =
        "Cannot play " + m_Installation.File("base.olc") + ": it needs plug-ins that are not installed: ";
    EXPECT_EQ(run->LastLine().substr(0, expected.size()), expected) << run->Output();
    // The list may name more plug-ins than this one, so the library is looked for anywhere in the
    // line.
    EXPECT_NE(run->LastLine().find("the building-block library Logics"), std::string::npos) << run->LastLine();
    // The engine's own lines come first, as the Parts write them.
    EXPECT_NE(run->Output().find("Missing GUIDS:"), std::string::npos);
}

TEST_F(PlayerRefusalTest, AnIncludedFileWithAnUnsafeOrOverlongNameIsRefusedAndTheGamePlays)
{
    const struct {
        const char* Leaf;
        // The first name needs its length given, 5 + 1 + 7 = 13 characters, because a plain
        // literal would end at the NUL. The long one has 296 + 4 = 300.
        std::string Name;
        std::string Line;
    } cases[] = {
        // A NUL would cut the name to another one, "a.txt".
        {"nul.olc", std::string("a.txt\0../evil", 13), "Included file 0 refused: its name is not a plain file name"},
        {"slash.olc", "../evil.txt", "Included file 0 refused: its name is not a plain file name"},
        // Longer than any file name the system takes: the reason before the name.
        {"long.olc", std::string(296, 'a') + ".txt", "Included file 0 could not be written (File name too long): aaaa"},
    };
    for (const auto& test : cases) {
        // The announced count, the lengths and the checksum are right, so the name is the one
        // thing the player can object to.
        Write(test.Leaf, WithIncludedFile(m_Base, m_Layout, test.Name));
        std::unique_ptr<ProgramRun> run = Play(test.Leaf);
        // A bad name costs the included file and not the game, unlike the cut-off content of
        // included.olc, which ends the run.
        EXPECT_EQ(run->Wait(), 0) << test.Leaf << "\n" << run->Output();
        EXPECT_NE(run->Output().find("[INFO]: " + test.Line), std::string::npos) << test.Leaf << "\n" << run->Output();
    }
}
