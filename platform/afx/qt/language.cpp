/*
 * Finds, reads and installs a translation module for the program and answers text lookups through
 * it. AfxLoadUserLanguage tries the candidate names in order and installs the first file that
 * reads and parses. AfxUseLanguageModule points the layer's resources at the module and keeps it
 * in a single process-wide slot. AfxMessageText and AfxMenuText consult that module and fall back
 * to the caller's text.
 */
#include "platform/afx/qt/language.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/afx/qt/language_choice.h"

namespace
{
std::unique_ptr<CLanguageModule>& Module()
{
    static std::unique_ptr<CLanguageModule> module;
    return module;
}
} // namespace

std::optional<std::string> AfxReadLanguageFile(const std::string& path, std::string& error)
{
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a FIFO from blocking the open
    // before fstat rejects it.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        error = std::strerror(errno);
        return std::nullopt;
    }
    struct stat st{};
    std::string bytes;
    // The error text decides failure, so error must be empty on entry.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        error = "not a regular file";
    }
    else
    {
        // One byte past the limit tells a file that is too large from one that is not.
        bytes.resize(AFX_LANGUAGE_FILE_LIMIT + 1);
        size_t got = 0;
        for (ssize_t n = 1; n > 0 && got < bytes.size(); got += static_cast<size_t>(n))
        {
            n = read(fd, bytes.data() + got, bytes.size() - got);
            // An interrupted read is retried; the loop adds zero to got.
            if (n < 0 && errno == EINTR)
                n = 0;
            else if (n < 0)
            {
                error = std::strerror(errno);
                close(fd);
                return std::nullopt;
            }
            else if (n == 0)
                break;
        }
        bytes.resize(got);
        if (got > AFX_LANGUAGE_FILE_LIMIT)
            error = "larger than a language module may be";
    }
    close(fd);
    if (!error.empty())
        return std::nullopt;
    return bytes;
}

std::unique_ptr<CLanguageModule> AfxLoadLanguageFile(const std::string& path,
                                                     std::string_view program, std::string& error)
{
    // Parsing needs the program's own resources to check the module against.
    const AFX_MODULE_RESOURCES* own = AfxGetModuleResources();
    if (own == nullptr)
    {
        error = "the program has no resources";
        return nullptr;
    }
    const std::optional<std::string> bytes = AfxReadLanguageFile(path, error);
    if (!bytes)
        return nullptr;
    return CLanguageModule::Parse(*bytes, program, *own, error);
}

void AfxLoadUserLanguage(const char* folder, const char* program)
{
    for (const std::string& name : AfxUserLanguageCandidates())
    {
        const std::string path = std::string(folder) + "/" + name + ".json";
        // A language without a module is the common case; one that is there but cannot be
        // used is worth a line.
        struct stat st{};
        // Only a missing file is skipped silently; a symbolic link passes lstat, then fails to
        // open and is reported.
        if (lstat(path.c_str(), &st) != 0 && errno == ENOENT)
            continue;
        std::string error;
        std::unique_ptr<CLanguageModule> module = AfxLoadLanguageFile(path, program, error);
        if (module)
        {
            AfxUseLanguageModule(std::move(module));
            return;
        }
        std::fprintf(stderr, "%s: language module %s not used: %s\n", program, path.c_str(),
                     error.c_str());
    }
}

void AfxUseLanguageModule(std::unique_ptr<CLanguageModule> module)
{
    // The resources switch to the new module before the old one is destroyed, and the module's
    // heap object does not move with the pointer; null clears both.
    AfxSetLanguageResources(module ? &module->Resources() : nullptr);
    Module() = std::move(module);
}

const CLanguageModule* AfxLanguageModule()
{
    return Module().get();
}

std::string AfxMessageText(std::string_view text)
{
    // Without a module or a translation, the text is returned unchanged.
    if (Module())
        if (std::optional<std::string> translated = Module()->FindMessage(text))
            return *translated;
    return std::string(text);
}

LPCSTR AfxMenuText(UINT nID, LPCSTR lpszDefault)
{
    LPCSTR text = Module() ? Module()->FindMenuText(nID) : nullptr;
    return text ? text : lpszDefault;
}
