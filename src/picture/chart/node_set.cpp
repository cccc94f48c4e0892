/*
 * Sets one bit per member, then records for each word how many members the words before it hold,
 * so rank needs just one popcount.
 */
#include "picture/chart/node_set.h"

namespace picture {

NodeSet::NodeSet(std::uint32_t nodes, std::vector<std::uint32_t> const& members)
    : m_bits((std::size_t{nodes} + 63) / 64, 0), m_before(m_bits.size(), 0) {
    for (std::uint32_t const node : members) m_bits[node / 64] |= std::uint64_t{1} << (node % 64);
    std::uint32_t before = 0;
    for (std::size_t word = 0; word < m_bits.size(); ++word) {
        m_before[word] = before;
        before += static_cast<std::uint32_t>(std::popcount(m_bits[word]));
    }
}

}  // namespace picture
