/*
 * Converts the options to and from a colon-separated text of four flags and six percentages, and
 * supplies a parameter's default value. LODOptionsText copies the parameter's data into a local
 * structure, then either writes it as text or parses the text over it and stores the result. Text
 * that is refused leaves the parameter unchanged.
 */
#include "LODOptions.h"

#include <cstring>

#include "OXParameter.h"
#include "OXParameterTextScanner.h"
#include "OXParameterTextWriter.h"

namespace {

// The flags in their text order.
constexpr uint32_t TextFlagOrder[] = { LOD_MULTIPLEMESHES, LOD_CHARACTERANIMATION, LOD_PATCHMESH, LOD_ALPHA };

// Relies on the six ratio fields being adjacent, from ScreenMag on.
float* Ratios(LODOptions& options) { return &options.ScreenMag; }
const float* Ratios(const LODOptions& options) { return &options.ScreenMag; }
constexpr int RatioCount = 6;

} // namespace

int WriteLODOptionsText(const LODOptions& options, char* text)
{
    OXParameterTextWriter writer(256);
    for (uint32_t flag : TextFlagOrder)
        writer.Text((options.Flags & flag) ? "TRUE:" : "FALSE:");
    for (int index = 0; index < RatioCount; ++index) {
        // Each flag brings its own trailing colon, so separators are needed only between ratios.
        if (index)
            writer.Text(":");
        writer.General(static_cast<double>(Ratios(options)[index]) * 100.0);
    }
    return writer.Deliver(text);
}

bool ReadLODOptionsText(const char* text, LODOptions& options)
{
    if (!text)
        return false;
    uint32_t flags = 0;
    for (uint32_t flag : TextFlagOrder) {
        if (std::strncmp(text, "TRUE:", 5) == 0) {
            flags |= flag;
            text += 5;
        } else if (std::strncmp(text, "FALSE:", 6) == 0) {
            text += 6;
        } else {
            return false;
        }
    }
    // Ratios missing from the text keep their earlier values: a single "50" after the flags sets
    // ScreenMag to 0.5 and leaves the other five. All four flags are required.
    LODOptions read = options;
    read.Flags = flags;
    OXParameterTextScanner scanner(text);
    for (int index = 0; index < RatioCount; ++index) {
        if (index && !scanner.Literal(':'))
            break;
        float percent = 0.0f;
        if (!scanner.Float(percent))
            break;
        Ratios(read)[index] = percent / 100.0f;
    }
    options = read;
    return true;
}

int LODOptionsDefault(OXParameter* parameter)
{
    const LODOptions defaults;
    if (parameter)
        parameter->SetValue(&defaults, sizeof(defaults));
    return 0;
}

int LODOptionsText(OXParameter* parameter, char* text, int write)
{
    if (!parameter)
        return 0;
    LODOptions options;
    // Copies no more than the parameter holds; fields beyond shorter data keep their defaults.
    if (const void* value = parameter->GetReadDataPtr(0))
        std::memcpy(&options, value, static_cast<size_t>(parameter->GetDataSize()) < sizeof(options)
                                         ? static_cast<size_t>(parameter->GetDataSize())
                                         : sizeof(options));
    if (!write)
        return WriteLODOptionsText(options, text);
    if (!ReadLODOptionsText(text, options))
        return 0;
    parameter->SetValue(&options, sizeof(options));
    return 0;
}
