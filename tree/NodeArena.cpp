#include "tree/NodeArena.h"

#include <cstdint>
#include <new>

// Every slab starts on a multiple of its size, so a block finds its slab
// from its own address.
struct NodeArena::Slab
{
    // The blocks handed out and not yet released, plus one while the slab
    // is an arena's current one.
    std::size_t live = 1;
};

namespace {

constexpr std::size_t Alignment = alignof(void *);
// The first block starts after the header, aligned.
constexpr std::size_t HeaderSize = (sizeof(std::size_t) + Alignment - 1) / Alignment * Alignment;

} // namespace

NodeArena::~NodeArena()
{
    if (current)
        drop(current);
}

void *NodeArena::allocate(std::size_t size)
{
    if (size > LargestBlock)
        return nullptr;
    size = (size + Alignment - 1) / Alignment * Alignment;
    if (!current || used + size > SlabSize) {
        if (current)
            drop(current);
        current = new (::operator new(SlabSize, std::align_val_t(SlabSize))) Slab;
        used = HeaderSize;
    }
    void *block = reinterpret_cast<char *>(current) + used;
    used += size;
    ++current->live;
    return block;
}

void NodeArena::release(void *block)
{
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    drop(reinterpret_cast<Slab *>(address & ~std::uintptr_t(SlabSize - 1)));
}

void NodeArena::drop(Slab *slab)
{
    if (--slab->live == 0) {
        slab->~Slab();
        ::operator delete(slab, std::align_val_t(SlabSize));
    }
}
