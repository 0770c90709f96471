// convert_to_crlf on arbitrary bytes (NUL, CR runs, lone CRs, pieces at and
// around 1023 bytes): the file afterwards holds exactly the conversion an
// independent reading of the rule gives, or, when the call fails, exactly
// the input. Nothing is left in the temporary directory, and nothing is
// created beside the input, in the directory above both, or (no "cpa..."
// file) in the working directory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include <unistd.h>

#include "fuzz_mailer_support.hpp"
#include "hostutil/hostutil.h"

namespace {

std::string g_temp;   // TEMP of this process
std::string g_in;     // the directory of the input file
std::string g_input;  // the input file
std::string g_work;   // holds the two directories above
std::string g_cwd;

// The "cpa..." names of a directory.
std::set<std::string> temp_names(const std::string &dir) {
    std::set<std::string> out;
    for (const auto &n : fuzzmail::list_dir(dir))
        if (n.rfind("cpa", 0) == 0) out.insert(n);
    return out;
}

// Pieces of at most 1023 bytes up to and including a line feed; each loses
// its trailing CRs and LFs and gains one CR LF.
std::string expected_crlf(const std::string &text) {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = pos;
        while (end < text.size() && end - pos < HU_LINE_PIECE) {
            if (text[end++] == '\n') break;
        }
        size_t keep = end;
        while (keep > pos && (text[keep - 1] == '\n' || text[keep - 1] == '\r')) --keep;
        out.append(text, pos, keep - pos);
        out += "\r\n";
        pos = end;
    }
    return out;
}

// With a first byte of 0xFF the rest describes lines rather than holding
// them: each byte gives a line of 1020 to 1027 bytes (the piece limit and
// its neighbours) and its ending, so that long lines are reached at once.
std::string text_of(const uint8_t *data, size_t size) {
    if (size == 0 || data[0] != 0xFF) return std::string(reinterpret_cast<const char *>(data), size);
    static const char *const kEnds[] = {"\n", "\r\n", "\r\r\n", "\r", "", "", "\n\r", "\r\r\r"};
    std::string text;
    for (size_t i = 1; i < size && text.size() < (1u << 16); ++i) {
        const size_t len = 1020 + (data[i] & 7u);
        text.append(len - 1, static_cast<char>('a' + (i % 26)));
        text += (data[i] & 0x40u) != 0 ? '\r' : 'z';
        const unsigned e = (data[i] >> 3) & 7u;
        if (e == 5) {  // a NUL before the line feed
            text += '\0';
            text += '\n';
        } else {
            text += kEnds[e];
        }
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzmail::silence_reports();
    g_work = fuzzmail::make_work_dir("crlf");
    g_temp = g_work + "/temp";
    g_in = g_work + "/in";
    fuzzmail::make_dir(g_temp);
    fuzzmail::make_dir(g_in);
    g_input = g_in + "/result.txt";
    setenv("TEMP", g_temp.c_str(), 1);
    unsetenv("TMP");
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) fuzzmail::fail("no working directory");
    g_cwd = cwd;
    if (!temp_names(g_cwd).empty()) fuzzmail::fail("the working directory already holds cpa files");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text = text_of(data, size);
    fuzzmail::write_file(g_input, text);

    const int r = convert_to_crlf(g_input.c_str());

    std::string after;
    fuzzmail::check(fuzzmail::read_file(g_input, after), "the input file is gone");
    if (r == 0) {
        fuzzmail::check(after == expected_crlf(text), "the converted text differs from the rule");
    } else {
        fuzzmail::check(after == text, "a failed conversion changed the input");
    }
    fuzzmail::check(fuzzmail::list_dir(g_temp).empty(), "a file is left in the temporary directory");
    fuzzmail::check(fuzzmail::list_dir(g_in) == std::set<std::string>{"result.txt"},
                    "a file appeared beside the input");
    fuzzmail::check(fuzzmail::list_dir(g_work) == std::set<std::string>{"in", "temp"},
                    "a file appeared beside the directories");
    fuzzmail::check(temp_names(g_cwd).empty(), "a temporary file was made in the working directory");
    // The converted text converted again follows the same rule (it is not
    // the same text where a line reaches the piece limit).
    if (r == 0) {
        fuzzmail::check(convert_to_crlf(g_input.c_str()) == 0, "a second conversion failed");
        std::string again;
        fuzzmail::check(fuzzmail::read_file(g_input, again) && again == expected_crlf(after),
                        "a second conversion differs from the rule");
    }
    return 0;
}
