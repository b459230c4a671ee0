#pragma once

#include <iostream>

namespace ZEV {

// One line of diagnostic text on standard output: "[LEVEL] : " then whatever
// is streamed in, then a line end when the logger goes out of scope. Used as a
// temporary: ZEV::Logger(ZEV::Logger::Error) << "text";
class Logger {
public:
    enum LogType : int { None = 0, Info = 1, Warn = 2, Error = 3 };

    explicit Logger(LogType type);
    ~Logger();

    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    template <typename T>
    Logger& operator<<(const T& value)
    {
        if (type_ != None) {
            std::cout << value;
            written_ = true;
        }
        return *this;
    }

private:
    bool written_ = false;
    LogType type_;
};

} // namespace ZEV
