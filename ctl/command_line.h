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

enum class EJsonForm
{
    None,
    Pretty,
    Short,
    Default, // --json alone: pretty on a terminal, one line otherwise
};

struct SCommandLine
{
    ECtlCommand Command = ECtlCommand::Show;
    EJsonForm Json = EJsonForm::None;
    bool All = false;
    bool AskPassword = true;
    std::vector<std::string> Links; // names or interface indexes
};

struct SParsed
{
    SCommandLine Line;
    std::string Error; // not empty: a usage error, said in one line
};

// arguments without the program's name.
SParsed ParseCommandLine(const std::vector<std::string>& arguments);

extern const char* const USAGE;
