/*
 * Both paths grow from one maker and product pair, so the two keys remain siblings under SOFTWARE.
 */
#include "engine/config/ProductKey.h"

namespace {

constexpr const wchar_t* kMakerName = L"Brakmoorwell LLC";
constexpr const wchar_t* kProductName = L"Tarnwick";

}  // namespace

std::wstring ProductKeyPath() { return std::wstring(L"SOFTWARE\\") + kMakerName + L"\\" + kProductName; }

std::wstring DriverCopiesKeyPath() { return ProductKeyPath() + L" Driver Copies"; }
