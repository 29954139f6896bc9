#pragma once
// The file names a window-system program was started with. The programs read them from the argument
// vector the system handed over, never from the toolkit's copy: the toolkit turns each argument into
// text by the locale and drops one it cannot (a name in Latin-1 bytes under a UTF-8 locale), while a
// file name is any bytes.

#include <string>
#include <vector>

namespace kestro {

// The arguments after the program's name (`argv[0]`), each as the bytes it was given, without the
// options the toolkit takes for itself before the program sees its command line (GTK's "--display",
// "--class", "--name", "--gtk-module", "--gdk-debug" and the like, in their "--option=value" and
// "--option value" forms). Everything else, whatever its bytes, stays in its place.
std::vector<std::string> ProgramFileArguments(const std::vector<std::string>& argv);
std::vector<std::string> ProgramFileArguments(int argc, char** argv);

}  // namespace kestro
