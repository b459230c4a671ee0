/*
 * The constructor prints the level and sets written_; the destructor ends and flushes the line if
 * it is set, so a Logger of type None prints nothing.
 */
#include "staple_tracker/Logger.h"

namespace ZEV {

namespace {
const char* levelText(Logger::LogType type)
{
    switch (type) {
    case Logger::Info: return "INFO ";
    case Logger::Warn: return "WARN ";
    case Logger::Error: return "ERROR";
    default: return "";
    }
}
} // namespace

Logger::Logger(LogType type) : type_(type)
{
    if (type_ != None) {
        std::cout << "[" << levelText(type_) << "] : ";
        written_ = true;
    }
}

Logger::~Logger()
{
    if (written_) {
        std::cout << std::endl;
        written_ = false;
    }
}

} // namespace ZEV
