// A process for the report tests: report_message runs once per process with
// the environment it was started with.
//   report_probe SLOT49 ACTION...
// SLOT49 is written to slot 49 first (when non-zero); each ACTION is
// "say:TEXT" (report TEXT), "env:VALUE" (set ENVIRONMENT), "unenv",
// "set:NAME=VALUE", "unset:NAME" (any other variable), or "open:PATH"
// (create PATH through open_truncated, which reads NO_TRUNCATE once per
// process).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "child_process.hpp"
#include "hostutil/hostutil.h"
#include "win32/win32.h"

int main(int argc, char **argv) {
    if (argc < 2) return 2;
    const auto slot49 = static_cast<int16_t>(std::atoi(argv[1]));
    if (slot49 != 0) {
        const int16_t slot = 49;
        const int16_t write = 2;
        int16_t value = slot49;
        slot_access(&slot, &value, &write);
    }
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("say:", 0) == 0) {
            report_message(a.c_str() + 4);
        } else if (a.rfind("env:", 0) == 0) {
            gktest::set_env("ENVIRONMENT", a.substr(4));
        } else if (a == "unenv") {
            gktest::unset_env("ENVIRONMENT");
        } else if (a.rfind("set:", 0) == 0 && a.find('=') != std::string::npos) {
            const size_t eq = a.find('=');
            gktest::set_env(a.substr(4, eq - 4).c_str(), a.substr(eq + 1));
        } else if (a.rfind("unset:", 0) == 0) {
            gktest::unset_env(a.c_str() + 6);
        } else if (a.rfind("open:", 0) == 0) {
            const int32_t fd = open_truncated(a.c_str() + 5, _O_WRONLY | _O_CREAT | _O_TRUNC, _S_IREAD | _S_IWRITE);
            if (fd < 0 || port_close(fd) != 0) return 3;
        } else {
            return 2;
        }
    }
    return 0;
}
