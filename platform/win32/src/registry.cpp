// RegOpenKeyExA / RegQueryValueExA / RegCloseKey of the POSIX stand-ins,
// read from a registry file in the text format regedit exports
// ("Windows Registry Editor Version 5.00", UTF-8 or UTF-16LE).
//
// Every open reads the file again and the handle keeps the values of its
// key as they were then, so a handle never sees half of a later change.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "posix_path.hpp"
#include "win32/win32.h"

#ifndef W32_INSTALL_REGISTRY
#define W32_INSTALL_REGISTRY "/usr/local/etc/batchmail/batchmail.reg"
#endif
#ifndef W32_INSTALL_REGISTRY_FROM_BIN
#define W32_INSTALL_REGISTRY_FROM_BIN "../etc/batchmail/batchmail.reg"
#endif

struct w32_hkey {
    std::string path;  // full key path, upper-case root name first
    struct Value {
        DWORD type;
        std::vector<BYTE> data;
    };
    std::map<std::string, Value> values;  // by lower-case name; "" is the default value
};

namespace win32::detail {
namespace {

using Values = std::map<std::string, w32_hkey::Value>;
using Hive = std::map<std::string, Values>;  // by lower-case key path

std::string lower(std::string s) {
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string &s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// The little-endian 16-bit unit at byte i.
unsigned unit_at(const std::string &raw, size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(raw[i])) |
           (static_cast<unsigned>(static_cast<unsigned char>(raw[i + 1])) << 8);
}

// UTF-16LE (after its byte-order mark) to UTF-8.
std::string from_utf16le(const std::string &raw) {
    std::string out;
    for (size_t i = 2; i + 1 < raw.size(); i += 2) {
        unsigned cp = unit_at(raw, i);
        if (cp >= 0xd800 && cp < 0xdc00 && i + 3 < raw.size()) {
            const unsigned lo = unit_at(raw, i + 2);
            if (lo >= 0xdc00 && lo < 0xe000) {
                cp = 0x10000 + ((cp - 0xd800) << 10) + (lo - 0xdc00);
                i += 2;
            }
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xc0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xe0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        }
    }
    return out;
}

// Reads a quoted string starting at s[i] == '"' (escapes \\ and \");
// i ends after the closing quote. False when it is not closed.
bool quoted(const std::string &s, size_t &i, std::string &out) {
    out.clear();
    for (++i; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            out += s[++i];
        } else if (s[i] == '"') {
            ++i;
            return true;
        } else {
            out += s[i];
        }
    }
    return false;
}

bool hex_bytes(const std::string &text, std::vector<BYTE> &out) {
    out.clear();
    std::string digits;
    for (const char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c))) {
            digits += c;
            if (digits.size() > 2) return false;
        } else if (c == ',') {
            if (digits.empty()) return false;
            out.push_back(static_cast<BYTE>(std::strtoul(digits.c_str(), nullptr, 16)));
            digits.clear();
        } else if (!std::isspace(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    if (!digits.empty()) out.push_back(static_cast<BYTE>(std::strtoul(digits.c_str(), nullptr, 16)));
    return true;
}

// Parses the data part of a value line; false for a malformed one, which is
// skipped.
bool parse_data(const std::string &text, w32_hkey::Value &v) {
    if (!text.empty() && text[0] == '"') {
        size_t i = 0;
        std::string s;
        if (!quoted(text, i, s)) return false;
        v.type = REG_SZ;
        v.data.assign(s.begin(), s.end());
        v.data.push_back(0);
        return true;
    }
    const std::string low = lower(text);
    if (low.rfind("dword:", 0) == 0) {
        const std::string digits = trim(text.substr(6));
        if (digits.empty() || digits.size() > 8) return false;
        for (const char c : digits) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        }
        const auto d = static_cast<DWORD>(std::strtoul(digits.c_str(), nullptr, 16));
        v.type = REG_DWORD;
        v.data = {static_cast<BYTE>(d), static_cast<BYTE>(d >> 8), static_cast<BYTE>(d >> 16),
                  static_cast<BYTE>(d >> 24)};
        return true;
    }
    if (low.rfind("hex:", 0) == 0) {
        v.type = REG_BINARY;
        return hex_bytes(text.substr(4), v.data);
    }
    if (low.rfind("hex(", 0) == 0) {
        const auto close = low.find("):");
        if (close == std::string::npos || close == 4) return false;
        const std::string t = low.substr(4, close - 4);
        for (const char c : t) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        }
        v.type = static_cast<DWORD>(std::strtoul(t.c_str(), nullptr, 16));
        return hex_bytes(text.substr(close + 2), v.data);
    }
    return false;
}

// Largest registry file read. The batch service's entry takes a few
// hundred bytes; a file beyond this is refused rather than held in memory.
constexpr size_t kMaxRegistryBytes = 16u << 20;

// The logical lines of the file's text: a value line ending in '\'
// continues on the next one. Each continuation is appended in place, so
// the work is linear in the size of the text.
std::vector<std::string> logical_lines(const std::string &raw) {
    std::vector<std::string> lines;
    std::string pending;
    bool continuing = false;
    size_t pos = 0;
    while (pos < raw.size()) {
        size_t end = raw.find('\n', pos);
        if (end == std::string::npos) end = raw.size();
        size_t b = pos;
        size_t e = end;
        while (b < e && std::isspace(static_cast<unsigned char>(raw[b]))) ++b;
        while (e > b && std::isspace(static_cast<unsigned char>(raw[e - 1]))) --e;
        pos = end + 1;
        if (!continuing) pending.clear();
        const bool header = !continuing && b < e && raw[b] == '[';
        continuing = e > b && raw[e - 1] == '\\' && !header;
        pending.append(raw, b, (continuing ? e - 1 : e) - b);
        if (!continuing) lines.push_back(std::move(pending));
    }
    if (continuing) lines.push_back(std::move(pending));
    return lines;
}

// The registry file named by the settings, parsed; its name goes to
// `file`. A missing, unreadable or foreign file gives an empty hive (and a
// word in `problem`); so does one larger than kMaxRegistryBytes, which also
// sets `refused`.
Hive load_hive(std::string &file, std::string &problem, bool &refused) {
    Hive hive;
    refused = false;
    if (const char *env = setting("BATCHMAIL_REGISTRY"); env != nullptr && env[0] != '\0') {
        file = posix_path(env);
    } else {
        // Beside the program (a build tree), then the installed one relative
        // to the program (an install moved to another prefix), then the
        // installed one where it was configured.
        file = executable_dir() + "batchmail.reg";
        if (std::ifstream(file).fail()) file = executable_dir() + W32_INSTALL_REGISTRY_FROM_BIN;
        if (std::ifstream(file).fail()) file = W32_INSTALL_REGISTRY;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        problem = "there is no registry file " + file;
        return hive;
    }
    std::string raw;
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        raw.append(chunk, static_cast<size_t>(in.gcount()));
        if (raw.size() > kMaxRegistryBytes) {
            problem = "the registry file " + file + " is larger than " + std::to_string(kMaxRegistryBytes >> 20) +
                      " MiB and is not read";
            refused = true;
            return hive;
        }
    }
    if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xff && static_cast<unsigned char>(raw[1]) == 0xfe) {
        raw = from_utf16le(raw);
    } else if (raw.rfind("\xef\xbb\xbf", 0) == 0) {
        raw.erase(0, 3);
    }
    const std::vector<std::string> lines = logical_lines(raw);
    raw.clear();
    raw.shrink_to_fit();

    size_t i = 0;
    while (i < lines.size() && lines[i].empty()) ++i;
    if (i == lines.size() || (lines[i] != "Windows Registry Editor Version 5.00" && lines[i] != "REGEDIT4")) {
        problem = file + " is not a registry file";
        return hive;
    }
    Values *current = nullptr;
    for (++i; i < lines.size(); ++i) {
        const std::string &l = lines[i];
        if (l.empty() || l[0] == ';') continue;
        if (l[0] == '[') {
            current = nullptr;
            if (l.back() != ']') continue;
            std::string key = l.substr(1, l.size() - 2);
            if (!key.empty() && key[0] == '-') {
                // The key and its subkeys: the names that start with the key's
                // name and a backslash sit together in the sorted hive, so only
                // they are visited, whatever the size of the rest.
                const std::string gone = lower(key.substr(1));
                hive.erase(gone);
                const std::string below = gone + "\\";
                auto it = hive.lower_bound(below);
                while (it != hive.end() && it->first.compare(0, below.size(), below) == 0) it = hive.erase(it);
                continue;
            }
            while (!key.empty() && key.back() == '\\') key.pop_back();
            current = &hive[lower(key)];
            continue;
        }
        if (current == nullptr) continue;
        std::string name;
        size_t pos = 0;
        if (l[0] == '@') {
            pos = 1;
        } else if (l[0] == '"') {
            if (!quoted(l, pos, name)) continue;
        } else {
            continue;
        }
        while (pos < l.size() && std::isspace(static_cast<unsigned char>(l[pos]))) ++pos;
        if (pos >= l.size() || l[pos] != '=') continue;
        const std::string data = trim(l.substr(pos + 1));
        if (data == "-") {
            current->erase(lower(name));
            continue;
        }
        w32_hkey::Value v{};
        if (parse_data(data, v)) (*current)[lower(name)] = std::move(v);
    }
    return hive;
}

const char *root_name(HKEY key) {
    if (key == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
    if (key == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
    if (key == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
    if (key == HKEY_USERS) return "HKEY_USERS";
    return nullptr;
}

}  // namespace
}  // namespace win32::detail

extern "C" {

LONG RegOpenKeyExA(HKEY key, LPCSTR subkey, DWORD options, REGSAM access, PHKEY result) {
    using namespace win32::detail;
    (void)options;
    (void)access;
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string path;
    if (const char *root = root_name(key)) {
        path = root;
    } else if (key != nullptr) {
        path = key->path;
    } else {
        return ERROR_INVALID_HANDLE;
    }
    if (subkey != nullptr && subkey[0] != '\0') {
        std::string sub = subkey;
        while (!sub.empty() && sub.back() == '\\') sub.pop_back();
        if (sub.empty() || sub[0] == '\\') return ERROR_FILE_NOT_FOUND;
        path += "\\" + sub;
    }
    set_error_text("");
    std::string file;
    std::string problem;
    bool refused = false;
    const Hive hive = load_hive(file, problem, refused);
    if (refused) {
        set_error_text(problem);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    const std::string low = lower(path);
    const auto found = hive.find(low);
    bool exists = found != hive.end() || subkey == nullptr || subkey[0] == '\0';
    if (!exists) {
        const auto it = hive.lower_bound(low + "\\");
        exists = it != hive.end() && it->first.rfind(low + "\\", 0) == 0;
    }
    if (!exists) {
        set_error_text(problem.empty() ? "the registry " + file + " has no key " + path : problem);
        return ERROR_FILE_NOT_FOUND;
    }
    auto *h = new w32_hkey;
    h->path = path;
    if (found != hive.end()) h->values = found->second;
    *result = h;
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
    using namespace win32::detail;
    (void)reserved;
    if (key == nullptr || root_name(key) != nullptr) return ERROR_INVALID_HANDLE;
    if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
    const auto it = key->values.find(lower(name == nullptr ? "" : name));
    if (it == key->values.end()) return ERROR_FILE_NOT_FOUND;
    const auto &v = it->second;
    if (type != nullptr) *type = v.type;
    const auto need = static_cast<DWORD>(v.data.size());
    if (data != nullptr) {
        if (*size < need) {
            *size = need;
            return ERROR_MORE_DATA;
        }
        if (need > 0) std::memcpy(data, v.data.data(), need);
    }
    if (size != nullptr) *size = need;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    using namespace win32::detail;
    if (key == nullptr) return ERROR_INVALID_HANDLE;
    if (root_name(key) != nullptr) return ERROR_SUCCESS;
    delete key;
    return ERROR_SUCCESS;
}

}  // extern "C"
