// Stand-ins for the export tool, started by the node-list tests in place of Kelvo.
//   STANDIN_WRITES  writes the node file named by its first argument, in the current folder or
//                   in $TAVREL_TEST_EXPORT_DIR, and its arguments, one a line, in "args.txt"
//                   beside it; then ends
//   STANDIN_SILENT  ends at once without writing anything
//   STANDIN_HANGS   never ends on its own
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char **argv)
{
#if defined(STANDIN_WRITES)
    const char *dirEnv = std::getenv("TAVREL_TEST_EXPORT_DIR");
    const std::string dir = dirEnv && *dirEnv ? std::string(dirEnv) + "/" : std::string();
    const std::string name = argc > 1 ? argv[1] : "Kelvo.tmp";
    if (FILE *args = std::fopen((dir + "args.txt").c_str(), "w")) {
        for (int i = 1; i < argc; ++i)
            std::fprintf(args, "%s\n", argv[i]);
        std::fclose(args);
    }
    FILE *out = std::fopen((dir + name).c_str(), "w");
    if (!out)
        return 3;
    std::fputs("#Name;Address;Status;Icon;RecNo;GetComm;SetComm;Group;Timeout;PollAgent\r\n"
               "standin;10.1.1.1.1161;3;router.ico;42;pub;trp;Lab;3;agentX\r\n",
               out);
    return std::fclose(out) == 0 ? 0 : 3;
#elif defined(STANDIN_SILENT)
    (void)argc;
    (void)argv;
    return 0;
#else
    (void)argc;
    (void)argv;
    for (;;)
        pause();
#endif
}
