/*
 * Writes, or removes, a runtime drop-in that overrides a systemd service's ExecStart.
 * ServiceCommandDropIn quotes each word through QuotedWord and builds the file's text.
 * SetServiceCommand checks the service name, opens the drop-in folder below the runtime unit
 * folder, leaves an identical file as it is, replaces the file otherwise and then asks the manager
 * to reload.
 */
#include "system/service_command.h"
#include "system/files/owned_folders.h"
#include "system/service_manager.h"
#include "system/systemd_runs.h"
#include "system/text.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#ifndef IPHLP_HELPER_NAME
#error "IPHLP_HELPER_NAME: the helper's name, set by its build"
#endif

namespace
{

// A word systemd reads back as it is: quoted, with its escapes, and "%" and "$" doubled, since
// systemd would take either as the start of a specifier or a variable.
std::optional<std::string> QuotedWord(std::string_view word)
{
    const std::u16string wide = Utf16FromUtf8(word);
    // A replacement character the word did not already hold as its own UTF-8 bytes means the word
    // was not valid UTF-8.
    if (wide.find(u'\uFFFD') != std::u16string::npos && word.find("\xEF\xBF\xBD") == word.npos)
        return std::nullopt;
    std::string quoted = "\"";
    for (const char c : word)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            (quoted += '\\') += c;
        else if (c == '%' || c == '$')
            (quoted += c) += c;
        else if (byte < 0x20 || byte == 0x7F)
        {
            // Room for a backslash, "x", two hex digits and the NUL, so byte 0x1b is written as
            // \x1b.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            quoted += escaped;
        }
        else
            quoted += c;
    }
    return quoted += '"';
}

// A service systemd named (its Id): one file name, nothing that walks elsewhere.
bool IsServiceName(std::string_view service)
{
    // Longer than ".service" alone, so a bare ".service" is refused, as is a name that starts with
    // a dot.
    return service.size() > 8 && service.ends_with(".service") && service.front() != '.' &&
           service.find('/') == service.npos && service.find('\0') == service.npos;
}

} // namespace

std::string ServiceCommandDropInName()
{
    return std::string("zz-") + IPHLP_HELPER_NAME + ".conf";
}

std::optional<std::string> ServiceCommandDropIn(const std::vector<std::string>& command)
{
    if (command.empty())
        return std::nullopt;
    std::string line = "ExecStart=";
    for (const std::string& word : command)
    {
        const std::optional<std::string> quoted = QuotedWord(word);
        if (!quoted)
            return std::nullopt;
        // Compares addresses, not text, so a later word equal to the first still gets its
        // separating blank.
        if (&word != &command.front())
            line += ' ';
        line += *quoted;
    }
    // The empty ExecStart= clears the commands that the unit and earlier drop-ins set, leaving
    // only the line after it.
    return "# Written by " IPHLP_HELPER_NAME ": the links released through it stay released\n"
           "# when this service starts again. Removed once they are renewed; gone at boot.\n"
           "[Service]\n"
           "ExecStart=\n" +
           line + "\n";
}

DWORD SetServiceCommand(const CSystemAccess& access, const std::string& service,
                        const std::vector<std::string>& command)
{
    if (!IsServiceName(service))
        return ERROR_INVALID_PARAMETER;
    const std::string dropIns = std::string(SYSTEMD_RUNTIME_UNITS) + "/" + service + ".d";
    const std::string name = ServiceCommandDropInName();
    if (command.empty())
    {
        // Opened without creating it, so a removal never makes the folder.
        const CUniqueFd folder = OpenOwnedFolder(access.Files(), dropIns, false);
        // A missing folder or file leaves nothing to undo, so no reload is asked for.
        if (!folder.Valid() || ::unlinkat(folder.Get(), name.c_str(), 0) != 0)
            return NO_ERROR;
        return ReloadServiceManager(access);
    }
    const std::optional<std::string> text = ServiceCommandDropIn(command);
    if (!text)
        return ERROR_INVALID_NAME;
    const CUniqueFd folder = OpenOwnedFolder(access.Files(), dropIns, true);
    if (!folder.Valid())
        return ERROR_ACCESS_DENIED;
    // A longer file is not this text either.
    if (ReadAt(folder.Get(), name, text->size()) == text)
        return NO_ERROR;
    if (!ReplaceFileAt(folder.Get(), name, *text))
        return ERROR_GEN_FAILURE;
    return ReloadServiceManager(access);
}
