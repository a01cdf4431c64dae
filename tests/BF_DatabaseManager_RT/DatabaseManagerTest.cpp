// The database manager, its file and its blocks. The file is decoded and
// crafted by a reader and writer of the test's own in Python, written from
// the file's record table.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "BlockHarness.h"
#include "ArrayDatabaseFile.h"
#include "DatabaseManager.h"
#include "DatabaseScramble.h"
#include "OXDataArray.h"

namespace {

// Checks the manager by direct calls and through its four blocks, each test with a context and a
// temporary folder of its own. Files written by the manager are compared with those of the Python
// tool, and crafted bytes are fed to the loader. The results expected throughout are 1 for
// success, 32 for a malformed record, 33 when the array is not found and 41 for a failed write.
// The second argument of SetProperties picks plain (0) or scrambled (1) files, so it has to match
// the way a file was written.
constexpr OXGUID RegisterArrayGuid(0x348773DC, 0x19AE6322);
constexpr OXGUID LoadDatabaseGuid(0x05441494, 0x38AC7789);
constexpr OXGUID SaveDatabaseGuid(0x5D303E9D, 0x552C0AF2);
constexpr OXGUID SetDatabasePropertiesGuid(0x1436624F, 0x34E1290A);

// A file that cannot be opened gives an empty vector, not an error, so the tests check the result
// of a save before they compare contents.
std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    // Opening truncates, so earlier contents are replaced. The file is closed when the function
    // returns and can be read at once.
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string Python(const std::string& arguments)
{
    // DATABASE_TOOL is a string literal joined at compile time. The command goes through the shell
    // unquoted, so paths with spaces would be split into several arguments.
    const std::string command = "python3 " DATABASE_TOOL " " + arguments;
    std::string output;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            output.append(buffer, read);
        // A failing tool marks the test as failed but does not end it; the caller still gets what
        // was printed.
        EXPECT_EQ(::pclose(pipe), 0) << command;
    }
    // Python's print ends with a newline, which would spoil exact comparisons such as that of the
    // scramble table.
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

// Gives each test the manager of a fresh harness context and a folder holding nothing but what the
// test puts there. Some tests count the folder's entries, so helpers must not leave extra files in
// it.
class DatabaseManagerTest : public blockharness::BlockHarness
{
protected:
    std::vector<std::string> Libraries() const override { return {DATABASE_MANAGER_PATH}; }

    void SetUp() override
    {
        BlockHarness::SetUp();
        // The manager comes from the library that the base's SetUp loads, so it can be fetched
        // only afterwards.
        manager = static_cast<DatabaseManager*>(context->GetManagerByGuid(BF_DATABASE_MANAGER_GUID));
        ASSERT_NE(manager, nullptr);
        // The process ID and the test's name keep runs in parallel apart; leftovers under the same
        // name are removed first.
        folder = std::filesystem::temp_directory_path() /
                 ("database-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        file = folder / "scores.db";
    }

    void TearDown() override
    {
        // The harness goes first, so the folder is still there while the context shuts down.
        BlockHarness::TearDown();
        std::filesystem::remove_all(folder);
    }

    OXDataArray* Array(const char* name) { return OXDataArray::Cast(context->CreateObject(OXCID_DATAARRAY, name)); }

    // "A": two int columns of three rows; "B": nothing.
    void MakeExampleArrays()
    {
        // Fills x with 1, 2, 3 and y with 0, -1, -2. Rows are appended, so the loop counter is
        // also the index of the new row.
        OXDataArray* a = Array("A");
        a->InsertColumn(-1, OX_ARRAYTYPE_INT, "x");
        a->InsertColumn(-1, OX_ARRAYTYPE_INT, "y");
        for (int row = 0; row < 3; ++row) {
            a->InsertRow(-1);
            const int x = row + 1, y = -row;
            a->SetElementValue(row, 0, &x, 4);
            a->SetElementValue(row, 1, &y, 4);
        }
        Array("B");
        // "A" is registered before "B", and the tests expect the records in the file in that
        // order.
        ASSERT_EQ(manager->RegisterArray("A"), 1);
        ASSERT_EQ(manager->RegisterArray("B"), 1);
    }

    bool Logged(const std::string& line) const
    {
        // Matches a part of any line kept so far, so a message from an earlier step of the same
        // test counts too.
        for (const std::string& kept : console)
            if (kept.find(line) != std::string::npos)
                return true;
        return false;
    }

    DatabaseManager* manager = nullptr;
    std::filesystem::path folder;
    std::filesystem::path file;
};

TEST_F(DatabaseManagerTest, TheExampleArraysAreSavedByteForByteAndReadBack)
{
    MakeExampleArrays();
    ASSERT_TRUE(manager->SetProperties(file.c_str(), 0));
    ASSERT_EQ(manager->SaveArrays(context), 1);
    const std::string layout = folder / "example.json";
    // The stream is a temporary that closes at the end of the statement, so the layout is complete
    // on disk before Python reads it. The values are listed by column, not by row.
    std::ofstream(layout) << R"([{"name": "A", "key": -1, "rows": 3, "columns": [["x", 1], ["y", 1]],
                                "values": [[1, 2, 3], [0, -1, -2]]},
                               {"name": "B", "key": -1, "rows": 0, "columns": [], "values": []}])";
    const std::filesystem::path crafted = folder / "crafted.db";
    Python("craft " + layout + " " + crafted.string());
    EXPECT_EQ(ReadFile(file), ReadFile(crafted));
    // "B" is its name, a zero, P = 12, then 0, 0, -1.
    const std::vector<uint8_t> saved = ReadFile(file);
    // 18 bytes: two for the name and its zero, four for the payload size and twelve for the
    // payload. The last four are -1 in 32 bits, for no key column.
    const std::vector<uint8_t> tail = {'B', 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    // Keeps the iterator below from being moved to before the start of a short file.
    ASSERT_GE(saved.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), saved.end() - static_cast<long>(tail.size())));

    // Scrambled, the Python reader sees the same records.
    manager->SetProperties(file.c_str(), 1);
    ASSERT_EQ(manager->SaveArrays(context), 1);
    // Guards against a save that ignores the scramble setting, which the decoding alone might not
    // reveal.
    EXPECT_NE(ReadFile(file), ReadFile(crafted));
    EXPECT_NE(Python("decode --scrambled " + file.string()).find(R"("values": [[1, 2, 3], [0, -1, -2]])"),
              std::string::npos);

    // Loading "B" from a file holding only "A" walks "A" and finds nothing.
    manager->ClearArrays();
    // After the clearing only "A" is registered, so the save writes no record for "B" although
    // that array still exists.
    manager->RegisterArray("A");
    manager->SetProperties(file.c_str(), 1);
    ASSERT_EQ(manager->SaveArrays(context), 1);
    EXPECT_EQ(manager->LoadArray(context, false, "B"), 33);
    // With the array gone from the context, the load has to make it anew. The second argument,
    // true here, allows that.
    context->DestroyObject(context->GetObjectByNameAndClass("A", OXCID_DATAARRAY));
    ASSERT_EQ(manager->LoadArray(context, true, "A"), 1);
    OXDataArray* loaded = OXDataArray::Cast(context->GetObjectByNameAndClass("A", OXCID_DATAARRAY));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetRowCount(), 3);
    int y = 0;
    // Row 2 of y holds -2, which checks the row order and the sign together.
    loaded->GetElementValue(2, 1, &y);
    EXPECT_EQ(y, -2);
}

TEST_F(DatabaseManagerTest, TheScrambleIsItsOwnInverseOverEveryByte)
{
    // One buffer holds every byte value once, so no entry of the table goes untested.
    std::vector<uint8_t> bytes(256);
    for (int byte = 0; byte < 256; ++byte)
        bytes[static_cast<size_t>(byte)] = static_cast<uint8_t>(byte);
    std::vector<uint8_t> scrambled = bytes;
    DatabaseScramble::Scramble(scrambled.data(), scrambled.size());
    // Decimal numbers with single spaces between them, the form in which the tool prints its
    // table.
    std::string expected;
    for (uint8_t byte : scrambled)
        expected += (expected.empty() ? "" : " ") + std::to_string(byte);
    EXPECT_EQ(Python("table"), expected);
    DatabaseScramble::Unscramble(scrambled.data(), scrambled.size());
    EXPECT_EQ(scrambled, bytes);
}

TEST_F(DatabaseManagerTest, TextsFloatsAndKeysTravelAndUnstorableColumnsAreLeftOut)
{
    OXDataArray* scores = Array("Scores");
    // An object column cannot be stored, so the file holds only "Name" and "Time". Being first, it
    // also shifts the indices of the other two.
    scores->InsertColumn(-1, OX_ARRAYTYPE_OBJECT, "Who");
    scores->InsertColumn(-1, OX_ARRAYTYPE_STRING, "Name");
    scores->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "Time");
    // The key is "Name", column 1 here. With "Who" left out it becomes column 0 in the file, and
    // so it is after loading.
    scores->SetKeyColumn(1);
    scores->InsertRow(-1);
    scores->SetElementStringValue(0, 1, "Ada");
    // 61.5 has an exact binary form, and the exact comparison at the end asks for the stored bits
    // unchanged.
    const float time = 61.5f;
    scores->SetElementValue(0, 2, &time, 4);
    manager->RegisterArray("Scores");
    manager->SetProperties(file.c_str(), 1);
    ASSERT_EQ(manager->SaveArrays(context), 1);
    EXPECT_TRUE(Logged("BF_SaveDatabase: column 'Who' of array 'Scores' left out"));
    const std::string decoded = Python("decode --scrambled " + file.string());
    EXPECT_NE(decoded.find(R"("key": 0, "rows": 1, "columns": [["Name", 3], ["Time", 2]])"), std::string::npos)
        << decoded;

    // Loading into the existing array replaces its columns: the three from before become the two
    // of the file.
    ASSERT_EQ(manager->LoadArray(context, false, "Scores"), 1);
    ASSERT_EQ(scores->GetColumnCount(), 2);
    EXPECT_EQ(scores->GetKeyColumn(), 0);
    char name[8] = {};
    float loaded = 0;
    scores->GetElementStringValue(0, 0, name, sizeof(name));
    scores->GetElementValue(0, 1, &loaded);
    EXPECT_STREQ(name, "Ada");
    EXPECT_EQ(loaded, time);
}

// A record of the named array with the given payload.
std::vector<uint8_t> Record(const char* name, std::vector<int32_t> header, const std::vector<uint8_t>& rest = {},
                            int32_t payload = -1000)
{
    // The header numbers are written as 32 bits, low byte first: 12 becomes 12, 0, 0, 0. The cast
    // to unsigned makes the shift of negative values plain, so -1 becomes four bytes of 0xFF.
    std::vector<uint8_t> body;
    for (int32_t value : header)
        for (int shift = 0; shift < 32; shift += 8)
            body.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift));
    body.insert(body.end(), rest.begin(), rest.end());
    // -1000 stands for the true size of the body. Any other value is written as it is, so that a
    // case can claim a wrong size, such as 400 for a body of 12 bytes.
    const int32_t size = payload == -1000 ? static_cast<int32_t>(body.size()) : payload;
    // The + 1 takes the closing zero of the name along.
    std::vector<uint8_t> record(name, name + std::strlen(name) + 1);
    for (int shift = 0; shift < 32; shift += 8)
        record.push_back(static_cast<uint8_t>(static_cast<uint32_t>(size) >> shift));
    record.insert(record.end(), body.begin(), body.end());
    return record;
}

TEST_F(DatabaseManagerTest, MalformedRecordsGive32WithoutLargeAllocations)
{
    // A column's description: its name with the closing zero, then its type in four bytes.
    auto column = [](const char* name, uint8_t type) {
        std::vector<uint8_t> bytes(name, name + std::strlen(name) + 1);
        bytes.insert(bytes.end(), {type, 0, 0, 0});
        return bytes;
    };
    const std::vector<uint8_t> intColumn = column("v", 1);
    // One int column followed by a single value, 7: enough for one row and too little for two.
    std::vector<uint8_t> withValue = intColumn;
    withValue.insert(withValue.end(), {7, 0, 0, 0});
    struct Case
    {
        const char* Label;
        std::vector<uint8_t> File;
        int Result;
    };
    std::vector<uint8_t> unterminated = {'T'};
    // Ends after two of the four bytes of the payload size.
    std::vector<uint8_t> shortSize = {'T', 0, 12, 0};
    std::vector<uint8_t> pastEnd = Record("T", {0, 0, -1}, {}, 400);
    // A sound record followed by the start of another. The load finds "T" first and succeeds
    // without tripping over the rest.
    std::vector<uint8_t> trailing = Record("T", {1, 1, -1}, withValue);
    trailing.insert(trailing.end(), {'X', 0, 9});
    // The cases go through a record from front to back: name, size, counts, key, columns, values.
    // The huge row counts are to be refused before rows are made for them.
    const Case cases[] = {
        {"name without its end", unterminated, 32},
        {"payload size cut", shortSize, 32},
        {"negative payload size", Record("T", {0, 0, -1}, {}, -4), 32},
        {"record past the end", pastEnd, 32},
        {"payload below 12", Record("T", {0, 0}, {}), 32},
        {"negative column count", Record("T", {-1, 0, -1}), 32},
        {"negative row count", Record("T", {0, -1, -1}), 32},
        {"key column of the column count", Record("T", {1, 0, 1}, intColumn), 32},
        {"key column below -1", Record("T", {0, 0, -2}), 32},
        {"column of type 4", Record("T", {1, 0, -1}, column("v", 4)), 32},
        {"column name without its end", Record("T", {1, 0, -1}, {'v'}), 32},
        {"column type cut", Record("T", {1, 0, -1}, {'v', 0, 1}), 32},
        {"billions of rows without columns", Record("T", {0, 0x7FFFFFFF, -1}), 32},
        {"rows beyond the payload", Record("T", {1, 0x7FFFFFFF, -1}, withValue), 32},
        {"value cut", Record("T", {1, 2, -1}, withValue), 32},
        {"text without its end", Record("T", {1, 1, -1}, [&] {
             // The text "a" runs up to the end of the payload without a closing zero.
             std::vector<uint8_t> bytes = column("s", 3);
             bytes.push_back('a');
             return bytes;
         }()), 32},
        {"a trailing partial record after it", trailing, 1},
        {"an empty file", {}, 33},
    };
    for (const Case& sample : cases) {
        SCOPED_TRACE(sample.Label);
        WriteFile(file, sample.File);
        manager->SetProperties(file.c_str(), 0);
        // The array starts with a column and a row of its own, so that a test can tell an emptied
        // array from an untouched one.
        OXDataArray* target = Array("T");
        target->InsertColumn(-1, OX_ARRAYTYPE_INT, "old");
        target->InsertRow(-1);
        EXPECT_EQ(manager->LoadArray(context, true, "T"), sample.Result);
        // A record found and then refused leaves the array emptied.
        if (std::string(sample.Label).find("key") != std::string::npos) {
            EXPECT_EQ(target->GetColumnCount(), 0);
        }
        // Two is the largest row count that a case here claims with data behind it. A loader that
        // made rows before checking the billions would go past it.
        EXPECT_LE(target->GetRowCount(), 2);
        // Each case creates an array named "T", so the one before has to go first.
        context->DestroyObject(target);
    }
    // Auto-registration happened even though the payloads were malformed.
    ASSERT_FALSE(manager->GetRegisteredArrays().empty());
    // "T" was never registered by the test; LoadArray with true did it.
    EXPECT_EQ(manager->GetRegisteredArrays().front(), "T");
}

TEST_F(DatabaseManagerTest, AFailedWriteKeepsTheOldFile)
{
    MakeExampleArrays();
    manager->SetProperties(file.c_str(), 1);
    ASSERT_EQ(manager->SaveArrays(context), 1);
    // Kept as bytes, since the failed save must leave the old file identical and not merely
    // readable.
    const std::vector<uint8_t> before = ReadFile(file);
    // A big array, and a file size limit below it: the disk is "full".
    OXDataArray* big = Array("Big");
    big->InsertColumn(-1, OX_ARRAYTYPE_INT, "v");
    // 10000 ints take 40000 bytes, well past the limit of 4096 set below.
    for (int row = 0; row < 10000; ++row)
        big->InsertRow(-1);
    manager->RegisterArray("Big");
    // By default this signal ends the process when a write passes the limit. Ignored, the write
    // fails with an error that the manager can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard one stays, so the old value can be set again
    // afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = manager->SaveArrays(context);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and signal are put back before the checks, so that reports of the test are not caught
    // by them.
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(result, 41);
    EXPECT_EQ(ReadFile(file), before);
    // The database is the only entry left: a failed save leaves no temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST_F(DatabaseManagerTest, AReadOnlyFileIsOverwrittenAndKeepsItsMode)
{
    MakeExampleArrays();
    WriteFile(file, {1, 2, 3});
    // Set after the three bytes are written. The mode lets nobody write, yet the save is expected
    // to get through.
    ASSERT_EQ(::chmod(file.c_str(), 0440), 0);
    manager->SetProperties(file.c_str(), 0);
    ASSERT_EQ(manager->SaveArrays(context), 1);
    struct stat status{};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // The mask drops the file type bits, leaving the permissions to compare.
    EXPECT_EQ(status.st_mode & 07777, 0440u);
    EXPECT_GT(ReadFile(file).size(), 3u);
}

// A user who may neither write the database nor change its mode (it is
// another user's) saves nothing (41) and leaves it, though the folder would
// let a replacement be renamed over it; the user's own read-only database
// is replaced and stays read-only. The saves run in a child process as
// another user, so the test needs root.
TEST_F(DatabaseManagerTest, ADatabaseTheUserMayNotWriteOrMakeWritableIsLeft)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making files of another user needs root";
    constexpr uid_t Nobody = 65534;
    MakeExampleArrays();
    manager->SetProperties(file.c_str(), 0);
    // Lets the other user create and rename files here, so a refusal must come from the database
    // file and not from the folder.
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const auto saveAsNobody = [&] {
        // The child gets a copy of the stdio buffers; emptied first, pending output cannot appear
        // twice.
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            // The group goes first, because after setuid the process may no longer change it. 100
            // is not a result expected of a save, so a failed switch shows up as such. The child
            // leaves by _exit, which skips the exit handlers inherited from the test program, and
            // the result fits the eight bits of an exit status.
            if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
                ::_exit(100);
            ::_exit(manager->SaveArrays(context));
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // -1 means that the child was ended by a signal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    struct Case {
        const char* Name;
        uid_t Owner;
        mode_t Mode;
        int Expected;
    };
    const Case cases[] = {
        {"another user's, readable only", 0, 0644, 41},
        {"another user's, writable by all", 0, 0666, 1},
        {"the user's own, read-only", Nobody, 0444, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(file, {1, 2, 3});
        // Owner and mode are set anew for each case, since a save may have replaced the file.
        ASSERT_EQ(::chown(file.c_str(), c.Owner, c.Owner), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.Mode), 0);
        EXPECT_EQ(saveAsNobody(), c.Expected);
        struct stat status{};
        ASSERT_EQ(::stat(file.c_str(), &status), 0);
        // The mode has to survive whether the save went through or was refused.
        EXPECT_EQ(status.st_mode & 07777, c.Mode);
        if (c.Expected == 41)
            EXPECT_EQ(ReadFile(file), (std::vector<uint8_t>{1, 2, 3}));
        else
            EXPECT_GT(ReadFile(file).size(), 3u);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    }
}

TEST_F(DatabaseManagerTest, TheBlocksReportEachResultAndResetForgetsTheRegistrations)
{
    OXDataArray* scores = Array("Scores");
    scores->InsertColumn(-1, OX_ARRAYTYPE_INT, "v");
    OXBehavior* save = Block(SaveDatabaseGuid);
    EXPECT_STREQ(save->GetName(), "Save Database");
    // Nothing is registered and no file is set yet, so the block leaves by its second output, with
    // a message.
    EXPECT_FALSE(Run(save).OutActive);
    EXPECT_TRUE(save->IsOutputActive(1));
    EXPECT_TRUE(Logged("BF_SaveDatabase: File content error"));

    OXBehavior* properties = Block(SetDatabasePropertiesGuid);
    // Only the file name is fed, and scrambling is still on afterwards.
    FeedText(properties, 0, file.c_str());
    Run(properties);
    EXPECT_TRUE(properties->IsOutputActive(0));
    EXPECT_EQ(manager->GetCrypted(), 1);

    OXBehavior* registration = Block(RegisterArrayGuid);
    FeedObject(registration, 0, scores);
    // Both inputs are active at once, but one run serves only the registration. "Clear" stays
    // pending for a later run.
    registration->ActivateInput(0, 1);
    registration->ActivateInput(1, 1);
    registration->ExecuteFunction();
    EXPECT_TRUE(registration->IsOutputActive(0));
    EXPECT_TRUE(registration->IsInputActive(1)); // "Clear" waits
    // Turned off by hand so that the second run starts without the old result. Registering the
    // same array again is reported on output 1.
    registration->ActivateOutput(0, 0);
    registration->ActivateInput(0, 1);
    registration->ExecuteFunction();
    EXPECT_TRUE(registration->IsOutputActive(1));
    EXPECT_TRUE(Logged("BF_RegisterArray: Array is already registered"));

    save->ActivateOutput(0, 0);
    EXPECT_TRUE(Run(save).OutActive);

    OXBehavior* load = Block(LoadDatabaseGuid);
    // No array is fed, so the load logs both the missing name and the failed search.
    load->ActivateInput(0, 1);
    load->ExecuteFunction();
    EXPECT_TRUE(Logged("BF_LoadDatabase: arrayName is NULL"));
    EXPECT_TRUE(Logged("BF_LoadDatabase: There is no array in the file or the specified array does not exist"));

    // "Clear" forgets the file as well.
    registration->ActivateInput(0, 0);
    // With input 0 off, this run reaches "Clear".
    registration->ActivateInput(1, 1);
    registration->ExecuteFunction();
    EXPECT_TRUE(manager->GetRegisteredArrays().empty());
    EXPECT_FALSE(manager->GetFileName().has_value());

    // Sets up a registration and an unscrambled file once more, so that the reset has something to
    // undo; scrambling goes back from 0 to 1.
    manager->RegisterArray("Scores");
    manager->SetProperties(file.c_str(), 0);
    context->Reset();
    EXPECT_TRUE(manager->GetRegisteredArrays().empty());
    EXPECT_FALSE(manager->GetFileName().has_value());
    EXPECT_EQ(manager->GetCrypted(), 1);
}

} // namespace
