// Runs a program as a child process with exactly the environment given, and
// collects its exit code, standard output and standard error.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace gktest {

struct ChildResult {
    int exit_code = -1;  // -1 when the program could not be started or was killed
    std::string out;
    std::string err;
};

using Environment = std::map<std::string, std::string>;

// Sets or removes a variable of this process's environment.
// A path of the Linux side as a program under wine sees it (Z: is the
// root); other paths are returned as they are.
inline std::string native_path(const std::string &path) {
#ifdef _WIN32
    if (!path.empty() && path[0] == '/') return "Z:" + path;
#endif
    return path;
}

inline void set_env(const char *name, const std::string &value) {
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

inline void unset_env(const char *name) {
#ifdef _WIN32
    _putenv_s(name, "");
#else
    unsetenv(name);
#endif
}

// A fresh directory of its own for one test, removed with everything in it.
class ScratchDir {
public:
    ScratchDir() {
        const auto base = std::filesystem::temp_directory_path();
        for (unsigned i = 0;; ++i) {
            path_ = base / ("gktest-" + std::to_string(counter()++) + "-" + std::to_string(pid()) + "-" +
                            std::to_string(i));
            std::error_code ec;
            if (std::filesystem::create_directory(path_, ec)) break;
        }
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    const std::filesystem::path &path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::string file(const std::string &name) const { return (path_ / name).string(); }

private:
    static unsigned &counter() {
        static unsigned n = 0;
        return n;
    }
    static long pid() {
#ifdef _WIN32
        return static_cast<long>(GetCurrentProcessId());
#else
        return static_cast<long>(getpid());
#endif
    }
    std::filesystem::path path_;
};

inline void put_file(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string file_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs program with args in directory cwd (empty: the current one), with
// only the variables of env; its output goes through files in scratch_dir.
inline ChildResult run_child(const std::string &program, const std::vector<std::string> &args,
                             const Environment &env, const std::string &scratch_dir, const std::string &cwd = "") {
    ChildResult r;
    const std::string out_path = scratch_dir + "/child.out";
    const std::string err_path = scratch_dir + "/child.err";
#ifdef _WIN32
    std::string cmd = "\"" + program + "\"";
    for (const auto &a : args) {
        cmd += " \"";
        for (char c : a) {
            if (c == '"') cmd += '\\';
            cmd += c;
        }
        cmd += "\"";
    }
    std::string block;
    for (const auto &[k, v] : env) block += k + "=" + v + '\0';
    block += '\0';
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE out = CreateFileA(out_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileA(err_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    HANDLE nul = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nul;
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    std::vector<char> cmdline(cmd.begin(), cmd.end());
    cmdline.push_back('\0');
    const BOOL started = CreateProcessA(nullptr, cmdline.data(), nullptr, nullptr, TRUE, 0, block.data(),
                                        cwd.empty() ? nullptr : cwd.c_str(), &si, &pi);
    CloseHandle(out);
    CloseHandle(err);
    CloseHandle(nul);
    if (started) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        r.exit_code = static_cast<int>(code);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
#else
    std::vector<std::string> argv_s{program};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_s;
    for (const auto &[k, v] : env) env_s.push_back(k + "=" + v);
    std::vector<char *> envp;
    for (auto &e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A child started in another directory: spawn a shell-free chdir by
    // changing ours around the spawn (single-threaded tests).
    std::string old_cwd;
    if (!cwd.empty()) {
        char buf[4096];
        if (getcwd(buf, sizeof buf) != nullptr) old_cwd = buf;
        if (chdir(cwd.c_str()) != 0) return r;
    }
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (!old_cwd.empty() && chdir(old_cwd.c_str()) != 0) return r;
    if (rc == 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    }
#endif
    r.out = file_bytes(out_path);
    r.err = file_bytes(err_path);
#ifdef _WIN32
    // The run time's text-mode streams write CR-LF for every LF a console
    // program prints; compare what the program printed.
    for (std::string *s : {&r.out, &r.err}) {
        std::string lf;
        for (size_t i = 0; i < s->size(); ++i) {
            if ((*s)[i] == '\r' && i + 1 < s->size() && (*s)[i + 1] == '\n') continue;
            lf += (*s)[i];
        }
        *s = lf;
    }
#endif
    return r;
}

}  // namespace gktest
