// The operating-system calls of the provider, behind small functions: one
// implementation per platform (sysdeps_posix.cpp here), the rest of the
// provider portable C++.
#ifndef MAPI_SRC_SYSDEPS_HPP
#define MAPI_SRC_SYSDEPS_HPP

#include <cstdint>
#include <optional>
#include <string>

namespace mapi::sys {

// The value of an environment variable; nullopt when it is unset.
std::optional<std::string> env(const char *name);

// The user's home directory: $HOME, else the account database; empty when
// neither gives one.
std::string home_dir();

// The directory of the user's configuration files ($XDG_CONFIG_HOME, else
// ~/.config) and of the user's state ($XDG_STATE_HOME, else
// ~/.local/state); empty when there is no home directory.
std::string config_dir();
std::string state_dir();

// Name of this machine ("localhost" when it has none) and of the user
// ("user" when unknown), unfiltered.
std::string host_name();
std::string user_name();
uint64_t process_id();

// True for an absolute path of this platform.
bool is_absolute(const std::string &path);

enum class IoResult { ok, not_found, access_denied, disk_full, exists, failed };

// Reads a whole regular file.
IoResult read_file(const std::string &path, std::string &out);

// Creates a directory and its missing parents, private to the user. Ok when
// it exists already.
IoResult make_dirs(const std::string &path);

// Creates `path` exclusively (never replacing a file), private to the user,
// writes `data` and flushes it to the disk before closing. A partly written
// file is removed.
IoResult write_new_file_synced(const std::string &path, const std::string &data);

// Moves a file within one file system, and flushes the directory entry of
// `to` to the disk.
IoResult rename_synced(const std::string &from, const std::string &to);

void remove_file(const std::string &path);

} // namespace mapi::sys

#endif
