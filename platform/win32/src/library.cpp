// LoadLibraryA / GetProcAddress / FreeLibrary of the POSIX stand-ins.
#include <cctype>
#include <cstdlib>
#include <string>

#include <dlfcn.h>

#include "posix_path.hpp"
#include "win32/win32.h"

#ifndef W32_INSTALL_LIBDIR
// Opens Windows-style library names as shared objects and serves symbols from them through dlsym.
// LoadLibraryA rewrites the name and tries its candidate paths through open_path, which gathers
// the loader's messages in a per-thread string; that string becomes the error text only when no
// path could be opened. The module handle is the dlopen handle itself, so GetProcAddress and
// FreeLibrary need no table.
#define W32_INSTALL_LIBDIR "/usr/local/lib"
#endif

namespace win32::detail {
namespace {

std::string lower(std::string s) {
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Every path tried and why the loader refused it, for w32_last_error_text.
thread_local std::string tried;

// RTLD_NOW makes a library with unresolved functions fail here rather than at a later call;
// RTLD_LOCAL keeps its symbols from resolving those of libraries loaded afterwards.
void *open_path(const std::string &path) {
    void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
        // dlerror clears its message once read, so it is called a single time and kept.
        const char *why = dlerror();
        if (!tried.empty()) tried += "; ";
        tried += why != nullptr ? why : path + ": cannot be loaded";
    }
    return h;
}

}  // namespace
}  // namespace win32::detail

extern "C" {

HMODULE LoadLibraryA(LPCSTR name) {
    using namespace win32::detail;
    if (name == nullptr || name[0] == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    tried.clear();
    const std::string path = posix_path(name);
    const auto slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string lbase = lower(base);
    void *h = nullptr;
    // "C:\Lib\MAPI32.DLL" becomes C:/Lib/libmapi32.so: the directory keeps its case, the file name
    // does not. A bare ".dll" has no stem and is opened as given.
    if (lbase.size() > 4 && lbase.compare(lbase.size() - 4, 4, ".dll") == 0) {
        // NAME.DLL -> libname.so, with the provider's own setting first.
        const char *over = lbase == "mapi32.dll" ? setting("BATCHMAIL_MAPI_LIBRARY") : nullptr;
        if (over != nullptr && over[0] != '\0') {
            h = open_path(posix_path(over));
        } else {
            const std::string so = "lib" + lbase.substr(0, lbase.size() - 4) + ".so";
            if (slash != std::string::npos) {
                h = open_path(path.substr(0, slash + 1) + so);
            } else {
                const std::string exe = executable_dir();
                if (!exe.empty()) h = open_path(exe + so);
                if (h == nullptr) h = open_path(std::string(W32_INSTALL_LIBDIR) + "/" + so);
                // Without a slash in the name, dlopen goes through its own search path.
                if (h == nullptr) h = open_path(so);
            }
        }
    } else {
        h = open_path(path);
    }
    SetLastError(h == nullptr ? ERROR_MOD_NOT_FOUND : ERROR_SUCCESS);
    if (h == nullptr) set_error_text(tried);
    return h;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    if (module == nullptr || name == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    dlerror();
    void *sym = dlsym(module, name);
    if (sym == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    // POSIX guarantees that object and function pointers convert.
    return reinterpret_cast<FARPROC>(sym);
}

BOOL FreeLibrary(HMODULE module) {
    if (module == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // dlclose drops one reference, so the library stays loaded while another successful open still
    // holds it.
    return dlclose(module) == 0 ? TRUE : FALSE;
}

}  // extern "C"
