/*
 * Sorts outside text into valid UTF-8 sequences and stray bytes, and rewrites it for a terminal or
 * a JSON document. Walk drives every public function: it hands each valid sequence to one callback
 * and each byte that starts none to another, then moves past what it handled. TerminalSafe,
 * Utf8Safe and IsValidUtf8 differ only in the callbacks they pass. Escaped controls use lowercase
 * hex and stray bytes uppercase, so "\x9b" (the control U+009B) and "\x9B" (a lone byte 0x9B) can
 * be told apart.
 */
#include "outside_text.h"

#include <cstdio>

namespace
{

// The length of the valid UTF-8 sequence at the start of text, 0 when there is none
// (overlong forms, surrogates and values beyond U+10FFFF are not valid).
std::size_t SequenceLength(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Reads the first byte unchecked, so text must not be empty; Walk only calls this while text
    // has bytes left.
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    char32_t value = 0, least = 0;
    // Leads 0xC0 and 0xC1 fall to the final else: any two-byte form they start would be overlong.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, value = lead & 0x1F, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, value = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, value = lead & 0x07, least = 0x10000;
    else
        return 0;
    // A lead that promises more bytes than remain is a stray, e.g. a lone 0xE2 at the end of the
    // text.
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i)
    {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        value = value << 6 | (byte(i) & 0x3F);
    }
    // Rejects what the lead ranges let through, e.g. E0 80 80 decodes to 0, below the three-byte
    // least of 0x800, and ED A0 80 decodes to the surrogate 0xD800.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

char32_t CodePoint(std::string_view sequence)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(sequence[i]); };
    if (sequence.size() == 1)
        return byte(0);
    // Expects a sequence SequenceLength accepted; the mask follows its length: 0x7F >> 2 is 0x1F,
    // >> 3 is 0x0F and >> 4 is 0x07, the same bits the lead masks keep.
    char32_t value = byte(0) & (0x7F >> sequence.size());
    for (std::size_t i = 1; i < sequence.size(); ++i)
        value = value << 6 | (byte(i) & 0x3F);
    return value;
}

std::string Escaped(unsigned value, const char* format)
{
    // Eight bytes hold "\x", two hex digits and the terminator; every caller passes a value of at
    // most 0xFF, so two digits always suffice.
    char text[8];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

template <class OnSequence, class OnStray>
void Walk(std::string_view text, OnSequence onSequence, OnStray onStray)
{
    while (!text.empty())
    {
        const std::size_t length = SequenceLength(text);
        if (length == 0)
        {
            // Only one byte is consumed, so a valid sequence right after a stray is still found:
            // E2 28 gives a stray 0xE2, then "(".
            onStray(static_cast<unsigned char>(text.front()));
            text.remove_prefix(1);
            continue;
        }
        onSequence(text.substr(0, length));
        text.remove_prefix(length);
    }
}

} // namespace

std::string TerminalSafe(std::string_view text)
{
    std::string safe;
    safe.reserve(text.size());
    Walk(
        text,
        [&](std::string_view sequence)
        {
            const char32_t c = CodePoint(sequence);
            // C0 controls, DEL and C1 controls are escaped by code point, e.g. ESC becomes "\x1b",
            // and the two bytes C2 9B become "\x9b".
            if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
                safe += Escaped(c, "\\x%02x");
            else
                safe += sequence;
        },
        [&](unsigned char stray) { safe += Escaped(stray, "\\x%02X"); });
    return safe;
}

std::string Utf8Safe(std::string_view text)
{
    std::string safe;
    safe.reserve(text.size());
    Walk(
        text, [&](std::string_view sequence) { safe += sequence; },
        [&](unsigned char stray) { safe += Escaped(stray, "\\x%02X"); });
    return safe;
}

bool IsValidUtf8(std::string_view text)
{
    bool valid = true;
    // A valid sequence changes nothing; the first stray clears the flag, and later ones leave it
    // cleared.
    Walk(text, [](std::string_view) {}, [&](unsigned char) { valid = false; });
    return valid;
}

std::vector<std::uint8_t> Bytes(std::string_view text)
{
    // Copies every byte, including those no UTF-8 sequence accepts.
    return {text.begin(), text.end()};
}
