// Decoding of the program's code page 936 texts for the wide functions.
#include "platform/wide_text.h"

#include <algorithm>

WideText::WideText(std::string_view text) {
    const int length = static_cast<int>(std::min<size_t>(text.size(), MAX_BYTES));
    int written = 0;
    if (length > 0)
        written = win::MultiByteToWideChar(PROGRAM_CODE_PAGE, 0, text.data(), length, units, MAX_BYTES);
    // An explicit length gives no terminating zero; a failure gives 0 units.
    units[std::clamp(written, 0, MAX_BYTES)] = u'\0';
}
