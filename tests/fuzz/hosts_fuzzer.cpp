// /etc/hosts, asked for the host's domain; the host name is the input's first word, so that
// names the file holds are found too.
#include "system/text.h"
#include "fuzz_input.h"
#include "host/host_record.h"
#include "system/files/system_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = FuzzText(data, size);
    const auto words = SplitWords(text.substr(0, text.find('\n')));
    DomainFromHosts(text, words.empty() ? "alpha" : words.back());
    DomainFromHosts(text, "localhost");
    return 0;
}
