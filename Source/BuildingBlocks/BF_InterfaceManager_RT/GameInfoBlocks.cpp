// The getters and setters of the game information record's names, ids,
// scores, bonuses and level reached: one table, one frame.
#include "InterfaceBlocks.h"

#include <array>
#include <cstring>
#include <utility>

#include "InterfaceManager.h"
#include "InterfaceManagerAccess.h"
#include "OXContext.h"
#include "PlayerMessage.h"
#include "PluginInfoRecord.h"

namespace {

using IntegerField = int32_t CGameInfo::*;
using NameField = char (CGameInfo::*)[CGameInfo::NameSize];

// Ties one pin to one member of CGameInfo through a member pointer. One of Integer and Name is set
// and the other is null; RunInfoBlock tests Integer and takes Name for granted otherwise, so a
// field with neither would use a null member pointer.
struct Field
{
    const char* Parameter;
    IntegerField Integer = nullptr;
    NameField Name = nullptr;
};

// One row describes a whole block: RegisterGameInfoDeclarations takes its declaration from it,
// CreateInfoPrototype its pins and RunInfoBlock its behavior. A new getter or setter of an integer
// or name member therefore needs a row and a new count, but no new function.
struct InfoBlock
{
    // Kept apart from Prototype because the two can differ: the game data getter is declared with
    // two spaces after "BF" but its prototype has one.
    const char* Declaration;
    const char* Prototype;
    const char* Description;
    OXGUID Guid;
    // Used only as the prefix of the console messages.
    const char* Function;
    // Sent to the player with the abort message when no record exists.
    int AbortCode;
    bool Setter;
    // Chooses the category the block is listed under and has no effect on how it runs.
    bool Level;
    // The order is the pin order. The list does not own its elements; they last as long as Blocks
    // because the rows are initialized in place there. A copy of a row that outlived its source
    // would point at dead elements.
    std::initializer_list<Field> Fields;
};

// Int and Name build the fields so that exactly one member pointer is set, and the compiler
// rejects a member of the wrong kind.
Field Int(const char* parameter, IntegerField field) { return Field{ parameter, field, nullptr }; }
Field Name(const char* parameter, NameField field) { return Field{ parameter, nullptr, field }; }

// In registration order. The names, the "Games Score" pins and the shared
// abort code 14 are as the game's scripts know them.
const InfoBlock Blocks[] = {
    // clang-format off
    {"BF Set Game Data", "BF Set Game Data", "Sets the game datas", OXGUID(0x7C805C49, 0x78A601D3), "SetGameData", 6,
     true, false, {Int("Games Score", &CGameInfo::GameScore), Int("Game Bonus", &CGameInfo::GameBonus)}},
    {"BF Set Game Score", "BF Set Game Score", "Sets game score to manager", OXGUID(0x2A5A3D0B, 0x04E6466C),
     "SetGameScore", 9, true, false, {Int("Game Score", &CGameInfo::GameScore)}},
    {"BF Set Game Bonus", "BF Set Game Bonus", "Sets game bonus to manager", OXGUID(0x78587CF6, 0x0DDB1BB0),
     "SetGameBonus", 5, true, false, {Int("Game Bonus", &CGameInfo::GameBonus)}},
    {"BF Set Game Name", "BF Set Game Name", "Sets game name to manager", OXGUID(0x30641426, 0x12403BB9),
     "SetGameName", 8, true, false, {Name("Game Name", &CGameInfo::GameName)}},
    {"BF Set Game ID", "BF Set Game ID", "Sets game ID to manager", OXGUID(0x36AF3944, 0x67C75AA7), "SetGameID", 7,
     true, false, {Int("Game ID", &CGameInfo::GameId)}},
    {"BF  Get Game Data", "BF Get Game Data", "Gets the game datas", OXGUID(0x16875322, 0x72422C5C), "GetGameData",
     1, false, false, {Int("Games Score", &CGameInfo::GameScore), Int("Game Bonus", &CGameInfo::GameBonus)}},
    {"BF Get Game Score", "BF Get Game Score", "Gets game score from manager", OXGUID(0x34951557, 0x4D180895),
     "GetGameScore", 4, false, false, {Int("Game Score", &CGameInfo::GameScore)}},
    {"BF Get Game Bonus", "BF Get Game Bonus", "Gets game bonus from manager", OXGUID(0x12480CB5, 0x4816349F),
     "GetGameBonus", 0, false, false, {Int("Game Bonus", &CGameInfo::GameBonus)}},
    {"BF Get Game Name", "BF Get Game Name", "Gets game name from manager", OXGUID(0x39B21B0C, 0x5DB65810),
     "GetGameName", 3, false, false, {Name("Game Name", &CGameInfo::GameName)}},
    {"BF Get Game ID", "BF Get Game ID", "Gets game ID from manager", OXGUID(0x63527B75, 0x1F9A40D9), "GetGameID", 2,
     false, false, {Int("Game ID", &CGameInfo::GameId)}},
    {"BF Set Level Data", "BF Set Level Data", "Sets the level data", OXGUID(0x02030EA1, 0x30182971), "SetLevelData",
     17, true, true,
     {Int("Level Score", &CGameInfo::LevelScore), Int("Level Bonus", &CGameInfo::LevelBonus),
      Int("Level Reached", &CGameInfo::LevelReached)}},
    {"BF Set Level Score", "BF Set Level Score", "Sets level score to manager", OXGUID(0x568E2C3C, 0x24547EF7),
     "SetLevelScore", 20, true, true, {Int("Level Score", &CGameInfo::LevelScore)}},
    {"BF Set Level Reached", "BF Set Level Reached", "Sets level reached to manager", OXGUID(0x0CF151B2, 0x0B1B6001),
     "SetLevelReached", 21, true, true, {Int("Level Reached", &CGameInfo::LevelReached)}},
    {"BF Set Level Bonus", "BF Set Level Bonus", "Sets level bonus to manager", OXGUID(0x4F9B6FA1, 0x57040B1B),
     "SetLevelBonus", 16, true, true, {Int("Level Bonus", &CGameInfo::LevelBonus)}},
    {"BF Set Level Name", "BF Set Level Name", "Sets level name to manager", OXGUID(0x7AEC3D66, 0x4AA904C5),
     "SetLevelName", 19, true, true, {Name("Level Name", &CGameInfo::LevelName)}},
    {"BF Set Level ID", "BF Set Level ID", "Sets level ID to manager", OXGUID(0x20B86A4C, 0x3C62472A), "SetLevelID",
     18, true, true, {Int("Level ID", &CGameInfo::LevelId)}},
    {"BF Get Level Data", "BF Get Level Data", "Gets the level data", OXGUID(0x6BCA40F9, 0x42641A24), "GetLevelData",
     11, false, true,
     {Int("Level Score", &CGameInfo::LevelScore), Int("Level Bonus", &CGameInfo::LevelBonus),
      Int("Level Reached", &CGameInfo::LevelReached)}},
    {"BF Get Level Score", "BF Get Level Score", "Gets Level score from manager", OXGUID(0x7FE65A65, 0x490A49B5),
     "GetLevelScore", 14, false, true, {Int("Level Score", &CGameInfo::LevelScore)}},
    {"BF Get Level Reached", "BF Get Level Reached", "Gets Level reached from manager",
     OXGUID(0x2E8344E0, 0x05101432), "GetLevelReached", 15, false, true,
     {Int("Level Reached", &CGameInfo::LevelReached)}},
    {"BF Get Level Bonus", "BF Get Level Bonus", "Gets level bonus from manager", OXGUID(0x573705FA, 0x1710468E),
     "GetLevelBonus", 10, false, true, {Int("Level Bonus", &CGameInfo::LevelBonus)}},
    {"BF Get Level Name", "BF Get Level Name", "Gets level name from manager", OXGUID(0x6A3D4643, 0x4F0462DD),
     "GetLevelName", 13, false, true, {Name("Level Name", &CGameInfo::LevelName)}},
    {"BF Get Level ID", "BF Get Level ID", "Gets level ID from manager", OXGUID(0x649011FE, 0x437D5918), "GetLevelID",
     14, false, true, {Int("Level ID", &CGameInfo::LevelId)}},
    // clang-format on
};
constexpr int BlockCount = static_cast<int>(std::size(Blocks));
// Guards against a row lost or added by accident: 10 game rows and 12 level rows. Change the
// number together with the table.
static_assert(BlockCount == 22);

// The name setters take whatever their source holds (their inputs are
// declared "Integer"), at most 127 bytes and then a zero.
void SetName(BlockAccess& block, int index, char* name)
{
    // One byte shorter than the record's field, so a full read of 127 bytes still leaves name[127]
    // for the zero.
    char value[CGameInfo::NameSize - 1];
    const int copied = ReadInputBytes(block, index, value, sizeof(value));
    // A negative count means there was nothing to read from, and the old name stays. A count of 0
    // goes on and empties the name.
    if (copied < 0)
        return;
    // The bytes are copied raw, without conversion: a source holding a 4-byte integer puts those 4
    // bytes into the name and the zero at name[4].
    std::memcpy(name, value, static_cast<size_t>(copied));
    name[copied] = '\0';
}

// A block function receives only the context, so the row it serves has to be fixed at compile
// time. Each index gives a separate function that reads its own row of Blocks.
template <int Index>
int RunInfoBlock(const OXBehaviorContext& context)
{
    const InfoBlock& sheet = Blocks[Index];
    BlockAccess block(context);
    InterfaceManager* manager = FindInterfaceManager(context.Context);
    if (!manager) {
        // No output is fired here or for a missing record, so the script does not continue past
        // this block.
        context.Context->OutputToConsoleEx("%s: im == NULL", sheet.Function);
        return BlockAccess::Done;
    }
    // Fetched on every run and not kept, since the record is replaced after each load.
    CGameInfo* record = manager->GameInfo;
    if (!record) {
        // The message is posted, not sent, so the block returns without waiting for the player.
        // Get Game ID, for example, passes code 2.
        PostToMainWindow(context.Context, PLAYER_MESSAGE_ABORT, static_cast<uintptr_t>(sheet.AbortCode), 0);
        context.Context->OutputToConsoleEx("%s: gameInfo not exists", sheet.Function);
        return BlockAccess::Done;
    }
    // Counts pins in step with the fields, in the same order in which CreateInfoPrototype declared
    // them. For Set Level Data, 0 is the score, 1 the bonus and 2 the level reached.
    int index = 0;
    for (const Field& field : sheet.Fields) {
        // Four cases from two questions: setter or getter, integer or name. Integers move directly
        // between the pin and the record's member; names go through a bounded copy both ways.
        if (sheet.Setter && field.Integer)
            block.ReadInput(index, &(record->*field.Integer), sizeof(int32_t));
        else if (sheet.Setter)
            SetName(block, index, record->*field.Name);
        else if (field.Integer)
            block.Behavior().SetOutputParameterValue(index, &(record->*field.Integer), sizeof(int32_t));
        else {
            const char* name = record->*field.Name;
            // The length is capped at the field's 128 bytes, so a name without a zero is not read
            // beyond its array, and the string supplies the terminator that c_str needs.
            const std::string text(name, strnlen(name, CGameInfo::NameSize));
            block.SetOutputText(index, text.c_str());
        }
        ++index;
    }
    // Fired after the last field, so blocks that follow see the complete set of values.
    block.Fire(0);
    return BlockAccess::Done;
}

// Builds the prototype for one row. Inputs or outputs are declared by walking the same field list
// that RunInfoBlock walks, which keeps pin numbers and members in agreement.
template <int Index>
OXERROR CreateInfoPrototype(OXBehaviorPrototype** result)
{
    const InfoBlock& sheet = Blocks[Index];
    return MakeBlockPrototype(result, sheet.Prototype, [&](OXBehaviorPrototype& p) {
        p.DeclareInput("In");
        p.DeclareOutput("Out");
        for (const Field& field : sheet.Fields) {
            // The name setters' inputs are "Integer" too.
            const OXGUID type = field.Name && !sheet.Setter ? OXTYPE_STRING : OXTYPE_INT;
            if (sheet.Setter)
                p.DeclareInParameter(field.Parameter, type);
            else
                p.DeclareOutParameter(field.Parameter, type);
        }
        // Uses the same Index as the pins above; another one would run a different row's fields
        // against these pins.
        p.SetFunction(RunInfoBlock<Index>);
    });
}

// Expands the indices 0 to 21 into an array of function pointers, so that entry n creates the
// prototype of row n.
template <int... Indices>
constexpr auto MakeCreators(std::integer_sequence<int, Indices...>)
{
    return std::array<OXPrototypeCreateFunction, sizeof...(Indices)>{ CreateInfoPrototype<Indices>... };
}

} // namespace

// Turns each table row into a declaration row and registers them together. The block's identity,
// texts and category come from the table, and its creator from the array with the same index.
void RegisterGameInfoDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    // The loop's index is a run-time value and cannot serve as a template argument, so the
    // creators are instantiated beforehand and looked up.
    static constexpr auto Creators = MakeCreators(std::make_integer_sequence<int, BlockCount>());
    BlockDeclarationFields rows[BlockCount];
    for (int index = 0; index < BlockCount; ++index) {
        const InfoBlock& sheet = Blocks[index];
        BlockDeclarationFields& row = rows[index];
        row.Name = sheet.Declaration;
        row.Description = sheet.Description;
        row.Category = sheet.Level ? InterfaceLevelInfoCategory : InterfaceGameInfoCategory;
        row.Guid = sheet.Guid;
        row.CreatePrototype = Creators[static_cast<size_t>(index)];
        row.AuthorName = InterfaceAuthorName;
    }
    RegisterDeclarationRows(declarations, rows);
}
