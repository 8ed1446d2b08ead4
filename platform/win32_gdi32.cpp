// gdi32: the stock font given to the controls.
#include "platform/windows_api.h"

#include <windows.h>

#include "platform/bind_by_name.h"

namespace win {

HGDIOBJ GetStockObject(int object) {
    static const auto bound = BIND_BY_NAME("gdi32.dll", GetStockObject);
    return bound(object);
}

} // namespace win
