/*
 * Routes matrix-vector products and the widening of half-precision values to a portable or an AVX2
 * kernel. Overloads without a kernel argument take the fastest one, found once from the
 * processor's features and kept in a function-local static, and forward to the overloads that name
 * it. The products share one template that checks shape and kernel before any element is read;
 * widening has no matrix, so it checks only the kernel.
 */
#include "Platform/DSP/HalfMatrixVector.h"

#include "Platform/DSP/HalfMatrixVectorKernels.h"

#include <stdexcept>

namespace platform {

namespace {

bool processorHasAvx2()
{
    __builtin_cpu_init();
    // All three features are required because the AVX2 kernels are compiled with all of them
    // enabled.
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("f16c");
}

void checkMatrixShape(int64_t rows, int64_t columns, int64_t lda)
{
    // Zero rows or columns pass as an empty product. With 3 columns, an lda of 8 skips five
    // elements after each row, while an lda of 2 would make rows overlap and throws.
    if (rows < 0 || columns < 0 || lda < columns)
        throw std::invalid_argument("A matrix of " + std::to_string(rows) + " × " + std::to_string(columns)
            + " cannot have rows of " + std::to_string(lda));
}

} // namespace

std::vector<HalfKernel> availableHalfKernels()
{
    static const bool avx2 = processorHasAvx2();
    if (avx2)
        return {HalfKernel::portable, HalfKernel::avx2};
    return {HalfKernel::portable};
}

HalfKernel fastestHalfKernel()
{
    // Relies on availableHalfKernels() listing the fastest kernel last, so a new kernel has to be
    // inserted in order of speed.
    static const HalfKernel fastest = availableHalfKernels().back();
    return fastest;
}

void requireRunnable(HalfKernel kernel)
{
    // Takes AVX2 as runnable exactly when it is the fastest, which holds only while no kernel
    // follows it in the list.
    if (kernel == HalfKernel::avx2 && fastestHalfKernel() != HalfKernel::avx2)
        throw std::invalid_argument("This processor cannot run the AVX2 kernels");
}

void halfMatrixVector(int64_t rows, int64_t columns, const uint16_t* a, int64_t lda, const float* x,
    const float* bias, float* y)
{
    halfMatrixVector(fastestHalfKernel(), rows, columns, a, lda, x, bias, y);
}

// Checks the matrix's shape and that the processor runs the kernel, then
// calls the kernel's form of the product.
template <typename Element, typename... Rest>
void runProduct(HalfKernel kernel, void (*avx2)(int64_t, int64_t, const Element*, int64_t, Rest...),
    void (*portable)(int64_t, int64_t, const Element*, int64_t, Rest...), int64_t rows, int64_t columns,
    const Element* a, int64_t lda, Rest... rest)
{
    checkMatrixShape(rows, columns, lda);
    // Has to come before the call, since AVX2 instructions on a processor without them end the
    // process with an illegal instruction.
    requireRunnable(kernel);
    (kernel == HalfKernel::avx2 ? avx2 : portable)(rows, columns, a, lda, rest...);
}

void halfMatrixVector(HalfKernel kernel, int64_t rows, int64_t columns, const uint16_t* a, int64_t lda,
    const float* x, const float* bias, float* y)
{
    runProduct(kernel, half_kernels::avx2, half_kernels::portable, rows, columns, a, lda, x, bias, y);
}

void floatMatrixVector(int64_t rows, int64_t columns, const float* a, int64_t lda, const float* x,
    const float* bias, float* y)
{
    floatMatrixVector(fastestHalfKernel(), rows, columns, a, lda, x, bias, y);
}

void floatMatrixVector(HalfKernel kernel, int64_t rows, int64_t columns, const float* a, int64_t lda,
    const float* x, const float* bias, float* y)
{
    runProduct(kernel, half_kernels::floatAvx2, half_kernels::floatPortable, rows, columns, a, lda, x, bias, y);
}

void halfVectorMatrix(int64_t rows, int64_t columns, const uint16_t* a, int64_t lda, const float* x, float* y)
{
    halfVectorMatrix(fastestHalfKernel(), rows, columns, a, lda, x, y);
}

void halfVectorMatrix(HalfKernel kernel, int64_t rows, int64_t columns, const uint16_t* a, int64_t lda,
    const float* x, float* y)
{
    // With no bias, the trailing arguments shrink to x and y; their types must match the kernels'
    // parameters exactly for the template to deduce them.
    runProduct(kernel, half_kernels::vectorAvx2, half_kernels::vectorPortable, rows, columns, a, lda, x, y);
}

void floatVectorMatrix(int64_t rows, int64_t columns, const float* a, int64_t lda, const float* x, float* y)
{
    floatVectorMatrix(fastestHalfKernel(), rows, columns, a, lda, x, y);
}

void floatVectorMatrix(HalfKernel kernel, int64_t rows, int64_t columns, const float* a, int64_t lda,
    const float* x, float* y)
{
    runProduct(kernel, half_kernels::floatVectorAvx2, half_kernels::floatVectorPortable, rows, columns, a, lda, x, y);
}

void widenHalves(const uint16_t* source, float* destination, int64_t count)
{
    widenHalves(fastestHalfKernel(), source, destination, count);
}

void widenHalves(HalfKernel kernel, const uint16_t* source, float* destination, int64_t count)
{
    // The count is not checked: zero or less writes nothing in either kernel.
    requireRunnable(kernel);
    if (kernel == HalfKernel::avx2)
        half_kernels::widenAvx2(source, destination, count);
    else
        half_kernels::widenPortable(source, destination, count);
}

} // namespace platform
