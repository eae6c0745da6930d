// Vectors and matrices of doubles as the fitting library hands them out.
//
// Each block carries its upper indices in a small header just before the first element, so that
// ExpFit can refuse index ranges that would reach outside what the caller created.
#include "vectors.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace tpmath {
namespace {

constexpr std::uint64_t kVectorTag = 0x54504d4156454331ULL;  // "TPMAVEC1"
constexpr std::uint64_t kMatrixTag = 0x54504d414d415431ULL;  // "TPMAMAT1"

struct alignas(16) BlockHeader {
    std::uint64_t tag;
    std::int64_t ub1;
    std::int64_t ub2;
};

BlockHeader *header_of(void *data)
{
    return static_cast<BlockHeader *>(data) - 1;
}

}  // namespace

long vector_upper_index(const double *v)
{
    if (!v) return -1;
    const BlockHeader *h = header_of(const_cast<double *>(v));
    return h->tag == kVectorTag ? static_cast<long>(h->ub1) : -1;
}

bool matrix_upper_indices(double *const *a, long *ub1, long *ub2)
{
    if (!a) return false;
    const BlockHeader *h = header_of(const_cast<double **>(a));
    if (h->tag != kMatrixTag) return false;
    *ub1 = static_cast<long>(h->ub1);
    *ub2 = static_cast<long>(h->ub2);
    return true;
}

}  // namespace tpmath

using tpmath::BlockHeader;

extern "C" void DimVector(PVector *V, int Ub)
{
    if (!V) return;
    *V = nullptr;
    if (Ub < 0) return;
    const std::size_t count = static_cast<std::size_t>(Ub) + 1;
    void *block = std::calloc(1, sizeof(BlockHeader) + count * sizeof(double));
    if (!block) return;
    auto *h = static_cast<BlockHeader *>(block);
    h->tag = tpmath::kVectorTag;
    h->ub1 = Ub;
    h->ub2 = 0;
    *V = reinterpret_cast<double *>(h + 1);
}

extern "C" void DelVector(PVector *V, int /*Ub*/)
{
    if (!V || !*V) return;
    BlockHeader *h = tpmath::header_of(*V);
    h->tag = 0;
    std::free(h);
    *V = nullptr;
}

extern "C" void DimMatrix(PMatrix *A, int Ub1, int Ub2)
{
    if (!A) return;
    *A = nullptr;
    if (Ub1 < 0 || Ub2 < 0) return;
    const std::size_t rows = static_cast<std::size_t>(Ub1) + 1;
    const std::size_t cols = static_cast<std::size_t>(Ub2) + 1;
    // Header, row pointers, then the elements row after row, in one block.
    const std::size_t bytes = sizeof(BlockHeader) + rows * sizeof(double *) + rows * cols * sizeof(double);
    void *block = std::calloc(1, bytes + alignof(double));
    if (!block) return;
    auto *h = static_cast<BlockHeader *>(block);
    h->tag = tpmath::kMatrixTag;
    h->ub1 = Ub1;
    h->ub2 = Ub2;
    auto **row = reinterpret_cast<double **>(h + 1);
    auto *elements = reinterpret_cast<double *>(row + rows);
    for (std::size_t i = 0; i < rows; ++i) row[i] = elements + i * cols;
    *A = row;
}

extern "C" void DelMatrix(PMatrix *A, int /*Ub1*/, int /*Ub2*/)
{
    if (!A || !*A) return;
    BlockHeader *h = tpmath::header_of(*A);
    h->tag = 0;
    std::free(h);
    *A = nullptr;
}
