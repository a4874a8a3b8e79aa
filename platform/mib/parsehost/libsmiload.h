#pragma once
// One load of MIB files into a fresh libsmi instance, written out as wire records.

#include <cstdio>
#include <string>
#include <vector>

namespace tavrel::mib::host {

// Loads `files` (paths as given, relative to the current folder) in order into a fresh libsmi
// instance that finds imported modules only in `searchPath`, and writes the messages of a
// failed load, the result, and then the nodes to `out` (platform/mib/wire.h). The result is
// written and flushed before the nodes are walked, so it survives a crash during the walk.
// Returns 0 when the load succeeded, 1 when it failed.
int loadAndDescribe(const std::string &searchPath, const std::vector<std::string> &files,
                    std::FILE *out);

} // namespace tavrel::mib::host
