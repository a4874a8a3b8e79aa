// Tavrel, the operator console.
#include "console/consoleapp.h"

int main(int argc, char *argv[])
{
    return tavrel::console::runConsole(argc, argv);
}
