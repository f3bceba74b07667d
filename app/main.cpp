/*
 * Passes the command line unchanged to runApp, whose return value becomes the process's exit code.
 */
#include "app/App.h"

int main(int argc, char** argv) { return tovrel::runApp(argc, argv); }
