// tavrel-mibparse FOLDER FILE...: loads the FILEs, by their names inside FOLDER, into a fresh
// libsmi instance that resolves imports from FOLDER only, and writes the result on standard
// output (platform/mib/wire.h). Exit code 0: loaded; 1: the load failed; 2: bad arguments.

#include "platform/mib/parsehost/libsmiload.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: tavrel-mibparse FOLDER FILE...\n");
        return 2;
    }
    const std::string folder = argv[1];
    if (::chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "tavrel-mibparse: %s: %s\n", folder.c_str(), std::strerror(errno));
        return 2;
    }
    std::vector<std::string> files(argv + 2, argv + argc);
    return tavrel::mib::host::loadAndDescribe(folder, files, stdout);
}
