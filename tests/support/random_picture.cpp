/*
 * Draws every part of a picture from the caller's generator, so the order of the draws decides
 * what a given engine state yields. Nodes come before positions, which are computed from them, and
 * the path before the loops, which are index pairs into it.
 */
#include "support/random_picture.h"

#include <algorithm>
#include <cstdint>

namespace support {

using graph_data::Id;

RandomPicture random_picture(std::mt19937_64& rng, bool placed) {
    auto pick = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    Id const large[] = {UINT64_MAX, 10000000000000000000u, 123456789012345u};
    // Draws 0 to 11 are ids themselves and 12 to 14 select a large one, so 13 gives large[1],
    // 10000000000000000000. Nodes may share an id, and links may name an id no node has.
    auto const random_id = [&]() -> Id { int const p = pick(0, 14); return p < 12 ? Id(p) : large[p - 12]; };
    RandomPicture picture;
    for (int records = pick(0, 24); records > 0; --records) {
        graph_data::Node node{random_id(), {}};
        for (int links = pick(1, 4); links > 0; --links) node.links.push_back(random_id());
        picture.nodes.push_back(node);
    }
    picture.positions = picture::place_nodes(picture.nodes);
    if (!placed) {
        auto coordinate = [&]() {
            double const far[] = {-1e9, 1e9, -5, 805};
            return pick(0, 4) == 0 ? far[pick(0, 3)] : std::uniform_real_distribution<double>(0, 800)(rng);
        };
        // The braces fix the order of evaluation: the first coordinate is drawn before the second.
        for (std::uint32_t node = 0; node < picture.positions.size(); ++node)
            picture.positions.move(node, {coordinate(), coordinate()});
    }
    for (int length = pick(0, 30); length > 0; --length) picture.path.push_back(random_id());
    int const loop_counts[] = {0, 1, 2, pick(3, 25)};
    if (!picture.path.empty()) {
        for (int loops = loop_counts[pick(0, 3)]; loops > 0; --loops) {
            std::size_t const start = static_cast<std::size_t>(pick(0, static_cast<int>(picture.path.size()) - 1));
            // Clamped to the last index of the path: with 5 ids, start 3 and a draw of 8, end is
            // 4, not 11. A draw of 0 makes start and end equal.
            std::size_t const end = std::min(picture.path.size() - 1, start + static_cast<std::size_t>(pick(0, 8)));
            picture.loops.push_back({start, end});
        }
    }
    if (pick(0, 4) == 0) {
        // Characters the face lacks (drawn as U+FFFD), broken UTF-8, and lines too wide for the canvas.
        std::string const pieces[] = {"List of loops:", "\xE4\xB8\xAD\xEF\xBF\xBF", "\xFF\xC3", "\xE2\x80", "",
                                      std::string(90, '5'), " \xE2\x80\xA2 Loop (1, 2, 1) is a cycle"};
        for (int lines = pick(1, 6); lines > 0; --lines) picture.raw_lines.push_back(pieces[pick(0, 6)] + pieces[pick(0, 6)]);
    }
    return picture;
}

}  // namespace support
