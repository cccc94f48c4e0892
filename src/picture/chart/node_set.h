#pragma once
// A set of node numbers, a bit each, that also tells where a member stands among the members: the index
// of its entry in a table kept for the members alone, found in a few instructions.

#include <bit>
#include <cstdint>
#include <vector>

#include "common/verify.h"

namespace picture {

class NodeSet {
public:
    NodeSet() = default;
    // The members among the nodes [0, nodes), ascending.
    NodeSet(std::uint32_t nodes, std::vector<std::uint32_t> const& members);

    bool contains(std::uint32_t node) const {
        VERIFY(node / 64 < m_bits.size());
        return (m_bits[node / 64] >> (node % 64) & 1) != 0;
    }
    // How many members come before node.
    std::uint32_t rank(std::uint32_t node) const {
        VERIFY(contains(node));
        std::uint64_t const below = (std::uint64_t{1} << (node % 64)) - 1;
        return m_before[node / 64] + static_cast<std::uint32_t>(std::popcount(m_bits[node / 64] & below));
    }

private:
    std::vector<std::uint64_t> m_bits;
    std::vector<std::uint32_t> m_before;  // by word of bits: the members in the words before it
};

}  // namespace picture
