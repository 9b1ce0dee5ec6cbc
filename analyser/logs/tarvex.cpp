#include "analyser/logs/tarvex.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "analyser/common/reg_util.h"
#include "analyser/common/text_codec.h"

namespace Tarvex {

bool IsClientInstalled() {
    const std::string path(TextCodec::TrimBlanks(
        RegUtil::GetString(RegUtil::HKEY_LOCAL_MACHINE, kInitKey, kMainExeValue)));
    if (path.empty()) return false;
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace Tarvex
