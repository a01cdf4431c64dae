#pragma once
// What block functions do with their behaviour, in one place: the results
// they answer, pins consumed and fired, inputs, locals and outputs read over
// a fallback the function presets, texts read to their terminator or their
// buffer's end, and the managers found by GUID on every execution.
//
// Reads move values by the smaller of the two sizes, since an author may
// retype a parameter. Writes come in two forms: Set* gives the parameter the
// value whole (a "Buffer" local takes a record of any size), Store* writes
// the value into the parameter at the parameter's own size and keeps its
// bytes beyond the value.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "OX3dEntity.h"
#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXBehaviorPrototype.h"
#include "OXDeclarationRegistry.h"
#include "OXErrors.h"
#include "OXObjectManager.h"

class OXBaseManager;
class OXBeObject;
class OXContext;
class OXObject;
class OXParameter;
class OXRenderContext;

// A parameter's value into the buffer by the smaller of the two sizes;
// false, the buffer unchanged, without a parameter or a value.
bool ReadParameterValue(OXParameter* parameter, void* buffer, int size);
// A parameter's text; a value without its terminator ends with its buffer.
std::string ParameterText(OXParameter* parameter);
// The same text in place, valid while the parameter's value is unchanged.
std::string_view ParameterTextView(OXParameter* parameter);
// The parameter's text; null without a value or when the value holds no
// terminating zero.
const char* TerminatedText(OXParameter* parameter);
// What a read through the parameter's pointer gives: the value (the one
// given where nothing was read) and whether it read.
template <class T>
struct ParameterRead
{
    T Value;
    bool Read;
};

// ReadParameterAs through the parameter's read pointer, for every value the
// short route below does not take. The value goes in and out by value, so
// that the short route keeps it in a register.
template <class T>
[[gnu::noinline]] ParameterRead<T> ReadParameterThroughPointer(OXParameter* parameter, T value)
{
    const void* data = parameter->ReadDataPtr(1);
    if (!data)
        return { value, false };
    const int size = parameter->GetDataSize();
    if (size >= static_cast<int>(sizeof(T)))
        std::memcpy(&value, data, sizeof(T));
    else if (size > 0)
        std::memcpy(&value, data, static_cast<size_t>(size));
    return { value, true };
}

// ReadParameterValue for a value of known type: a whole value is copied at
// its fixed size, with no call when the parameter keeps it in itself.
template <class T>
[[gnu::always_inline]] inline bool ReadParameterAs(OXParameter* parameter, T& value)
{
    if (!parameter)
        return false;
    if constexpr (sizeof(T) <= 16) {
        if (const void* held = parameter->HeldValueFor(static_cast<int>(sizeof(T)))) [[likely]] {
            std::memcpy(&value, held, sizeof(T));
            return true;
        }
    }
    const ParameterRead<T> read = ReadParameterThroughPointer(parameter, value);
    value = read.Value;
    return read.Read;
}

// ReadParameterAs of a value of at most 16 bytes that clears settled where
// the read may have run other code: a read through the value's pointer may
// run the operation behind it. No parameter leaves the value as it is.
template <class T>
[[gnu::always_inline]] inline void ReadParameterNoting(OXParameter* parameter, T& value, bool& settled)
{
    static_assert(sizeof(T) <= 16);
    if (!parameter)
        return;
    if (const void* held = parameter->HeldValueFor(static_cast<int>(sizeof(T)))) [[likely]] {
        std::memcpy(&value, held, sizeof(T));
        return;
    }
    settled = false;
    value = ReadParameterThroughPointer(parameter, value).Value;
}

// A value handed to the rare routes of a write: copied, so that the usual
// route keeps it in a register; an array, or a value whose copy may differ
// in its bytes, by reference.
template <class T>
using HandedValue = std::conditional_t<std::is_trivially_copyable_v<T> && !std::is_array_v<T>, T, const T&>;

// WriteParameterWhole through WriteValue, for every value the short route
// below does not take.
template <class T>
[[gnu::noinline]] bool WriteParameterThroughValue(OXParameter* parameter, HandedValue<T> value)
{
    if (parameter->GetDataSize() != static_cast<int>(sizeof(T)))
        return false;
    parameter->WriteValue(&value, static_cast<int>(sizeof(T)));
    return true;
}

// Writes the value when the parameter holds exactly its size, the usual case,
// with no call when the parameter keeps it in itself; whether it did.
template <class T>
[[gnu::always_inline]] inline bool WriteParameterWhole(OXParameter* parameter, const T& value)
{
    if (!parameter)
        return false;
    if constexpr (sizeof(T) <= 16) {
        if (parameter->OverwriteHeldValue<static_cast<int>(sizeof(T))>(&value)) [[likely]]
            return true;
    }
    return WriteParameterThroughValue<T>(parameter, value);
}

// WriteParameterWhole where the write runs nothing else: nothing is done
// for an output with destinations either, nor where WriteParameterWhole
// would take its call; whether it wrote.
template <class T>
[[gnu::always_inline]] inline bool WriteParameterAlone(OXParameter* parameter, const T& value)
{
    static_assert(sizeof(T) <= 16);
    return parameter && parameter->OverwriteHeldValueAlone<static_cast<int>(sizeof(T))>(&value);
}

// ReadParameterAs where the read runs nothing else: a value of exactly T's
// size kept in the parameter itself. False otherwise (no parameter too),
// the value unchanged, where ReadParameterAs answers.
template <class T>
[[gnu::always_inline]] inline bool ReadParameterAlone(const OXParameter* parameter, T& value)
{
    static_assert(sizeof(T) <= 16);
    const void* held = parameter ? parameter->HeldValueFor(static_cast<int>(sizeof(T))) : nullptr;
    if (!held) [[unlikely]]
        return false;
    std::memcpy(&value, held, sizeof(T));
    return true;
}

class BlockAccess
{
public:
    // The behaviour is deactivated, or runs again next frame.
    static constexpr int Done = OXBR_OK;
    static constexpr int ActivateNextFrame = OXBR_ACTIVATENEXTFRAME;
    // Errors: no function, a missing service (render context, manager), a
    // missing or wrong target, a missing or wrong parameter.
    static constexpr int NoFunction = OXBR_NOFUNCTION;
    static constexpr int ContextError = OXBR_CONTEXTERROR;
    static constexpr int TargetError = OXBR_TARGETERROR;
    static constexpr int ParameterError = OXBR_PARAMETERERROR;

    explicit BlockAccess(const OXBehaviorContext& context) : m_Context(context), m_Behavior(*context.Behavior) {}
    // The access a block made of its context had: for out-of-line fallbacks
    // that take the two apart, so that the block's own access need not
    // live in memory for them.
    BlockAccess(const OXBehaviorContext& context, OXBehavior& behavior) : m_Context(context), m_Behavior(behavior) {}

    OXBehavior& Behavior() const { return m_Behavior; }
    OXContext* Context() const { return m_Context.Context; }
    const OXBehaviorContext& BehaviorContext() const { return m_Context; }
    // The frame's duration in milliseconds.
    float DeltaTime() const { return m_Context.DeltaTime; }
    OXRenderContext* RenderContext() const { return m_Context.CurrentRenderContext; }
    uint32_t Version() const { return m_Behavior.GetVersion(); }
    int InputCount() const { return m_Behavior.GetInputCount(); }
    int OutputCount() const { return m_Behavior.GetOutputCount(); }
    // Null when the context has none under that GUID.
    template <class Manager>
    Manager* Find(OXGUID guid) const
    {
        return static_cast<Manager*>(FindManager(guid));
    }

    OXBeObject* TargetObject() const { return m_Behavior.GetTarget(); }
    // The target as a 3D entity; null without one or for another class.
    OX3dEntity* Target() const;

    bool IsActive(int input) const { return m_Behavior.IsInputActive(input) != 0; }
    void Consume(int input) { m_Behavior.ActivateInput(input, 0); }
    // Consumes the input when it is active; whether it was.
    bool Take(int input)
    {
        if (!IsActive(input))
            return false;
        Consume(input);
        return true;
    }
    // Inline even in a block that fires in many places: a call costs more
    // than the word's few instructions.
    [[gnu::always_inline]] void Fire(int output) { m_Behavior.ActivateOutput(output, 1); }
    // The lowest active input from first on; -1 for none.
    int FirstActive(int first) const { return m_Behavior.FirstActiveInput(first); }
    // Every output but the one skipped fires.
    void FireAllBut(int skipped) { m_Behavior.ActivateOutputsBut(skipped); }
    // Input "from" is consumed and output "to" fires.
    void Switch(int from = 0, int to = 0)
    {
        Consume(from);
        Fire(to);
    }

    template <class T>
    T Input(int index, T fallback) const
    {
        ReadParameterAs(m_Behavior.GetInputSource(index), fallback);
        return fallback;
    }
    // The bytes Input<T> would copy when the input's source keeps at least
    // sizeof(T) of them in itself and a read of it runs nothing; null
    // otherwise, where Input answers. It changes nothing a read sees, so a
    // block may take all its inputs this way before it uses any of them.
    template <class T>
    const void* HeldInput(int index) const
    {
        static_assert(sizeof(T) <= 16);
        OXParameter* source = m_Behavior.GetInputSource(index);
        return source ? source->HeldValueFor(static_cast<int>(sizeof(T))) : nullptr;
    }
    // Input<T> of inputs 0, 1, ... into the values in order, each holding
    // its fallback, when every input has no source or one that holds its
    // value in itself (HeldInput); false otherwise, the values unchanged,
    // where Input answers. The usual case takes the kept sources of all the
    // inputs at once; a miss looks each up, which keeps its source for the
    // next run, and answers false.
    template <class... T>
    [[gnu::always_inline]] bool ReadHeldInputs(T&... values) const
    {
        constexpr int count = static_cast<int>(sizeof...(T));
        static_assert(count <= OXInputSourceCache::Slots && ((sizeof(T) <= 16) && ...));
        OXParameter* sources[count];
        if (!m_Behavior.PeekInputSources(count, sources)) [[unlikely]] {
            KeepInputSources(m_Behavior, 0, count);
            return false;
        }
        return ReadEachHeld(sources, std::index_sequence_for<T...>(), values...);
    }
    // ReadHeldInputs without the look-up of a miss, for a block whose other
    // route begins with KeepFirstInputSources(count): the usual route then
    // makes no call, and so keeps no registers of its caller.
    template <class... T>
    [[gnu::always_inline]] bool PeekHeldInputs(T&... values) const
    {
        constexpr int count = static_cast<int>(sizeof...(T));
        static_assert(count <= OXInputSourceCache::Slots && ((sizeof(T) <= 16) && ...));
        OXParameter* sources[count];
        if (!m_Behavior.PeekInputSources(count, sources)) [[unlikely]]
            return false;
        return ReadEachHeld(sources, std::index_sequence_for<T...>(), values...);
    }
    // GetInputSource(index) into source when the behaviour keeps it
    // resolved, with no call (null for none); false otherwise, source
    // unchanged, where GetInputSource looks it up and keeps it.
    [[gnu::always_inline]] bool PeekInputSource(int index, OXParameter*& source) const
    {
        if (static_cast<unsigned>(index) < static_cast<unsigned>(OXInputSourceCache::Slots)) {
            OXParameter* sources[OXInputSourceCache::Slots];
            if (!m_Behavior.PeekInputSources(index + 1, sources)) [[unlikely]]
                return false;
            source = sources[index];
            return true;
        }
        return index >= OXMoreInputSources::First && index < OXMoreInputSources::End &&
               m_Behavior.PeekMoreInputSources(index, 1, &source);
    }
    // The look-up of the first count inputs that ReadHeldInputs makes on a
    // miss; after a hit, each source is already kept.
    void KeepFirstInputSources(int count) const { KeepInputSources(m_Behavior, 0, count); }
    // ReadHeldInputs of inputs First, First + 1, ... past the first slots
    // (up to OXMoreInputSources::End), with one test of their kept sources
    // for all of them. A SkipInput value leaves its input unread; a
    // SourcedInput one takes the held route only where its input has a
    // source (false without one), for a block whose fallback is not a
    // constant.
    template <int First, class... T>
    [[gnu::always_inline]] bool ReadHeldInputsFrom(T&... values) const
    {
        constexpr int count = static_cast<int>(sizeof...(T));
        static_assert(First >= OXInputSourceCache::Slots && First + count <= OXMoreInputSources::End &&
                      ((sizeof(T) <= 16) && ...));
        OXParameter* sources[count];
        if (!m_Behavior.PeekMoreInputSources(First, count, sources)) [[unlikely]] {
            KeepInputSources(m_Behavior, First, count);
            return false;
        }
        return ReadEachHeld(sources, std::index_sequence_for<T...>(), values...);
    }
    struct SkipInput
    {
    };
    template <class T>
    struct SourcedInput
    {
        T Value{};
    };
    // False, the buffer unchanged, when the input has no value.
    bool ReadInput(int index, void* buffer, int size) const;
    bool BoolInput(int index, bool fallback) const { return Input<int>(index, fallback ? 1 : 0) != 0; }
    // Whether the input has a value to read.
    bool HasInput(int index) const;
    // The parameter the input reads from; null without an input or a source.
    OXParameter* InputSource(int index) const;
    // The input's text, empty without one.
    std::string TextInput(int index) const;
    // The input's text in place; null without a source or a terminator.
    const char* InputText(int index) const;
    // The object an object input names; null for none.
    OXObject* ObjectInput(int index) const { return m_Behavior.GetInputParameterObject(index); }
    // The entity an object input names; null for none or another class.
    // Inline where the source holds the id in itself and still keeps the
    // entity it named at the last read (below); the general read otherwise.
    [[gnu::always_inline]] OX3dEntity* EntityInput(int index) const
    {
        return EntityInputFrom(m_Behavior.GetInputSource(index));
    }
    // EntityInput of the input whose source this is (GetInputSource).
    [[gnu::always_inline]] static OX3dEntity* EntityInputFrom(OXParameter* source)
    {
        if (!source)
            return nullptr;
        // A one-word value held in the source: its read runs nothing, the
        // id is its first word and the kept entity lies in the spare bytes.
        const void* held = source->HeldValueFor(static_cast<int>(sizeof(OX_ID)));
        if (held && source->GetDataSize() == static_cast<int>(sizeof(OX_ID))) [[likely]] {
            OX_ID id = 0;
            std::memcpy(&id, held, sizeof(id));
            // No object ever takes id 0.
            if (id == 0)
                return nullptr;
            const uint8_t* spare = static_cast<const uint8_t*>(held) + sizeof(OX_ID);
            if (OX3dEntity* kept = KeptEntity(spare, id, OXObjectManager::RemovalStamp())) [[likely]]
                return kept;
        }
        return ReadEntityInput(source);
    }
    // The type of an input parameter, which older saved layouts tell apart
    // by; no type for a missing input.
    OXGUID InputType(int index) const;
    // The address the input's source holds (the value of "2D Curve" and
    // "Collection" parameters), or null.
    template <class T>
    T* HeldByInput(int index) const
    {
        T* held = nullptr;
        ReadInput(index, &held, static_cast<int>(sizeof(held)));
        return held;
    }

    template <class T>
    T Local(int index, T fallback) const
    {
        ReadParameterAs(m_Behavior.GetLocalParameter(index), fallback);
        return fallback;
    }
    bool ReadLocal(int index, void* buffer, int size) const;
    bool BoolLocal(int index, bool fallback) const { return Local<int>(index, fallback ? 1 : 0) != 0; }
    template <class T>
    void SetLocal(int index, const T& value)
    {
        if (OXParameter* local = m_Behavior.GetLocalParameter(index))
            local->WriteValue(&value, static_cast<int>(sizeof(T)));
    }
    template <class T>
    void StoreLocal(int index, const T& value)
    {
        if (!WriteParameterWhole(m_Behavior.GetLocalParameter(index), value))
            StoreLocalBytesOf<T>(m_Context, m_Behavior, index, value);
    }

    template <class T>
    T Output(int index, T fallback) const
    {
        ReadParameterAs(m_Behavior.GetOutputParameter(index), fallback);
        return fallback;
    }
    bool ReadOutput(int index, void* buffer, int size) const;
    // Writes the value and pushes it to the output's destinations.
    template <class T>
    void SetOutput(int index, const T& value)
    {
        if (OXParameter* output = m_Behavior.GetOutputParameter(index))
            output->WriteValue(&value, static_cast<int>(sizeof(T)));
    }
    template <class T>
    void StoreOutput(int index, const T& value)
    {
        StoreOutput(m_Behavior.GetOutputParameter(index), index, value);
    }
    // StoreOutput(index, value) of the output found at index before.
    template <class T>
    [[gnu::always_inline]] void StoreOutput(OXParameterOut* output, int index, const T& value)
    {
        if (!WriteParameterWhole(output, value))
            StoreOutputBytesOf<T>(m_Context, m_Behavior, index, value);
    }
    // StoreOutput's write where it runs nothing else (a value of exactly
    // T's size kept in the output, which has no destinations): whether it
    // wrote. Nothing is done otherwise, where StoreOutput answers; a block
    // that then hands the rest of its run to a function out of line makes
    // no call on its usual route.
    template <class T>
    [[gnu::always_inline]] bool StoreOutputAlone(OXParameterOut* output, const T& value)
    {
        return WriteParameterAlone(output, value);
    }
    template <class T>
    [[gnu::always_inline]] bool StoreOutputAlone(int index, const T& value)
    {
        return StoreOutputAlone(m_Behavior.GetOutputParameter(index), value);
    }
    // GetOutputParameter of outputs 0 to Count - 1, null past the list's
    // end: one test of the list's size for all of them. Writes of their
    // values push to destinations, which never changes the block's lists.
    template <int Count>
    [[gnu::always_inline]] void FindOutputs(OXParameterOut* (&outputs)[Count]) const
    {
        if (m_Behavior.GetOutputParameterCount() >= Count) [[likely]] {
            OXObject* const* entries = m_Behavior.OutputParameterEntries();
#pragma GCC unroll 8
            for (int index = 0; index < Count; ++index)
                outputs[index] = static_cast<OXParameterOut*>(entries[index]);
            return;
        }
        for (int index = 0; index < Count; ++index)
            outputs[index] = m_Behavior.GetOutputParameter(index);
    }
    void SetOutputText(int index, const char* text);
    void SetOutputObject(int index, OXObject* object) { m_Behavior.SetOutputParameterObject(index, object); }
    OXObject* OutputObject(int index) const { return m_Behavior.GetOutputParameterObject(index); }
    // Pushes a value written through the output's write pointer.
    void Announce(int output);

    // Removed from the behaviour and destroyed; nothing without one there.
    void DestroyInputParameter(int index);
    void DestroyOutputParameter(int index);

    // The read of one source that ReadHeldInputs makes: true and the value
    // read where the source holds it, true and the value unchanged where
    // there is no source, false otherwise.
    template <class T>
    [[gnu::always_inline]] static bool ReadHeld(OXParameter* source, T& value)
    {
        return !source || ReadParameterAlone(source, value);
    }
    [[gnu::always_inline]] static bool ReadHeld(OXParameter*, SkipInput&) { return true; }
    template <class T>
    [[gnu::always_inline]] static bool ReadHeld(OXParameter* source, SourcedInput<T>& value)
    {
        return source && ReadHeld(source, value.Value);
    }

private:
    // The seal kept beside an entity: the removal stamp of its read with
    // the entity's address.
    static uint32_t EntitySeal(uint32_t stamp, const OX3dEntity* entity)
    {
        const auto address = reinterpret_cast<uintptr_t>(entity);
        return stamp ^ static_cast<uint32_t>(address) ^ static_cast<uint32_t>(address >> 32) ^ 0x9E3779B9u;
    }
    // The entity kept in a source's spare bytes when it is still the answer
    // for the id: sealed with the removal stamp of now (so alive and in its
    // table), and under that id. Null otherwise.
    [[gnu::always_inline]] static OX3dEntity* KeptEntity(const uint8_t* spare, OX_ID id, uint32_t stamp)
    {
        uint32_t seal = 0;
        OX3dEntity* entity = nullptr;
        std::memcpy(&seal, spare, sizeof(seal));
        std::memcpy(&entity, spare + 4, sizeof(entity));
        if (entity && seal == EntitySeal(stamp, entity) && stamp != OXObjectManager::RemovalStampSpent &&
            static_cast<OXObject*>(entity)->GetID() == id)
            return entity;
        return nullptr;
    }
    // The general read of an entity input: the source's value read, its
    // object looked up, and the answer kept in the spare bytes.
    [[gnu::noinline]] static OX3dEntity* ReadEntityInput(OXParameter* source);

    // ReadParameterAs of each source into its value when each has no
    // source or takes the held route; the values unchanged otherwise.
    template <class... T, size_t... Index>
    [[gnu::always_inline]] static bool ReadEachHeld(OXParameter* const* sources, std::index_sequence<Index...>,
                                                    T&... values)
    {
        std::tuple<T...> read(values...);
        if (!(ReadHeld(sources[Index], std::get<Index>(read)) && ...))
            return false;
        ((values = std::get<Index>(read)), ...);
        return true;
    }
    // The sources of inputs first to first + count - 1 looked up and kept.
    [[gnu::noinline]] static void KeepInputSources(const OXBehavior& behavior, int first, int count)
    {
        for (int index = first; index < first + count; ++index)
            behavior.GetInputSource(index);
    }
    // StoreLocalBytes and StoreOutputBytes of an access made of the two.
    template <class T>
    [[gnu::noinline]] static void StoreLocalBytesOf(const OXBehaviorContext& context, OXBehavior& behavior, int index,
                                                    HandedValue<T> value)
    {
        BlockAccess(context, behavior).StoreLocalBytes(index, &value, static_cast<int>(sizeof(T)));
    }
    template <class T>
    [[gnu::noinline]] static void StoreOutputBytesOf(const OXBehaviorContext& context, OXBehavior& behavior,
                                                     int index, HandedValue<T> value)
    {
        BlockAccess(context, behavior).StoreOutputBytes(index, &value, static_cast<int>(sizeof(T)));
    }

    OXBaseManager* FindManager(OXGUID guid) const;
    void StoreLocalBytes(int index, const void* buffer, int size);
    void StoreOutputBytes(int index, const void* buffer, int size);

    const OXBehaviorContext& m_Context;
    OXBehavior& m_Behavior;
};

// The sources of a block's first Count inputs found at once, for a block that
// reads them at different points of its run (between its writes): a read
// takes the source found while nothing that may run other code has run
// since (a read through a source's pointer, which may run the operation
// behind it, a write that pushes to destinations or calls its class), and
// looks it up as BlockAccess::Input does otherwise. The block tells of its
// own such steps through Settled(); every read answers what Input answers.
template <int Count = OXInputSourceCache::Slots>
class KeptInputs
{
public:
    static_assert(Count > 0 && Count <= OXInputSourceCache::Slots);

    // The first count inputs (at most Count); a miss of their kept sources
    // looks each up at its read.
    explicit KeptInputs(const BlockAccess& block, int count = Count) : m_Behavior(block.Behavior())
    {
        if (count > Count || !m_Behavior.PeekInputSources(count, m_Sources)) [[unlikely]] {
            for (OXParameter*& source : m_Sources)
                source = nullptr;
            m_Settled = false;
        }
    }

    // index below the count.
    template <class T>
    [[gnu::always_inline]] T Input(int index, T fallback)
    {
        OXParameter* source = m_Settled ? m_Sources[index] : m_Behavior.GetInputSource(index);
        ReadParameterNoting(source, fallback, m_Settled);
        return fallback;
    }
    // False once anything that may run other code has run.
    bool& Settled() { return m_Settled; }

private:
    OXBehavior& m_Behavior;
    OXParameter* m_Sources[Count];
    bool m_Settled = true;
};

// Behaviour flags of blocks acting on their target.
constexpr uint32_t TargetableBlock = 0x40000;
// The callback mask of blocks whose callback hears every message.
constexpr uint32_t AllCallbackMessages = 0xFFFFFFFF;
// Objects a block makes for itself: interface objects, private, never
// saved, and dynamic when the block is.
constexpr uint32_t BlockOwnObjectFlags = 0x23;

// Prototype flags: a block in use, and one kept only for old compositions.
constexpr OX_BEHAVIORPROTOTYPE_FLAGS PrototypeNormal = 1;
constexpr OX_BEHAVIORPROTOTYPE_FLAGS PrototypeObsolete = 4;

// Creates the prototype of the name with the prototype flags and lets
// declare fill it: pins, parameters, flags, function and callback.
// Out of memory without a prototype.
template <class Declare>
OXERROR MakeBlockPrototype(OXBehaviorPrototype** result, const char* name, Declare&& declare,
                           OX_BEHAVIORPROTOTYPE_FLAGS flags = PrototypeNormal)
{
    OXBehaviorPrototype* prototype = CreateOXBehaviorPrototype(name);
    if (!prototype)
        return OXERR_OUTOFMEMORY;
    prototype->SetFlags(flags);
    declare(*prototype);
    *result = prototype;
    return OX_OK;
}
