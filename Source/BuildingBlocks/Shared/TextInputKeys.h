#pragma once
// The frame's key presses handed to a text input's editor, as both text
// input blocks take them: in buffer order, releases skipped, each press's
// scan code written to the block's key output first; a press that ends the
// input stops the walk before it is applied.
#include "BlockAccess.h"
#include "OXInputManager.h"
#include "TextInputEditor.h"

struct TextInputKeys
{
    // A press ended the input; the presses after it are not looked at.
    bool Ended = false;
    // The text or the caret changed.
    bool Changed = false;
};

// The character a scan code types with the keyboard's state; none without
// a state.
char TypedCharacter(OXInputManager& input, unsigned code);

// Answers whether a press ended the input and whether the others changed
// the text or the caret.
template <class EndsInput>
TextInputKeys ApplyKeyBuffer(BlockAccess& block, OXInputManager& input, int keyOutput, TextInputEditor& editor,
                             int disabledSections, EndsInput&& endsInput)
{
    TextInputKeys keys;
    const int count = input.GetKeyBufferCount();
    for (int index = 0; index < count; ++index) {
        int key = 0;
        if (input.GetKeyFromBuffer(index, &key) != 1)
            continue;
        block.SetOutput(keyOutput, key);
        if (endsInput(key)) {
            keys.Ended = true;
            return keys;
        }
        const unsigned code = static_cast<unsigned>(key);
        keys.Changed = editor.Apply(code, TypedCharacter(input, code), disabledSections) || keys.Changed;
    }
    return keys;
}
