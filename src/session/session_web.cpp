// The session's functions for the page's worker, which calls them in place of main (web/session-program.js
// wraps them). A run takes Data.txt over from memory the worker allocated, prints and draws through the
// devices the worker set up, as main does, and keeps its session; each query then writes its answer
// into the session's answer buffer and returns its size in bytes, -1 when it failed (the answer then
// holds why), and the worker reads it from the module's memory before its next call. Counts, candidate
// numbers and sizes cross as doubles, exact up to 2^53; an id crosses as its high and low 32 bits.

#include <emscripten.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "common/c_free.h"
#include "common/output.h"
#include "common/result.h"
#include "main/run.h"
#include "picture/page.h"
#include "session/picture_file.h"
#include "session/session.h"

namespace {

// A session and the answer of its last query; the last loop drawn alone, kept for its rows; and the
// copies of graph.png being written again, one a download, by their handles (never 0, never reused).
struct WebSession {
    session::Session session;
    std::string answer;
    std::unique_ptr<picture::Picture> alone;
    std::size_t alone_index = SIZE_MAX;
    std::map<double, std::unique_ptr<session::PictureFile>> pictures;
    double last_picture = 0;
};

std::uint64_t whole(double value) {
    if (!(value > 0)) return 0;  // NaN too
    return value >= 18446744073709551615.0 ? UINT64_MAX : static_cast<std::uint64_t>(value);
}

graph_data::Id id_of(std::uint32_t high, std::uint32_t low) { return graph_data::Id{high} << 32 | low; }

// An answer's room is kept for the next one, unless it is large: a band of many rows is not held on.
constexpr std::size_t kept_answer_bytes = std::size_t{16} << 20;

void clear_answer(WebSession& web) {
    web.answer.clear();
    if (web.answer.capacity() > kept_answer_bytes) std::string().swap(web.answer);
}

// The answer made by write, its size; a query that runs out of memory answers so, and -1.
template <class Write>
double answer(WebSession& web, Write&& write) {
    clear_answer(web);
    try {
        common::Output out(web.answer);
        if (!write(out)) {
            (void)out.flush();
            return -1;
        }
        (void)out.flush();  // a string takes whatever it is given
    } catch (std::bad_alloc const&) {
        web.answer = "out of memory";
        return -1;
    }
    return static_cast<double>(web.answer.size());
}

double found(std::optional<std::uint64_t> const& at) { return at ? static_cast<double>(*at) : -1; }

void put_u64(common::Output& out, std::uint64_t value) {
    char bytes[8];
    for (int k = 0; k < 8; ++k) bytes[k] = static_cast<char>(value >> (8 * k) & 0xFF);  // little-endian, as JavaScript reads it
    out << std::string_view(bytes, sizeof bytes);
}

// Rows [first, end), cut to the picture's height, as pixels of 3 or 4 bytes (RGBA, alpha 255), straight
// into the answer; -1 when they cannot be had.
template <class Rows>
double answer_rows(WebSession& web, std::uint32_t height, std::uint32_t first, std::uint32_t end, int channels,
                   Rows&& rows) {
    end = std::min(end, height);
    first = std::min(first, end);
    picture::Channels const kind = channels == 4 ? picture::Channels::rgba : picture::Channels::rgb;
    common::Status made = common::success();
    try {
        clear_answer(web);
        web.answer.resize(std::size_t{end - first} * picture::canvas_width * static_cast<std::size_t>(kind));
        made = rows(first, end, kind, std::span(reinterpret_cast<std::uint8_t*>(web.answer.data()), web.answer.size()));
    } catch (std::bad_alloc const&) {
        made = common::Error{"out of memory"};
    }
    if (made.ok()) return static_cast<double>(web.answer.size());
    web.answer = made.error().message;
    return -1;
}

// Loop i drawn alone, kept until another is asked for; none when it cannot be drawn (the answer says why).
picture::Picture* loop_alone(WebSession& web, double i, common::Output& out) {
    std::size_t const index = static_cast<std::size_t>(std::min<std::uint64_t>(whole(i), SIZE_MAX));
    if (web.alone && web.alone_index == index) return web.alone.get();
    web.alone.reset();
    auto drawn = web.session.loop_alone(index);
    if (!drawn.ok()) {
        out << drawn.error().message;
        return nullptr;
    }
    web.alone = std::move(drawn).value();
    web.alone_index = index;
    return web.alone.get();
}

// What the run will print and draw, told to the worker (Module.onCounted) once Data.txt is read and before
// the first candidate is printed: the page says so before a long run goes on, and the worker decides
// whether a report of that size may be stored at all.
EM_JS(void, loopgraph_post_counted, (double candidates, double good_loops, double report_lines,
                                     double report_bytes, double picture_height), {
    if (Module["onCounted"]) Module["onCounted"]({ candidates, goodLoops: good_loops, reportLines: report_lines,
                                                   reportBytes: report_bytes, pictureHeight: picture_height });
});

void post_counted(session::Counts const& counts) {
    loopgraph_post_counted(static_cast<double>(counts.candidates), static_cast<double>(counts.good_loops),
                           static_cast<double>(counts.report_lines), static_cast<double>(counts.report_bytes),
                           static_cast<double>(counts.picture_height));
}

}  // namespace

extern "C" {

// Runs the program on Data.txt's size bytes at data, which it takes over and frees once they are read:
// the report to standard output, graph.png into the folder, a stop's diagnostic to standard error, as
// main does. Returns the session, whose status says how the run ended; none when not even that could be
// had.
EMSCRIPTEN_KEEPALIVE WebSession* loopgraph_session_run(char* data, std::uint32_t size) {
    std::unique_ptr<char, common::CFree<std::free>> bytes(data);
    std::unique_ptr<WebSession> web;
    common::Output out(1);
    try {
        web = std::make_unique<WebSession>();
        (void)web->session.run(out, [&] {
            graph_data::GraphData read = graph_data::read_data(std::string_view(bytes.get(), size));
            bytes.reset();
            post_counted(session::count_run(read));
            return read;
        });
    } catch (common::Stop const& stop) {
        app::report_stop(out, stop.what());
        web->session.stopped(stop.what());
    } catch (std::bad_alloc const&) {
        app::report_stop(out, "out of memory");
        if (web) web->session.stopped("out of memory");
    }
    return web.release();
}

EMSCRIPTEN_KEEPALIVE void loopgraph_session_free(WebSession* web) { delete web; }

EMSCRIPTEN_KEEPALIVE std::uint8_t const* loopgraph_answer(WebSession* web) {
    return reinterpret_cast<std::uint8_t const*>(web->answer.data());
}

// What the run printed and drew, counted: 0 candidates, 1 good loops, 2 report lines, 3 report bytes,
// 4 picture height (0: none), 5 exit status, 6 how far it got (0 nothing .. 5 done).
EMSCRIPTEN_KEEPALIVE double loopgraph_count(WebSession* web, int which) {
    session::Counts const counts = web->session.counts();
    double const values[] = {static_cast<double>(counts.candidates), static_cast<double>(counts.good_loops),
                             static_cast<double>(counts.report_lines), static_cast<double>(counts.report_bytes),
                             static_cast<double>(counts.picture_height), static_cast<double>(counts.status),
                             static_cast<double>(web->session.reached())};
    return which >= 0 && which < 7 ? values[which] : -1;
}

// Where the loop list lies in graph.png: which 0 gives the row that line 0 (the heading) starts its strip
// of rows at, which 1 the rows from one line's strip to the next's. A view goes to a loop by them.
EMSCRIPTEN_KEEPALIVE double loopgraph_loop_list_rows(int which) {
    return which == 0 ? picture::chart_rows : which == 1 ? picture::strip_rows : -1;
}

// The same of a run on Data.txt's bytes, before it, into counts[0 .. 5]; the bytes stay the caller's.
// Returns the exit status the run would end with, -1 when memory ran out.
EMSCRIPTEN_KEEPALIVE int loopgraph_predict(char const* data, std::uint32_t size, double* counts) {
    session::Counts predicted;
    try {
        predicted = session::count_run(graph_data::read_data(std::string_view(data, size)));
    } catch (common::Stop const&) {
        predicted = session::count_unread_run();
    } catch (std::bad_alloc const&) {
        return -1;
    }
    double const values[] = {static_cast<double>(predicted.candidates), static_cast<double>(predicted.good_loops),
                             static_cast<double>(predicted.report_lines), static_cast<double>(predicted.report_bytes),
                             static_cast<double>(predicted.picture_height), static_cast<double>(predicted.status)};
    std::memcpy(counts, values, sizeof values);
    return predicted.status;
}

EMSCRIPTEN_KEEPALIVE double loopgraph_diagnostic(WebSession* web) {
    return answer(*web, [&](common::Output& out) {
        out << web->session.diagnostic();
        return true;
    });
}

EMSCRIPTEN_KEEPALIVE double loopgraph_report_lines(WebSession* web, double first, double end) {
    return answer(*web, [&](common::Output& out) {
        web->session.write_report_lines(whole(first), whole(end), out);
        return true;
    });
}

EMSCRIPTEN_KEEPALIVE double loopgraph_candidates(WebSession* web, double first, double end) {
    return answer(*web, [&](common::Output& out) {
        std::uint64_t const count = web->session.reached() >= session::Reached::checked ? web->session.counts().candidates : 0;
        web->session.write_candidates(std::min(whole(first), count), std::min(whole(end), count), out);
        return true;
    });
}

// 0 good loop, 1 no node, 2 point reused, 3 no link; -1 for no such candidate.
EMSCRIPTEN_KEEPALIVE int loopgraph_verdict(WebSession* web, double candidate) {
    if (web->session.reached() < session::Reached::checked || whole(candidate) >= web->session.counts().candidates) return -1;
    return static_cast<int>(web->session.verdict(whole(candidate)));
}

// Loops [first, end): each as its candidate number, its number of ids with the closing one, and the
// ids, all as 64-bit little-endian numbers.
EMSCRIPTEN_KEEPALIVE double loopgraph_loops(WebSession* web, double first, double end) {
    return answer(*web, [&](common::Output& out) {
        graph_data::LoopList const& loops = web->session.loops();
        for (std::uint64_t i = whole(first); i < std::min<std::uint64_t>(whole(end), loops.size()); ++i) {
            std::span<graph_data::Id const> const ids = graph_data::open_ids(web->session.path(), loops[i]);
            put_u64(out, web->session.loop_candidate(i));
            put_u64(out, ids.size() + 1);
            for (graph_data::Id const id : ids) put_u64(out, id);
            put_u64(out, ids.front());
        }
        return true;
    });
}

EMSCRIPTEN_KEEPALIVE double loopgraph_loop_lines(WebSession* web, double first, double end) {
    return answer(*web, [&](common::Output& out) {
        web->session.write_loop_lines(whole(first), whole(end), out);
        return true;
    });
}

EMSCRIPTEN_KEEPALIVE double loopgraph_candidates_holding(WebSession* web, std::uint32_t high, std::uint32_t low) {
    return static_cast<double>(web->session.candidates_holding(id_of(high, low)));
}

// The first candidate from `from` on that holds the id (forward 1), or the last up to it (forward 0); -1: none.
EMSCRIPTEN_KEEPALIVE double loopgraph_candidate_holding(WebSession* web, std::uint32_t high, std::uint32_t low,
                                                        double from, int forward) {
    return found(web->session.candidate_holding(id_of(high, low), whole(from),
                                                forward ? session::Direction::forward : session::Direction::backward));
}

EMSCRIPTEN_KEEPALIVE double loopgraph_loops_holding(WebSession* web, std::uint32_t high, std::uint32_t low) {
    return static_cast<double>(web->session.loops_holding(id_of(high, low)));
}

// The same among the good loops, from a candidate number; the loop's index, or -1.
EMSCRIPTEN_KEEPALIVE double loopgraph_loop_holding(WebSession* web, std::uint32_t high, std::uint32_t low,
                                                   double from, int forward) {
    std::optional<std::size_t> const loop = web->session.loop_holding(
        id_of(high, low), whole(from), forward ? session::Direction::forward : session::Direction::backward);
    return loop ? static_cast<double>(*loop) : -1;
}

// graph.png's rows [first, end), 3 or 4 bytes a pixel (RGBA with alpha 255).
EMSCRIPTEN_KEEPALIVE double loopgraph_rows(WebSession* web, std::uint32_t first, std::uint32_t end, int channels) {
    return answer_rows(*web, web->session.picture_height(), first, end, channels,
                       [&](auto... band) { return web->session.rows(band...); });
}

EMSCRIPTEN_KEEPALIVE double loopgraph_loop_alone_height(WebSession* web, double i) {
    double const drawn = answer(*web, [&](common::Output& out) { return loop_alone(*web, i, out) != nullptr; });
    return drawn < 0 ? -1 : web->alone->height();
}

EMSCRIPTEN_KEEPALIVE double loopgraph_loop_alone_rows(WebSession* web, double i, std::uint32_t first, std::uint32_t end,
                                                      int channels) {
    if (answer(*web, [&](common::Output& out) { return loop_alone(*web, i, out) != nullptr; }) < 0) return -1;
    picture::Picture const& alone = *web->alone;
    return answer_rows(*web, alone.height(), first, end, channels, [&](auto... band) { return alone.rows(band...); });
}

// Loop i alone as a PNG file's bytes. A picture that failed to draw part way (no font) is the picture as
// far as it got, as graph.png is; loopgraph_loop_alone_failure says why.
EMSCRIPTEN_KEEPALIVE double loopgraph_loop_alone_png(WebSession* web, double i) {
    return answer(*web, [&](common::Output& out) {
        picture::Picture* alone = loop_alone(*web, i, out);
        if (!alone) return false;
        (void)alone->encode([&](std::span<std::uint8_t const> bytes) {
            out << std::string_view(reinterpret_cast<char const*>(bytes.data()), bytes.size());
            return common::success();
        });
        return true;
    });
}

// Why loop i alone did not draw whole, or nothing (size 0).
EMSCRIPTEN_KEEPALIVE double loopgraph_loop_alone_failure(WebSession* web, double i) {
    return answer(*web, [&](common::Output& out) {
        picture::Picture* alone = loop_alone(*web, i, out);
        if (!alone) return false;
        common::Status const drawn = alone->drawn().ok() ? alone->check_text() : alone->drawn();
        if (!drawn.ok()) out << drawn.error().message;
        return true;
    });
}

// graph.png written again, for a download where the page kept no file of it: a handle (1, 2, ...), or
// -1 where the picture was not saved whole (the answer says why).
EMSCRIPTEN_KEEPALIVE double loopgraph_picture_open(WebSession* web) {
    std::unique_ptr<session::PictureFile> opened;
    double const made = answer(*web, [&](common::Output& out) {
        auto file = session::PictureFile::open(web->session);
        if (!file.ok()) {
            out << file.error().message;
            return false;
        }
        opened = std::move(file).value();
        return true;
    });
    if (made < 0) return -1;
    web->pictures.emplace(++web->last_picture, std::move(opened));
    return web->last_picture;
}

// Its next bytes, at least at_least of them but at its end, into the answer: size 0 once it has ended,
// -1 for a handle not open or a failure.
EMSCRIPTEN_KEEPALIVE double loopgraph_picture_next(WebSession* web, double handle, double at_least) {
    return answer(*web, [&](common::Output& out) {
        auto const found = web->pictures.find(handle);
        if (found == web->pictures.end()) {
            out << "that copy of graph.png is not open";
            return false;
        }
        auto next = found->second->next(static_cast<std::size_t>(std::min<std::uint64_t>(whole(at_least), SIZE_MAX)));
        if (!next.ok()) {
            out << next.error().message;
            return false;
        }
        out << std::string_view(reinterpret_cast<char const*>(next.value().data()), next.value().size());
        return true;
    });
}

EMSCRIPTEN_KEEPALIVE void loopgraph_picture_close(WebSession* web, double handle) { web->pictures.erase(handle); }

}  // extern "C"
