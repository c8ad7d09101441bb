// Inside the Linux side of dos: the names in a directory, for the two lookups a start makes
// (the descriptors open in /proc/self/fd, a file's name without regard to case). The entries
// are read into a buffer on the stack: opendir takes 32 KiB from the heap for its own, and a
// node would keep the heap pages its start touched there.
#pragma once

#include <string_view>

namespace dos {

using NameVisitor = bool (*)(void* context, std::string_view name);

// Calls visit(context, name) for every entry of dir ("." and ".." too) until it returns true,
// and returns whether one did; false too when dir cannot be read. ownFd, when not null, is set
// to the descriptor the directory is read through (an entry of /proc/self/fd while it is read).
bool FindInDirectory(const char* dir, NameVisitor visit, void* context, int* ownFd = nullptr);

// The same with a function object: each(name).
template <class Each>
bool FindInDirectory(const char* dir, Each&& each, int* ownFd = nullptr) {
    auto visit = [](void* c, std::string_view name) -> bool { return (*static_cast<decltype(&each)>(c))(name); };
    return FindInDirectory(dir, visit, static_cast<void*>(&each), ownFd);
}

}  // namespace dos
