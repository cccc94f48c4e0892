#include "loop_check/loop_check.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "common/id_text.h"
#include "common/progress.h"
#include "graph_data/id_index.h"

namespace loop_check {
namespace {

using graph_data::Id;

constexpr std::size_t no_position = SIZE_MAX;

// What the walks need to know about the path, worked out once: every check of every candidate is
// then a constant-time look-up, so the report is all that grows with the cube of the path length.
class PathFacts {
public:
    PathFacts(graph_data::NodeTable const&, graph_data::Path&&) = delete;  // the path is kept
    PathFacts(graph_data::NodeTable const& nodes, graph_data::Path const& path) : m_path(path) {
        // Only the path's ids are ever looked up, and the first record of each is the one every check
        // consults: one pass over the table finds them all.
        graph_data::IdIndex path_ids(path.size());
        for (Id const id : path) path_ids.add(id);
        std::vector<std::size_t> first_record(path_ids.size(), no_position);
        for (std::size_t record = 0; record < nodes.size(); ++record)
            if (std::optional<std::uint32_t> const number = path_ids.find(nodes[record].id))
                if (first_record[*number] == no_position) first_record[*number] = record;

        std::vector<std::size_t> sorted_of_id(path_ids.size(), no_position);
        std::vector<std::size_t> last_seen(path_ids.size(), no_position);
        m_links_of.resize(path.size(), no_position);
        m_previous.resize(path.size(), no_position);
        m_links_next.resize(path.size(), false);
        for (std::size_t j = 0; j < path.size(); ++j) {
            std::uint32_t const number = *path_ids.find(path[j]);
            m_previous[j] = std::exchange(last_seen[number], j);
            std::size_t const record = first_record[number];
            if (record == no_position) continue;
            if (sorted_of_id[number] == no_position) {
                sorted_of_id[number] = m_sorted_links.size();
                std::span<Id const> const links = nodes[record].links;
                std::vector<Id>& sorted = m_sorted_links.emplace_back(links.begin(), links.end());
                std::sort(sorted.begin(), sorted.end());
            }
            m_links_of[j] = sorted_of_id[number];
        }
        for (std::size_t j = 0; j + 1 < path.size(); ++j) m_links_next[j] = links_to(j, path[j + 1]);
    }

    // The checks of one step from path[j], made with the walk that started at position start, in
    // their fixed order; to_id_linked is the outcome of the link check.
    Verdict step(std::size_t start, std::size_t j, bool to_id_linked) const {
        if (m_links_of[j] == no_position) return Verdict::no_node;
        // Only from-ids are visited, so a repeat counts only when it stands at or after the start.
        if (m_previous[j] != no_position && m_previous[j] >= start) return Verdict::point_reused;
        return to_id_linked ? Verdict::good_loop : Verdict::no_link;
    }
    Verdict inner_step(std::size_t start, std::size_t j) const { return step(start, j, m_links_next[j]); }
    Verdict closing_step(std::size_t start, std::size_t j) const {
        return step(start, j, m_links_of[j] != no_position && links_to(j, m_path[start]));
    }

private:
    bool links_to(std::size_t j, Id to) const {
        if (m_links_of[j] == no_position) return false;
        auto const& links = m_sorted_links[m_links_of[j]];
        return std::binary_search(links.begin(), links.end(), to);
    }

    graph_data::Path const& m_path;
    std::vector<std::vector<Id>> m_sorted_links;  // per distinct path id that has a record
    std::vector<std::size_t> m_links_of;          // per path position: index into m_sorted_links
    std::vector<std::size_t> m_previous;          // per path position: last earlier position of its id
    std::vector<bool> m_links_next;               // per path position: linked to the next path id
};

void append_id(std::string& text, Id id) {
    char digits[common::id_digits];
    text.append(common::id_text(id, digits));
}

}  // namespace

std::string_view verdict_text(Verdict verdict) {
    switch (verdict) {
        case Verdict::good_loop: return "Is A Good Loop \n\n";
        case Verdict::no_node: return "There is no node with id that is found in path\n\n";
        case Verdict::point_reused: return "Point was used more then 1 time\n\n";
        case Verdict::no_link: return "path list is not a complete / viable line to make a cicle\n\n";
    }
    return {};
}

void test_loops(graph_data::NodeTable const& nodes, graph_data::Path const& path, graph_data::LoopList& loops,
                common::Output& out) {
    if (path.size() < 3) return;
    PathFacts const facts(nodes, path);
    std::string header;
    std::string closing;
    // A path of n ids has n - 2 - start candidates from each start: (n - 1)(n - 2) / 2 in all.
    std::uint64_t const candidates = std::uint64_t{path.size() - 1} * (path.size() - 2) / 2;
    std::uint64_t tested = 0;
    for (std::size_t start = 0; start + 2 < path.size(); ++start) {
        common::report_progress(common::Stage::candidates, tested, candidates);
        tested += path.size() - 2 - start;
        // All candidates from one start share their steps up to the last: one walk serves them all.
        header.assign("Testing Path: ");
        closing.clear();
        append_id(closing, path[start]);
        closing.append(" \n");
        std::optional<Verdict> failed_step;
        for (std::size_t end = start; end < path.size(); ++end) {
            append_id(header, path[end]);
            header.push_back(' ');
            if (end >= start + 2) {
                Verdict const verdict = failed_step ? *failed_step : facts.closing_step(start, end);
                out << header << closing << verdict_text(verdict);
                if (verdict == Verdict::good_loop) loops.push_back({start, end});
            }
            if (!failed_step && end + 1 < path.size()) {
                if (Verdict const verdict = facts.inner_step(start, end); verdict != Verdict::good_loop)
                    failed_step = verdict;
            }
        }
    }
    common::report_progress(common::Stage::candidates, candidates, candidates);
}

std::size_t loop_list_line_count(graph_data::LoopList const& loops) { return loops.size() + 1; }

void loop_list_line(graph_data::Path const& path, graph_data::LoopList const& loops, std::size_t k,
                    std::string& line) {
    if (k == 0) {
        line.assign("List of loops:");
        return;
    }
    std::span<Id const> const ids = graph_data::open_ids(path, loops[k - 1]);
    line.assign(" \u2022 Loop (");
    for (Id id : ids) {
        append_id(line, id);
        line.append(", ");
    }
    append_id(line, ids.front());  // the closing id, the last one of the loop
    line.append(") is a cycle");
}

void write_loop_list(graph_data::Path const& path, graph_data::LoopList const& loops, common::Output& out) {
    std::string line;
    for (std::size_t k = 0; k < loop_list_line_count(loops); ++k) {
        loop_list_line(path, loops, k, line);
        out << line << '\n';
    }
}

std::string format_loop_list(graph_data::Path const& path, graph_data::LoopList const& loops) {
    std::string text;
    {
        common::Output out(text, 4096);
        write_loop_list(path, loops, out);
        (void)out.flush();  // a string takes whatever it is given
    }
    return text;
}

}  // namespace loop_check
