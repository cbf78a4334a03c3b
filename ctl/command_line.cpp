#include "command_line.h"

#include <string_view>

const char* const USAGE =
    "Usage: quorvelctl [--json] [show] [LINK...]\n"
    "       quorvelctl [--json] release LINK...|--all\n"
    "       quorvelctl [--json] renew LINK...|--all\n"
    "\n"
    "Shows the host's IP configuration and that of its adapters, or releases or renews\n"
    "their DHCP leases through the client that manages each.\n"
    "\n"
    "  -j, --json     one JSON document instead of text\n"
    "      --all      every adapter with DHCP enabled (release and renew)\n"
    "  -h, --help     this text\n"
    "      --version  the version\n"
    "      --         what follows are links, even if they begin with '-'\n";

namespace
{

struct SCommandWord
{
    std::string_view Word;
    ECtlCommand Command;
};

const SCommandWord COMMANDS[] = {
    {"show", ECtlCommand::Show},
    {"release", ECtlCommand::Release},
    {"renew", ECtlCommand::Renew},
};

} // namespace

SParsed ParseCommandLine(const std::vector<std::string>& arguments)
{
    SParsed parsed;
    SCommandLine& line = parsed.Line;
    bool commandSeen = false, optionsEnded = false, help = false, version = false;
    for (const std::string& argument : arguments)
    {
        if (!optionsEnded && !argument.empty() && argument.front() == '-')
        {
            if (argument == "--")
                optionsEnded = true;
            else if (argument == "--json" || argument == "-j")
                line.Json = true;
            else if (argument == "--all")
                line.All = true;
            else if (argument == "--help" || argument == "-h")
                help = true;
            else if (argument == "--version")
                version = true;
            else
            {
                parsed.Error = "unknown option '" + argument +
                               "' (a link whose name begins with '-' follows '--')";
                return parsed;
            }
            continue;
        }
        // The first word names the command unless it follows "--": "quorvelctl -- show" shows
        // a link named "show".
        if (!commandSeen && !optionsEnded && line.Links.empty())
        {
            commandSeen = true;
            bool found = false;
            for (const SCommandWord& command : COMMANDS)
                if (argument == command.Word)
                {
                    line.Command = command.Command;
                    found = true;
                }
            if (found)
                continue;
        }
        if (argument.empty())
        {
            parsed.Error = "an empty link name";
            return parsed;
        }
        line.Links.push_back(argument);
    }
    if (help || version)
    {
        line.Command = help ? ECtlCommand::Help : ECtlCommand::Version;
        return parsed;
    }
    const bool changes = line.Command == ECtlCommand::Release || line.Command == ECtlCommand::Renew;
    if (line.All && !changes)
        parsed.Error = "--all goes with release or renew";
    else if (changes && line.All && !line.Links.empty())
        parsed.Error = "name links or give --all, not both";
    else if (changes && !line.All && line.Links.empty())
        parsed.Error = "name the links to change, or give --all";
    return parsed;
}
