// Code pages. Rules modelled, and where they come from:
// - MultiByteToWideChar fails for no text, a zero or negative length below -1, a negative capacity or a
//   missing buffer; -1 takes the terminating zero; a capacity of 0 asks the size; a buffer too small is
//   filled as far as it goes and the call fails (MultiByteToWideChar, Microsoft Learn).
// - CP_ACP is the system's code page for non-Unicode programs: 1252 on an English Windows (measured under
//   Wine with LC_ALL=C.UTF-8), which garbles the program's code page 936 texts.
// - An undecodable byte becomes '?'.
#include "tests/fake/internal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <mutex>

namespace fake {

namespace {

std::mutex convertersInUse;

// One converter per code page, kept for the whole run: opening one loads tables, which a fuzzer would take
// for a leak of the input that first needed it.
iconv_t converterFor(win::UINT codePage) {
    static struct Converters {
        std::map<win::UINT, iconv_t> byCodePage;
        ~Converters() {
            for (const auto& [page, converter] : byCodePage)
                if (converter != reinterpret_cast<iconv_t>(-1)) iconv_close(converter);
        }
    } converters;
    auto found = converters.byCodePage.find(codePage);
    if (found == converters.byCodePage.end()) {
        const std::string name = "CP" + std::to_string(codePage);
        found = converters.byCodePage.emplace(codePage, iconv_open("UTF-16LE", name.c_str())).first;
    }
    return found->second;
}

// The program's own code page is ready before anything runs.
const bool programCodePageReady = converterFor(936) != reinterpret_cast<iconv_t>(-1);

} // namespace

std::u16string textOf(const win::WCHAR* text) {
    return text != nullptr ? std::u16string(text) : std::u16string();
}

std::u16string decode(win::UINT codePage, std::string_view bytes) {
    const std::lock_guard<std::mutex> lock(convertersInUse);
    const iconv_t converter = converterFor(codePage);
    if (converter == reinterpret_cast<iconv_t>(-1)) return {};
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    std::u16string decoded;
    std::string input(bytes);
    char* in = input.data();
    size_t inLeft = input.size();
    while (inLeft > 0) {
        char16_t units[64];
        char* out = reinterpret_cast<char*>(units);
        size_t outLeft = sizeof units;
        const size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
        decoded.append(units, (sizeof units - outLeft) / sizeof(char16_t));
        if (result == static_cast<size_t>(-1) && errno != E2BIG) {
            // Not a character of the code page, or a lead byte at the end.
            decoded += u'?';
            ++in, --inLeft;
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return decoded;
}

std::string utf8(std::u16string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace fake

namespace win {

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int length, WCHAR* out, int capacity) {
    const fake::Held held = fake::record("MultiByteToWideChar", codePage, flags, text, length, capacity);
    // Like Windows: no text, no length or a negative capacity is an error; -1 takes the text with its
    // terminating zero; CP_ACP is the system's code page.
    if (text == nullptr || length == 0 || length < -1 || capacity < 0 || (capacity > 0 && out == nullptr))
        return 0;
    const size_t size = length == -1 ? std::strlen(text) + 1 : static_cast<size_t>(length);
    const std::u16string decoded =
        fake::decode(codePage == 0 ? os().ansiCodePage : codePage, std::string_view(text, size));
    if (decoded.empty()) return 0; // a code page Windows does not know
    if (capacity == 0) return static_cast<int>(decoded.size());
    // A buffer too small is filled as far as it goes, and the call fails.
    const size_t copied = std::min(decoded.size(), static_cast<size_t>(capacity));
    std::copy_n(decoded.begin(), copied, out);
    return copied == decoded.size() ? static_cast<int>(copied) : 0;
}

} // namespace win
