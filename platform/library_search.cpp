// Where each library bound by name comes from.
#include "platform/library_search.h"

#include <algorithm>

namespace {

// The manifest's side-by-side dependency: Common Controls 6 lives in the side-by-side store, not in the
// system folder, and the activation context finds it by its bare name only. A full path to the system
// folder's copy would bypass the manifest and give version 5.
bool isSideBySide(std::string_view library) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; };
    return std::ranges::equal(library, std::string_view("comctl32.dll"), {}, lower);
}

} // namespace

LibraryLoad systemLibraryLoad(std::string_view library, bool searchFlagsSupported,
                              std::u16string_view systemFolder) {
    const std::u16string name(library.begin(), library.end());
    // The flag keeps the side-by-side redirection, which Windows applies before any folder; the library's
    // own dependencies are then looked for in the system folder too.
    if (searchFlagsSupported) return {name, win::LOAD_LIBRARY_SEARCH_SYSTEM32};
    // Without the flag the manifest's activation context alone decides a side-by-side library: the loader
    // consults it before the program's folder, and Windows always has Common Controls 6 in its store.
    if (isSideBySide(library)) return {name, 0};
    if (systemFolder.empty()) return {};
    std::u16string path(systemFolder);
    if (path.back() != u'\\') path += u'\\';
    path += name;
    // A full path; the altered search looks for its dependencies beside it, in the system folder, rather
    // than beside the program.
    return {path, win::LOAD_WITH_ALTERED_SEARCH_PATH};
}
