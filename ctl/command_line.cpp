/*
 * Turns quorvelctl's arguments into an SCommandLine or an error message. ParseOptions cuts the
 * arguments at the first "--", runs getopt_long over the part before it with getopt's own messages
 * silenced, and returns the remaining words, then a "--" marker and the words after the cut.
 * ParseCommandLine walks those words: only the first word, if no link or marker precedes it, may
 * be a command word, and every other word becomes a link. Help and version override the command;
 * otherwise --all and the link list are checked against it.
 */
#include "command_line.h"

#include <getopt.h>

#include <algorithm>
#include <string_view>

const char* const USAGE =
    "Usage: quorvelctl [OPTIONS] [show] [LINK...]\n"
    "       quorvelctl [OPTIONS] release LINK...|--all\n"
    "       quorvelctl [OPTIONS] renew LINK...|--all\n"
    "\n"
    "Shows the host's IP configuration and that of its adapters, or releases or renews\n"
    "their DHCP leases through the client that manages each. A LINK is a link's name or\n"
    "its interface index.\n"
    "\n"
    "  -j, --json[=pretty|short]  a JSON document instead of text (pretty on a\n"
    "                             terminal, one line otherwise)\n"
    "      --all                  every adapter with DHCP enabled (release and renew)\n"
    "      --no-ask-password      never ask for a password; fail where one is needed\n"
    "  -h, --help                 this text\n"
    "      --version              the version\n"
    "      --                     what follows are links, even if they begin with '-'\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 usage or unknown link, 3 the link's client cannot\n"
    "do this, 4 not authorised.\n";

namespace
{

// Values from 0x100 up cannot collide with any single-byte short option that getopt_long returns.
enum : int
{
    OPTION_ALL = 0x100,
    OPTION_NO_ASK_PASSWORD,
    OPTION_VERSION,
};

// The all-zero entry ends the table, as getopt_long requires.
const option OPTIONS[] = {
    {"json", optional_argument, nullptr, 'j'},
    {"all", no_argument, nullptr, OPTION_ALL},
    {"no-ask-password", no_argument, nullptr, OPTION_NO_ASK_PASSWORD},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, OPTION_VERSION},
    {nullptr, 0, nullptr, 0},
};

struct SCommandWord
{
    std::string_view Word;
    ECtlCommand Command;
};

// Matched exactly and case-sensitively against the first word.
const SCommandWord COMMANDS[] = {
    {"show", ECtlCommand::Show},
    {"release", ECtlCommand::Release},
    {"renew", ECtlCommand::Renew},
};

// Finds a long option's name by its return value, for example OPTION_ALL gives "all"; an unknown
// value gives an empty name.
const char* LongName(int value)
{
    for (const option& entry : OPTIONS)
        if (entry.name && entry.val == value)
            return entry.name;
    return "";
}

// getopt's own words, said through our error line rather than printed by getopt.
std::string OptionError(int code, int optionCode, const std::string& argument)
{
    // argument is the word getopt_long was reading when it failed.
    const bool isLong = argument.rfind("--", 0) == 0;
    // The leading ':' in the optstring makes getopt_long return ':' rather than '?' for a missing
    // argument.
    if (code == ':')
        return "option '" + argument + "' requires an argument";
    // glibc sets optopt to a long option's value when it is given "=value" but takes none, so
    // "--all=x" reports "--all".
    if (optionCode != 0 && isLong)
        return "option '--" + std::string(LongName(optionCode)) + "' doesn't allow an argument";
    if (isLong)
        return "unrecognized option '" + argument.substr(0, argument.find('=')) + "'";
    // A short option: "-x" gives "invalid option -- 'x'".
    return std::string("invalid option -- '") + static_cast<char>(optionCode) + "'";
}

// Option processing stops at the first "--": what follows are links, taken as they are.
std::vector<std::string> ParseOptions(const std::vector<std::string>& arguments, SCommandLine& line,
                                      bool& help, bool& version, std::string& error)
{
    const auto end = std::find(arguments.begin(), arguments.end(), "--");
    std::vector<std::string> words(arguments.begin(), end);
    // getopt_long needs a program name first; the pointers point into words, which must outlive
    // the parse.
    std::vector<char*> argv{const_cast<char*>("quorvelctl")};
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // argc leaves out the terminating null pointer.
    const int argc = static_cast<int>(argv.size()) - 1;

    opterr = 0;
    // optind 0 also resets glibc's permutation state, so repeated parses in one process start
    // clean.
    optind = 0; // glibc: start afresh, whatever a previous parse left
    int code;
    int longIndex = -1;
    // GNU getopt_long moves non-options behind the options: "show -j eth0" becomes "-j show eth0"
    // with optind 2, so every word from optind on is a non-option.
    while ((code = getopt_long(argc, argv.data(), ":jh", OPTIONS, &longIndex)) != -1)
    {
        switch (code)
        {
        case 'j':
            // The short -j takes no argument in the optstring, so it always gives Default; only
            // "--json=pretty" or "--json=short" choose a form.
            if (!optarg)
                line.Json = EJsonForm::Default;
            else if (std::string_view(optarg) == "pretty")
                line.Json = EJsonForm::Pretty;
            else if (std::string_view(optarg) == "short")
                line.Json = EJsonForm::Short;
            else
            {
                error = std::string("invalid argument '") + optarg +
                        "' for '--json' (valid: pretty, short)";
                return {};
            }
            break;
        case OPTION_ALL:
            line.All = true;
            break;
        case OPTION_NO_ASK_PASSWORD:
            line.AskPassword = false;
            break;
        case 'h':
            help = true;
            break;
        case OPTION_VERSION:
            version = true;
            break;
        default:
            // The word before optind is the one that failed; the hint covers links whose names
            // look like options.
            error = OptionError(code, optopt, argv[optind - 1]) +
                    " (a link whose name begins with '-' follows '--')";
            return {};
        }
        longIndex = -1;
    }
    // Everything from optind up to, but not including, the terminating null pointer.
    std::vector<std::string> rest(argv.begin() + optind, argv.end() - 1);
    if (end != arguments.end())
    {
        // "--" ends the command word too: "quorvelctl -- show" shows a link named "show".
        rest.push_back("--");
        // Words after the first "--" pass unchanged, including any further "--".
        rest.insert(rest.end(), end + 1, arguments.end());
    }
    return rest;
}

} // namespace

SParsed ParseCommandLine(const std::vector<std::string>& arguments)
{
    SParsed parsed;
    SCommandLine& line = parsed.Line;
    bool help = false, version = false;
    const std::vector<std::string> words =
        ParseOptions(arguments, line, help, version, parsed.Error);
    if (!parsed.Error.empty())
        return parsed;
    bool commandSeen = false, optionsEnded = false;
    for (const std::string& word : words)
    {
        // Only the first marker ends options; a later "--" falls through and becomes a link named
        // "--".
        if (!optionsEnded && word == "--")
        {
            optionsEnded = true;
            continue;
        }
        // Only the first word can be a command: in "eth0 show" the first word is not a command and
        // becomes a link, so "show" becomes a link too.
        if (!commandSeen && !optionsEnded && line.Links.empty())
        {
            commandSeen = true;
            const auto command =
                std::find_if(std::begin(COMMANDS), std::end(COMMANDS),
                             [&](const SCommandWord& c) { return c.Word == word; });
            if (command != std::end(COMMANDS))
            {
                line.Command = command->Command;
                continue;
            }
        }
        // An empty argument such as "" is rejected before help or version are looked at.
        if (word.empty())
        {
            parsed.Error = "an empty link name";
            return parsed;
        }
        line.Links.push_back(word);
    }
    // Option and empty-link errors have already returned, so help or version only override the
    // command and the checks below.
    if (help || version)
    {
        line.Command = help ? ECtlCommand::Help : ECtlCommand::Version;
        return parsed;
    }
    const bool changes = line.Command == ECtlCommand::Release || line.Command == ECtlCommand::Renew;
    // "show --all" fails on the first branch, "release --all eth0" on the second, and "renew" with
    // nothing else on the third.
    if (line.All && !changes)
        parsed.Error = "--all goes with release or renew";
    else if (changes && line.All && !line.Links.empty())
        parsed.Error = "name links or give --all, not both";
    else if (changes && !line.All && line.Links.empty())
        parsed.Error = "name the links to change, or give --all";
    return parsed;
}
