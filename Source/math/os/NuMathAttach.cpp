// What NuMath does when it is loaded into a process: measure the processor,
// build the trig tables and point every kernel table at the variant of the
// effective SIMD back end. The global blitter may be constructed before or
// after this runs: modules that register their selector later are brought
// to the same back end at registration.
#include "NuCoreKernels.h"
#include "NuKernelSelection.h"
#include "NuProcessor.h"
#include "NuSIMDBackend.h"
#include "NuTimeProfiler.h"
#include "NuTrigTable.h"

namespace {

struct NuMathAttach
{
    NuMathAttach()
    {
        NuDetectProcessor();
        // Every stopwatch counts the same way from here on.
        NuReadTicksSlowly();
        BuildTrigTables();
        NuRegisterKernelSelector(NuKernelModule::Core, NuSelectCoreKernels);
        NuApplyEffectiveSIMDBackend();
    }
};

const NuMathAttach attachOnLoad;

} // namespace
