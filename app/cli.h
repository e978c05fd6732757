#pragma once
// The command line beside the interactive program: vorlax hide, info, shape, pattern and map.
// Exit status 0 on success, 2 for a usage error, 1 for a failure with a file.
int RunCommandLine(int argc, char** argv);
