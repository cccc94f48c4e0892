#pragma once
// The report's lines of a candidate: its header, its verdict and an empty line. The console's report and
// any stretch of it that is asked for again are written by this one class, so that the two cannot differ.

#include <cstddef>
#include <string>

#include "common/id_text.h"
#include "common/output.h"
#include "common/verify.h"
#include "graph_data/graph_data.h"
#include "loop_check/loop_check.h"

namespace loop_check {

// The candidates from one start, made as the end grows: the header of path[start..end] is the header of
// path[start..end - 1] with path[end] written after it, and its closing id is always path[start].
class CandidateLines {
public:
    static constexpr std::size_t lines = 3;  // the header, the verdict, an empty line

    // Begins the candidates that start with first; add() then gives them their ids, first included.
    void start(graph_data::Id first) {
        m_header.assign("Testing Path: ");
        m_closing.clear();
        append_id(m_closing, first);
        m_closing.append(" \n");
    }
    void add(graph_data::Id id) {
        append_id(m_header, id);
        m_header.push_back(' ');
    }

    // The candidate's three lines: its header, closed by the first id, then the verdict's two line feeds.
    void write(common::Output& out, Verdict verdict) const { out << m_header << m_closing << verdict_text(verdict); }
    // Lines [first, end) of the three.
    void write_lines(common::Output& out, Verdict verdict, std::size_t first, std::size_t end) const {
        VERIFY(first <= end && end <= lines);
        if (first == 0 && end == lines) return write(out, verdict);
        std::string_view const text = verdict_text(verdict);  // its line, then the empty line's line feed
        for (std::size_t line = first; line < end; ++line) {
            if (line == 0) out << m_header << m_closing;
            if (line == 1) out << text.substr(0, text.size() - 1);
            if (line == 2) out << '\n';
        }
    }

private:
    static void append_id(std::string& text, graph_data::Id id) {
        char digits[common::id_digits];
        text.append(common::id_text(id, digits));
    }

    std::string m_header;
    std::string m_closing;
};

}  // namespace loop_check
