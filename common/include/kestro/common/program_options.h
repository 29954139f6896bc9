#pragma once
// The first look at a program's arguments, before its window system starts: "--help" (or "-h", as
// kestro-settings and kestro-simremote take it too) prints the program's one-line usage to standard output and ends with status 0; any other argument that
// begins with "-" and that the program does not define prints the usage to standard error and ends
// with status 2, so that an unknown option is never taken for a file name.

#include <string>

namespace kestro {

// `usage` follows "usage: <program name> " (the name is the last part of argv[0]); `defined` says
// whether the program takes an argument that begins with "-" (null: none does). Returns the exit
// status the program ends with, or -1 when it goes on.
int CheckProgramOptions(int argc, char** argv, const char* usage, bool (*defined)(const std::string& arg));

// Prints the usage line to standard error, as an undefined option does, for arguments a program
// finds wrong on a closer look; returns 2, the status the program ends with.
int ProgramUsageError(int argc, char** argv, const char* usage);

}  // namespace kestro
