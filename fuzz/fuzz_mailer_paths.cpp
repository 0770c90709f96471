// The path functions of the utility layer against an independent reading of
// their rules: expand_env_path (with the variables A and B set from the
// input and U unset), to_backslashes, append_source_name and
// trim_trailing_blank. Outputs live in heap buffers of exactly their
// documented size, so that AddressSanitizer sees any write past them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_mailer_support.hpp"
#include "hostutil/hostutil.h"

namespace {

using fuzzmail::check;

bool name_end(char c) { return c == '\0' || c == '}' || c == '/' || c == '\\' || c == '.'; }

// $NAME or ${NAME}: the name runs to '}' (consumed), '/', '\', '.' or the
// end; an unset or empty name adds nothing.
std::string expected_expansion(const std::string &path) {
    std::string out;
    const char *p = path.c_str();
    while (*p != '\0') {
        if (*p != '$') {
            out += *p++;
            continue;
        }
        ++p;
        if (*p == '{') ++p;
        std::string name;
        while (!name_end(*p)) name += *p++;
        if (*p == '}') ++p;
        if (!name.empty()) {
            if (const char *v = std::getenv(name.c_str())) out += v;
        }
    }
    return out;
}

// The input's NUL-separated fields; missing ones are empty.
std::vector<std::string> fields(const uint8_t *data, size_t size, size_t count) {
    std::vector<std::string> f(count);
    size_t k = 0;
    for (size_t i = 0; i < size && k < count; ++i) {
        if (data[i] == 0) {
            ++k;
        } else {
            f[k] += static_cast<char>(data[i]);
        }
    }
    return f;
}

void check_expand(const std::string &path) {
    std::vector<char> out(HU_PATH_BUFFER, '#');
    const char *r = expand_env_path(path.c_str(), out.data());
    const std::string want = expected_expansion(path);
    if (want.empty() || want.size() > HU_PATH_BUFFER - 1) {
        check(r == nullptr, "expand_env_path gave a path it should refuse");
        check(out[0] == '\0', "a refused expansion left text in the buffer");
    } else {
        check(r == out.data(), "expand_env_path refused a path that fits");
        check(std::memchr(out.data(), '\0', out.size()) != nullptr && want == out.data(),
              "expand_env_path differs from the rule");
    }
}

void check_backslashes(const std::string &s) {
    std::vector<char> buf(s.begin(), s.end());
    buf.push_back('\0');
    to_backslashes(buf.data());
    std::string want = s;
    for (char &c : want)
        if (c == '/') c = '\\';
    check(want == buf.data(), "to_backslashes differs from the rule");
}

void check_append(const std::string &source, const std::string &destination) {
    if (destination.size() > HU_PATH_BUFFER - 1) return;
    std::vector<char> dst(HU_PATH_BUFFER, '#');
    std::memcpy(dst.data(), destination.c_str(), destination.size() + 1);
    append_source_name(source.c_str(), dst.data());

    std::string want = destination;
    size_t sep = destination.rfind('\\');
    if (sep == std::string::npos) sep = destination.rfind('/');
    if (sep != std::string::npos && sep + 1 == destination.size()) {
        size_t s = source.rfind('\\');
        if (s == std::string::npos) s = source.rfind('/');
        const std::string name = s == std::string::npos ? source : source.substr(s + 1);
        if (destination.size() + name.size() <= HU_PATH_BUFFER - 1) want += name;
    }
    check(want == dst.data(), "append_source_name differs from the rule");
}

void check_trim(const std::string &s, int length) {
    int want = 0;
    int end = 0;
    while (end < length && static_cast<size_t>(end) < s.size()) ++end;
    for (int i = end; i > 0; --i) {
        const auto c = static_cast<unsigned char>(s[static_cast<size_t>(i - 1)]);
        if ((c >= 33 && c <= 126) || c == 10) {
            want = i;
            break;
        }
    }
    // Exactly the bytes the function may look at: the first `length`, or up
    // to and including the NUL.
    const size_t room = static_cast<size_t>(length) < s.size() + 1 ? static_cast<size_t>(length) : s.size() + 1;
    std::vector<char> buf(s.begin(), s.end());
    buf.push_back('\0');
    buf.resize(room > 0 ? room : 1);
    check(trim_trailing_blank(buf.data(), length) == want, "trim_trailing_blank differs from the rule");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzmail::silence_reports();
    unsetenv("U");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A value, B value, path, source, destination.
    const std::vector<std::string> f = fields(data, size, 5);
    setenv("A", f[0].c_str(), 1);
    setenv("B", f[1].c_str(), 1);
    check_expand(f[2]);
    check_backslashes(f[2]);
    check_append(f[3], f[4]);
    check_append(f[2], f[3]);
    const int length = size > 0 ? static_cast<int>(data[0]) - 8 : 0;
    check_trim(f[2], length);
    return 0;
}
