#include "picture/chart/last_drawn.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>

#include "common/output.h"
#include "picture/chart/frame.h"
#include "picture/chart/marks.h"
#include "picture/paint/shapes.h"

namespace picture {

namespace {

// A kept label takes 32 bytes a run, and a label of a few digits some hundred runs: the labels covered
// most often are kept, up to this many runs in all.
constexpr std::size_t most_kept_runs = std::size_t{1} << 16;

struct Disc {
    MarkTime time;
    PixelPoint centre;
};

// The discs drawn, looked up by the rows they cover, to tell when a run of a label's bytes shows: once the
// last disc on some pixel of it has been drawn. Till then every pixel of it will be covered again.
class DiscsByRow {
public:
    explicit DiscsByRow(std::span<Disc const> discs) : m_discs(discs) {
        for (int dy = 0; dy <= disc_radius; ++dy) m_half_widths.push_back(disc_half_width(disc_radius, dy));
        m_by_row.resize(discs.size());
        for (std::size_t k = 0; k < discs.size(); ++k) m_by_row[k] = k;
        std::stable_sort(m_by_row.begin(), m_by_row.end(),
                         [&](std::size_t a, std::size_t b) { return discs[a].centre.row < discs[b].centre.row; });
    }

    // The count of discs drawn from which the pixels [first, end) of the row show: 0 if a pixel has no
    // disc, else the least over them of the place, from 1, of the last disc drawn on it.
    std::size_t shows_from(std::int64_t row, std::int64_t first, std::int64_t end) {
        m_last.assign(static_cast<std::size_t>(end - first), 0);
        auto const below = [&](std::size_t k, std::int64_t r) { return m_discs[k].centre.row < r; };
        auto k = std::lower_bound(m_by_row.begin(), m_by_row.end(), row - disc_radius, below);
        for (; k != m_by_row.end() && m_discs[*k].centre.row <= row + disc_radius; ++k) {
            PixelPoint const centre = m_discs[*k].centre;
            std::int64_t const half = m_half_widths[static_cast<std::size_t>(std::abs(row - centre.row))];
            std::int64_t const low = std::max<std::int64_t>(centre.column - half, first);
            std::int64_t const high = std::min<std::int64_t>(centre.column + half + 1, end);
            for (std::int64_t column = low; column < high; ++column) {
                std::size_t& last = m_last[static_cast<std::size_t>(column - first)];
                last = std::max(last, *k + 1);
            }
        }
        return *std::min_element(m_last.begin(), m_last.end());
    }

private:
    std::span<Disc const> m_discs;
    std::vector<std::size_t> m_by_row;  // places in m_discs, by the row of the disc's centre
    std::vector<std::int64_t> m_half_widths;
    std::vector<std::size_t> m_last;
};

PixelPoint label_at(PixelPoint anchor) { return {anchor.column + label_offset, anchor.row + label_offset}; }

}  // namespace

std::size_t LastDrawn::PairHash::operator()(std::pair<graph_data::Id, graph_data::Id> const& ids) const noexcept {
    return std::hash<graph_data::Id>{}(ids.first * 0x9E3779B97F4A7C15u ^ ids.second);
}

LastDrawn::LastDrawn(Canvas const& chart, Fonts& fonts, graph_data::NodeTable const& nodes,
                     PositionMap const& positions, graph_data::Path const& path, graph_data::LoopList const& loops) {
    for (std::size_t loop = 0; loop < loops.size(); ++loop) {
        std::span<graph_data::Id const> const open_ids = graph_data::open_ids(path, loops[loop]);
        for (std::size_t j = 0; j < open_ids.size(); ++j) {
            auto const [last, first_time] = m_last.try_emplace(open_ids[j]);
            if (first_time || last->second.loop != loop) ++last->second.loops;
            last->second.loop = loop;
            m_last_segment[std::minmax(open_ids[j], segment_ids(open_ids, j).second)] = {loop, j};
        }
    }
    // Only the ids that loops hold: their plain marks are all covered, and one loop mark is the last.
    for (std::size_t record = 0; record < nodes.size(); ++record) {
        auto const last = m_last.find(nodes[record].id);
        if (last == m_last.end()) continue;
        last->second.record = record;
        ++last->second.records;
    }
    keep_labels(chart, fonts, nodes, positions);
}

void LastDrawn::keep_labels(Canvas const& chart, Fonts& fonts, graph_data::NodeTable const& nodes,
                            PositionMap const& positions) {
    // Every disc, in the order drawn: of the plain marks those of ids no loop holds, then the last marks.
    std::vector<Disc> discs;
    for (std::size_t record = 0; record < nodes.size(); ++record) {
        ChartPoint const* chart_pt = find_point(positions, nodes[record].id);
        if (chart_pt && !m_last.contains(nodes[record].id)) discs.push_back({{0, record}, chart_to_pixel(*chart_pt)});
    }
    for (auto const& [id, last] : m_last)
        if (ChartPoint const* chart_pt = find_point(positions, id))
            discs.push_back({{last.loop + 1, last.record}, chart_to_pixel(*chart_pt)});
    std::sort(discs.begin(), discs.end(), [](Disc const& a, Disc const& b) { return a.time < b.time; });
    for (Disc const& disc : discs) m_discs.push_back(disc.time);

    // The labels covered most often first; one covered once costs more to keep than to draw. A record is
    // marked once in the plain marks and once in each loop holding its id, and all but one mark are covered.
    std::vector<std::pair<std::size_t, graph_data::Id>> often;
    for (auto const& [id, last] : m_last) {
        std::size_t const marks = last.records * (1 + last.loops);
        if (marks > 2 && find_point(positions, id)) often.push_back({marks - 1, id});
    }
    std::sort(often.begin(), often.end(), std::greater<>{});
    if (often.empty()) return;
    DiscsByRow by_row(discs);
    std::size_t kept_runs = 0;
    for (auto const& [covered, id] : often) {
        PixelPoint const anchor = chart_to_pixel(*find_point(positions, id));
        HiddenDisc const own{anchor, disc_radius};
        common::Result<std::vector<TextRun>> runs =
            text_runs(chart, fonts, common::id_text(id), FontStyle::bold, label_size, label_at(anchor), &own);
        if (!runs.ok()) continue;
        kept_runs += runs.value().size();
        if (kept_runs > most_kept_runs) break;
        for (TextRun& run : runs.value()) {
            auto const row = static_cast<std::int64_t>(run.offset / chart.row_bytes()) + chart.first_row();
            auto const first = static_cast<std::int64_t>(run.offset % chart.row_bytes() / 3);
            run.shows_from = by_row.shows_from(row, first, first + static_cast<std::int64_t>((run.bytes + 2) / 3));
        }
        m_last.at(id).label = m_labels.size();
        m_labels.push_back(std::move(runs).value());
    }
}

bool LastDrawn::last_plain_mark(graph_data::Id id, std::size_t /*record*/) const {
    // A node in no loop keeps every plain mark, repeated records and all: few tables repeat an id.
    return !m_last.contains(id);
}

bool LastDrawn::last_loop_mark(graph_data::Id id, std::size_t record, std::size_t loop) const {
    Last const& last = m_last.at(id);
    return last.loop == loop && last.record == record;
}

bool LastDrawn::last_segment(graph_data::Id from, graph_data::Id to, std::size_t loop, std::size_t segment) const {
    return m_last_segment.at(std::minmax(from, to)) == std::pair{loop, segment};
}

bool LastDrawn::joined(graph_data::Id from, graph_data::Id to) const {
    return m_last_segment.contains(std::minmax(from, to));
}

bool LastDrawn::draw_covered_label(Canvas& chart, Fonts& fonts, graph_data::Id id, MarkTime time) const {
    auto const last = m_last.find(id);
    if (last == m_last.end() || last->second.label == SIZE_MAX) return false;
    auto const drawn = static_cast<std::size_t>(std::lower_bound(m_discs.begin(), m_discs.end(), time) - m_discs.begin());
    blend_runs(chart, fonts, m_labels[last->second.label], text_colour, label_size, drawn);
    return true;
}

}  // namespace picture
