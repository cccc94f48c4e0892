#pragma once
// Data.txt texts of a given shape, for the tests that run two builds of the program on the same files.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/worked_example.h"

namespace support {

// Every node links to the next one around a ring, and the path walks it: a report of megabytes.
inline std::string ring_data(int nodes) {
    std::string text;
    for (int id = 1; id <= nodes; ++id) text += std::to_string(id) + ":" + std::to_string(id % nodes + 1) + "\n";
    for (int id = 1; id <= nodes; ++id) text += std::to_string(id) + (id < nodes ? "," : "\n");
    return text;
}

// Every node links to every other and the path visits each once: (nodes - 1)(nodes - 2) / 2 good loops,
// so a tall loop list whose compressed picture spans several IDAT chunks.
inline std::string complete_data(int nodes) {
    std::string text;
    for (int id = 1; id <= nodes; ++id) {
        text += std::to_string(id);
        char separator = ':';
        for (int other = 1; other <= nodes; ++other) {
            if (other == id) continue;
            text += separator + std::to_string(other);
            separator = ',';
        }
        text += '\n';
    }
    for (int id = 1; id <= nodes; ++id) text += std::to_string(id) + (id < nodes ? "," : "\n");
    return text;
}

struct DataFile {
    std::string_view name;
    std::optional<std::string> data;  // Data.txt, or none at all
};

// What another build of the program must print and draw as this one does, one file of each kind: good
// and bad numbers, no path, no file, other line ends, bytes that are not UTF-8, a long report and a
// tall picture.
inline std::vector<DataFile> parity_data_files() {
    return {
        {"worked-example", std::string(worked_example)},
        {"two-loops", "1:2\n2:3\n3:1,4\n4:1\n1,2,3,4\n"},
        {"no-path", "1:2\n2:1\n"},
        {"short-path", "1:2\n2:1\n1,2\n"},
        {"missing-data-file", std::nullopt},
        {"empty-data-file", ""},
        {"malformed-number", "1:2\n2:3x\n1,2,1\n"},
        {"empty-field", "1:2\n1,,2\n"},
        {"too-large", "1:2\n2:1\n18446744073709551616,1,2\n"},
        {"huge-ids", "18446744073709551615:0\n0:18446744073709551615\n18446744073709551615,0,18446744073709551615\n"},
        {"crlf-lines", "1:2\r\n2:3\r\n3:1,4\r\n4:2\r\n1,2,3,4,2\r\n"},
        {"invalid-utf8", "1:2\n2:3\n3:1\n\xFF\xFE\n1,2,3,1\n"},
        {"long-report", ring_data(150)},
        {"many-loops", complete_data(30)},
    };
}

}  // namespace support
