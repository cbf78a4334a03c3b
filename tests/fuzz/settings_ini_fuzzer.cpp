// The window layer's settings file, which the user and other programs may have edited: an
// entry is set and read back, and every other line stays as it was, byte for byte.
// The input's first line is "section<TAB>entry<TAB>value"; the rest is the file.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "platform/afx/qt/profile_text.h"

namespace
{
std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty())
    {
        const std::size_t nl = text.find('\n');
        lines.push_back(text.substr(0, nl));
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    }
    return lines;
}

std::string_view Field(std::string_view& rest)
{
    const std::size_t tab = rest.find('\t');
    const std::string_view field = rest.substr(0, tab);
    rest.remove_prefix(tab == std::string_view::npos ? rest.size() : tab + 1);
    return field;
}

bool EndsLine(std::string_view text)
{
    return text.empty() || text.back() == '\n';
}

void Check(bool holds)
{
    if (!holds)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input = FuzzText(data, size);
    const std::size_t nl = input.find('\n');
    std::string_view names = input.substr(0, nl);
    const std::string_view text =
        nl == std::string_view::npos ? std::string_view() : input.substr(nl + 1);
    const std::string_view section = Field(names), entry = Field(names), value = Field(names);

    AfxProfileTextValue(text, section, entry);
    const auto written = AfxProfileTextWithValue(text, section, entry, value);
    if (!written)
        return 0;
    Check(AfxProfileTextValue(*written, section, entry) == std::string(value));
    Check(EndsLine(*written) == EndsLine(text) || text.empty());

    // Apart from one stretch, the lines are the same: there, at most the entry's old line
    // went, and only the entry's line, the section's header and an empty line came.
    // A line end added after a last line that had none may be CR LF: its CR then joins that
    // line, which is no change of it.
    std::string_view old = text;
    std::string ended;
    if (!EndsLine(text) && written->starts_with(text) && written->size() > text.size() &&
        (*written)[text.size()] == '\r')
    {
        ended = std::string(text) + '\r';
        old = ended;
    }
    const auto before = Lines(old), after = Lines(*written);
    std::size_t head = 0, tail = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head])
        ++head;
    while (tail + head < before.size() && tail + head < after.size() &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const std::size_t gone = before.size() - head - tail, came = after.size() - head - tail;
    Check(gone <= 1 && came <= 3 && (gone == 0 || came == 1) && (came >= 1 || *written == text));
    const std::string line = std::string(entry) + '=' + std::string(value);
    const std::string header = '[' + std::string(section) + ']';
    for (std::size_t i = head; i < head + came; ++i)
    {
        std::string_view l = after[i];
        while (l.ends_with('\r')) // a replaced line keeps its own CRs
            l.remove_suffix(1);
        Check(l == line || l == header || l.empty());
    }
    if (gone == 1)
        Check(before[head].find('=') != std::string_view::npos);
    return 0;
}
