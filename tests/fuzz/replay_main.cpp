// A harness outside the fuzzing tree: each file named, or found below a folder named, is
// given to it, so that its corpus and seeds run as an ordinary test in every build (and
// under the sanitizers of build-asan/). A fault aborts, as it would under libFuzzer. The
// inputs go round several times, the second time backwards: libFuzzer gives a harness
// millions of inputs in one process, and state a harness carries from one input to the next
// (a cache, a static left filled) shows up only when an input follows another.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace
{
// Forwards, backwards, forwards.
constexpr int ROUNDS = 3;

bool Replay(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    // libFuzzer never passes a null pointer, even for an empty input.
    static const std::uint8_t empty = 0;
    LLVMFuzzerTestOneInput(bytes.empty() ? &empty : bytes.data(), bytes.size());
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s FILE_OR_FOLDER...\n", argv[0]);
        return 2;
    }
    std::size_t replayed = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i)
    {
        std::vector<fs::path> files;
        if (fs::is_directory(argv[i]))
        {
            for (const auto& entry : fs::recursive_directory_iterator(argv[i]))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
        }
        else
            files.emplace_back(argv[i]);
        // A folder that holds nothing would pass without a run: its corpus went missing.
        if (files.empty())
        {
            std::fprintf(stderr, "no inputs in %s\n", argv[i]);
            ok = false;
        }
        std::sort(files.begin(), files.end());
        for (int round = 0; round < ROUNDS; ++round)
        {
            for (const auto& file : files)
            {
                if (Replay(file))
                    ++replayed;
                else
                    ok = false;
            }
            std::reverse(files.begin(), files.end());
        }
    }
    std::printf("%zu inputs replayed (%d rounds)\n", replayed, ROUNDS);
    return ok ? 0 : 1;
}
