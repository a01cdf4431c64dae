// The blocks that install data arrays' first rows in the interface manager,
// write them, read them back after a load and uninstall them.
#include "InterfaceBlocks.h"

#include <cstdio>

#include "InterfaceManager.h"
#include "InterfaceManagerAccess.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OxMessageBox.h"
#include "PlayerMessage.h"

namespace {

// The values index the rows in SheetOf, so both have to keep the same order.
enum class StoreWork { Install, Uninstall, Read, Write };

// What differs between the four blocks in their messages; the work itself is chosen in WorkStore.
struct ArrayBlockSheet
{
    const char* Function;
    int AbortCode;
    // A format with two text places, first the array's name and then the file name.
    const char* BoxText;
    // The most characters shown, without the terminator. It may not exceed 255, as the text is
    // built in a buffer of 256.
    size_t BoxLimit;
};

constexpr unsigned MessageBoxOk = 0;

template <StoreWork Work>
const ArrayBlockSheet& SheetOf()
{
    static const ArrayBlockSheet Sheets[] = {
        { "InstallArray", 26, " '%s'  from file '%s' installed to manager", 255 },
        { "UninstallArray", 29, " '%s'  from file '%s' uninstalled from manager", 255 },
        { "ReadArray", 25, " '%s'  from file '%s' read from manager", 127 },
        { "WriteArray", 30, " '%s'  from file '%s' written to manager", 255 },
    };
    return Sheets[static_cast<int>(Work)];
}

// True when a record was there to work (or, installing, none was).
template <StoreWork Work>
bool WorkStore(COrlaArrayList& store, const char* fileName, OXDataArray& array)
{
    COrlaArray* found = store.FindArray(fileName, array);
    switch (Work) {
    case StoreWork::Install:
        // An array that is already installed keeps its stored rows; the false result also
        // suppresses the message.
        if (found)
            return false;
        store.AddArray(fileName, array);
        return true;
    case StoreWork::Uninstall:
        if (found)
            store.RemoveArray(fileName, array);
        break;
    case StoreWork::Read:
        // Read copies from the store into the array, and Write below copies the other way.
        if (found)
            found->CopyToDataArray(array);
        break;
    case StoreWork::Write:
        if (found)
            found->CopyFromDataArray(array);
        break;
    }
    // After an uninstall the record has been removed, so the pointer is only compared here and not
    // followed.
    return found != nullptr;
}

// The shared body of the four blocks. All paths fire the output and report Done, so the script
// goes on even when the manager, array or file name is missing.
template <StoreWork Work>
int RunArrayBlock(const OXBehaviorContext& context)
{
    const ArrayBlockSheet& sheet = SheetOf<Work>();
    BlockAccess block(context);
    block.Consume(0);
    InterfaceManager* manager = FindInterfaceManager(context.Context);
    if (!manager) {
        // The sheet's code tells the receiver of the message which block gave up.
        PostToRenderWindow(context.Context, PLAYER_MESSAGE_ABORT, static_cast<uintptr_t>(sheet.AbortCode), 1);
        context.Context->OutputToConsoleEx("%s: gameInfo not exists", sheet.Function);
        block.Fire(0);
        return BlockAccess::Done;
    }
    OXDataArray* array = OXDataArray::Cast(block.ObjectInput(0));
    const char* fileName = SourceText(block, 1);
    if (!array || !fileName) {
        context.Context->OutputToConsoleEx("%s: invalid array or olc", sheet.Function);
        block.Fire(0);
        return BlockAccess::Done;
    }
    // The store work comes first in the condition, so it happens whether or not the message input
    // is set; the box needs both a successful result and that input.
    if (WorkStore<Work>(manager->ArrayList, fileName, *array) && block.Input<int32_t>(2, 0)) {
        char text[256];
        // An unnamed array is shown with an empty name, since a null pointer may not be passed for
        // a text place.
        const char* name = array->GetName() ? array->GetName() : "";
        // The size given to snprintf includes the terminator, hence the added one: a limit of 127
        // passes 128 and cuts longer text to 127 characters.
        std::snprintf(text, sheet.BoxLimit + 1, sheet.BoxText, name, fileName);
        OxPlatform::ShowMessageBox(context.Context->GetMainWindow(), text, "message...", MessageBoxOk);
    }
    block.Fire(0);
    return BlockAccess::Done;
}

// RunArrayBlock reads the pins by index, so the array, file name and message flag have to stay in
// this order; only their labels vary.
template <StoreWork Work>
OXERROR MakeArrayPrototype(OXBehaviorPrototype** result, const char* name, const char* arrayPin, const char* filePin,
                           const char* messagePin)
{
    return MakeBlockPrototype(result, name, [&](OXBehaviorPrototype& p) {
        p.DeclareInput("In");
        p.DeclareOutput("Out");
        p.DeclareInParameter(arrayPin, OXTYPE_DATAARRAY);
        p.DeclareInParameter(filePin, OXTYPE_STRING);
        p.DeclareInParameter(messagePin, OXTYPE_BOOL);
        p.SetFunction(RunArrayBlock<Work>);
    });
}

} // namespace

OXERROR CreateInstallArrayPrototype(OXBehaviorPrototype** result)
{
    return MakeArrayPrototype<StoreWork::Install>(result, "BF Install Array", "Array to install",
                                                  "Filename of current OLC", "Show message: INSTALLED");
}

OXERROR CreateUninstallArrayPrototype(OXBehaviorPrototype** result)
{
    return MakeArrayPrototype<StoreWork::Uninstall>(result, "BF Uninstall Array", "Array to uninstall",
                                                    "Filename of current OLC", "Show message: UNINSTALLED");
}

OXERROR CreateReadArrayPrototype(OXBehaviorPrototype** result)
{
    return MakeArrayPrototype<StoreWork::Read>(result, "BF Read Array", "Name of Array", "Filename of OLC",
                                               "Show message: 'red array'");
}

OXERROR CreateWriteArrayPrototype(OXBehaviorPrototype** result)
{
    return MakeArrayPrototype<StoreWork::Write>(result, "BF Write Array", "Name of Array", "Filename of OLC",
                                                "Show message: 'wrote array'");
}
