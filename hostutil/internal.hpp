// Internal helpers shared by the files of the utility layer.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace hostutil::detail {

// Outcome of a bounded path operation.
enum class PathResult { ok, empty, too_long };

// expand_env_path into out[size]; out holds "" unless the result is ok.
PathResult expand_path(const char *path, char *out, size_t size);

// append_source_name into dst[size]; too_long leaves dst unchanged.
PathResult append_name(const char *source, char *dst, size_t size);

// report_message of a std::string.
void report(const std::string &text);

// The message for a path refused because it is longer than the buffers of
// this layer.
std::string too_long_message(const char *what, const char *path);

}  // namespace hostutil::detail
