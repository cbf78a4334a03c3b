#include "platform/afx/qt/profile_text.h"

#include <vector>

namespace
{
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t\r\n\v\f";

std::string_view Trim(std::string_view s)
{
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// A line's bytes in the text: from begin to end, where its "\n" (if any) stands.
struct CLine
{
    std::size_t begin;
    std::size_t end;
};

std::vector<CLine> Lines(std::string_view text)
{
    std::vector<CLine> lines;
    std::size_t begin = 0;
    while (begin < text.size())
    {
        const std::size_t nl = text.find('\n', begin);
        const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        lines.push_back({begin, end});
        begin = end + 1;
    }
    return lines;
}

// What a line says: without the blanks around it, and without the byte-order mark that may
// open the file.
std::string_view Said(std::string_view text, const CLine& line)
{
    std::string_view s = text.substr(line.begin, line.end - line.begin);
    if (line.begin == 0 && s.starts_with(kByteOrderMark))
        s.remove_prefix(kByteOrderMark.size());
    return Trim(s);
}

std::optional<std::string_view> SectionName(std::string_view said)
{
    if (said.size() < 2 || said.front() != '[' || said.back() != ']')
        return std::nullopt;
    return Trim(said.substr(1, said.size() - 2));
}

// Where entry and its section are: line numbers, -1 for none. sectionEnd is the line after
// the section's last non-empty line, -1 when it has none.
struct CPlace
{
    std::ptrdiff_t entry = -1;
    std::ptrdiff_t header = -1;
    std::ptrdiff_t sectionEnd = -1;
};

CPlace Find(std::string_view text, const std::vector<CLine>& lines, std::string_view section,
            std::string_view entry)
{
    CPlace place;
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        const std::string_view said = Said(text, lines[i]);
        if (const auto name = SectionName(said))
        {
            inSection = *name == section;
            if (inSection && place.header < 0)
                place.header = static_cast<std::ptrdiff_t>(i);
            continue;
        }
        if (!inSection || said.empty())
            continue;
        place.sectionEnd = static_cast<std::ptrdiff_t>(i + 1);
        const auto eq = said.find('=');
        if (eq != std::string_view::npos && eq > 0 && Trim(said.substr(0, eq)) == entry)
        {
            place.entry = static_cast<std::ptrdiff_t>(i);
            return place;
        }
    }
    return place;
}

bool ReadsBackAsGiven(std::string_view s)
{
    return Trim(s) == s && s.find_first_of("\r\n") == std::string_view::npos;
}

// New lines end as the file's first line does: CR LF in a file written on the old platform.
std::string_view LineEnd(std::string_view text)
{
    const auto nl = text.find('\n');
    return nl != std::string_view::npos && nl > 0 && text[nl - 1] == '\r' ? "\r\n" : "\n";
}

// The text with line inserted before line number at (lines.size(): after the last line).
std::string InsertLine(std::string_view text, const std::vector<CLine>& lines, std::size_t at,
                       std::string_view line)
{
    const std::string_view eol = LineEnd(text);
    if (at < lines.size())
    {
        const std::size_t pos = lines[at].begin;
        return std::string(text.substr(0, pos)) + std::string(line) + std::string(eol) +
               std::string(text.substr(pos));
    }
    // A file that ended without a line end still does.
    if (!text.empty() && text.back() != '\n')
        return std::string(text) + std::string(eol) + std::string(line);
    return std::string(text) + std::string(line) + std::string(eol);
}
} // namespace

std::optional<std::string> AfxProfileTextValue(std::string_view text, std::string_view section,
                                               std::string_view entry)
{
    const std::vector<CLine> lines = Lines(text);
    const CPlace place = Find(text, lines, section, entry);
    if (place.entry < 0)
        return std::nullopt;
    const std::string_view said = Said(text, lines[static_cast<std::size_t>(place.entry)]);
    return std::string(Trim(said.substr(said.find('=') + 1)));
}

std::optional<std::string> AfxProfileTextWithValue(std::string_view text, std::string_view section,
                                                   std::string_view entry, std::string_view value)
{
    if (!ReadsBackAsGiven(section) || !ReadsBackAsGiven(entry) || !ReadsBackAsGiven(value) ||
        entry.empty() || entry.find('=') != std::string_view::npos || entry.front() == '[')
        return std::nullopt;
    const std::string line = std::string(entry) + '=' + std::string(value);
    const std::vector<CLine> lines = Lines(text);
    const CPlace place = Find(text, lines, section, entry);
    if (place.entry >= 0)
    {
        // The line's own CR stays: only what it says changes.
        const CLine& old = lines[static_cast<std::size_t>(place.entry)];
        std::size_t end = old.end;
        while (end > old.begin && text[end - 1] == '\r')
            --end;
        return std::string(text.substr(0, old.begin)) + line + std::string(text.substr(end));
    }
    if (place.header >= 0)
    {
        const std::ptrdiff_t at = place.sectionEnd >= 0 ? place.sectionEnd : place.header + 1;
        return InsertLine(text, lines, static_cast<std::size_t>(at), line);
    }
    const std::string_view eol = LineEnd(text);
    std::string out(text);
    if (!text.empty())
        out += std::string(text.back() == '\n' ? "" : eol) + std::string(eol);
    out += '[' + std::string(section) + ']' + std::string(eol) + line;
    if (text.empty() || text.back() == '\n')
        out += eol;
    return out;
}
