// Folders and files that root keeps for itself below the file root (the layer's state, a
// service's runtime drop-in): reached one step at a time without following links, and only
// through folders no one else may change, so that a user who made a folder or a link on the
// way decides nothing about where root writes.
#pragma once

#include "system/files/system_files.h"
#include "system/unique_fd.h"

#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Only what root or this process's own user owns, and only when no one else may write it.
bool IsOwnedAndClosed(const struct stat& st);

// The folder at absolute (below files' root), each step checked; with create, missing
// folders are made 0755 whatever the umask (every user's dialog reads what root keeps).
// Invalid when any step breaks a rule.
CUniqueFd OpenOwnedFolder(const CSystemFiles& files, std::string_view absolute, bool create);

// name in folder holds text (mode 0644), written under a temporary name and renamed over it,
// so that a reader sees the old file or the new one whole. False when it could not be.
bool ReplaceFileAt(int folder, const std::string& name, std::string_view text);

// name in folder read whole: only a regular file of at most limit bytes that is owned and
// closed (IsOwnedAndClosed), opened without following a link or blocking; nullopt for
// anything else.
std::optional<std::string> ReadAt(int folder, const std::string& name, std::size_t limit);
