#pragma once

#include <cstddef>

// Hands out small blocks from slabs of 64 KiB, so that the many small nodes
// of a large tree cost no allocator bookkeeping of their own. A slab goes
// back to the system once every block in it is released and the arena has
// moved on to another slab or is gone.
class NodeArena
{
public:
    static constexpr std::size_t SlabSize = 64 * 1024;
    // Larger blocks are not worth a slab's room; allocate() refuses them.
    static constexpr std::size_t LargestBlock = SlabSize / 16;

    NodeArena() = default;
    ~NodeArena();
    NodeArena(const NodeArena &) = delete;
    NodeArena &operator=(const NodeArena &) = delete;

    // `size` bytes aligned like a pointer, or null when `size` is above
    // LargestBlock.
    void *allocate(std::size_t size);
    // Gives back a block that allocate() handed out, from any arena.
    static void release(void *block);

private:
    struct Slab;
    static void drop(Slab *slab);

    Slab *current = nullptr;
    std::size_t used = 0;
};
