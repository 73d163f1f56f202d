// Choice of the kernels for the process: the widest the processor runs, once,
// unless a test or benchmark asks for another.
#include "water/field_kernels.h"

namespace water {
namespace {

const FieldKernels* BestKernels() { return ProcessorRuns(KernelLevel::Avx2) ? &avx2Kernels : &genericKernels; }

const FieldKernels* activeKernels = nullptr;

} // namespace

bool ProcessorRuns(KernelLevel level)
{
    switch (level) {
    case KernelLevel::Generic: return true;
    case KernelLevel::Avx2:
#if defined(__x86_64__) || defined(__i386__)
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    }
    return false;
}

bool UseKernels(KernelLevel level)
{
    if (!ProcessorRuns(level))
        return false;
    activeKernels = level == KernelLevel::Avx2 ? &avx2Kernels : &genericKernels;
    return true;
}

const FieldKernels& ActiveKernels()
{
    if (!activeKernels)
        activeKernels = BestKernels();
    return *activeKernels;
}

} // namespace water
