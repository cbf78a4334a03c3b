// Where the layer reads the system's files: below a root that tests point at a fixture tree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CSystemFiles
{
public:
    explicit CSystemFiles(std::string root = {}) : m_strRoot(std::move(root)) {}

    // The path of an absolute path below the root.
    std::string Path(std::string_view absolute) const;

    std::optional<std::string> Read(std::string_view absolute) const;
    // Names in a folder, without "." and ".."; empty when it cannot be listed.
    std::vector<std::string> List(std::string_view absolute) const;
    std::optional<std::int64_t> ModifiedAt(std::string_view absolute) const;
    std::optional<std::string> LinkTarget(std::string_view absolute) const;

private:
    std::string m_strRoot; // empty or "/": the system's own files
};
