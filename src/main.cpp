/*
 * The program's entry point: it passes the command line to tolvanix::Main and returns its result.
 */
#include "core/startup.h"

int main(int argc, char** argv) {
    return tolvanix::Main(argc, argv);
}
