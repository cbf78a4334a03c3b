// quorvelctl's command line: a command, its options and the links it names.
#pragma once

#include <string>
#include <vector>

enum class ECtlCommand
{
    Show,
    Release,
    Renew,
    Help,
    Version,
};

struct SCommandLine
{
    ECtlCommand Command = ECtlCommand::Show;
    bool Json = false;
    bool All = false;
    std::vector<std::string> Links;
};

struct SParsed
{
    SCommandLine Line;
    std::string Error; // not empty: a usage error, said in one line
};

// arguments without the program's name.
SParsed ParseCommandLine(const std::vector<std::string>& arguments);

extern const char* const USAGE;
