/*
 * Runs a small HTTP server as a child process for the life of an object, so tests can send real
 * requests and read back what arrived. The constructor forks, starts the script and waits on a
 * pipe for the line with its port; the destructor stops the child. Requests come back through the
 * record file, not the pipe.
 */
#pragma once
// Runs tests/support/http_sink.py with /usr/bin/python3: an HTTP server on
// 127.0.0.1 that answers every POST with a fixed status and records what it
// received, one JSON line per request.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace test_support {

class HttpSink {
public:
    HttpSink(int status, std::string recordFile) : record(std::move(recordFile))
    {
        // A file left by an earlier run would otherwise show up in requests().
        std::remove(record.c_str());
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            ::close(fds[1]);
            std::string const script = std::string(ZEV_SOURCE_DIR) + "/tests/support/http_sink.py";
            std::string const code = std::to_string(status);
            ::execl("/usr/bin/python3", "python3", script.c_str(), code.c_str(), record.c_str(), (char*)nullptr);
            ::_exit(127);
        }
        ::close(fds[1]);
        // The parent's write end is closed by now, so a child that exits without printing ends the
        // read and the port is 0.
        std::string line;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(fds[0]);
        port = line.empty() ? 0 : std::stoi(line);
    }
    ~HttpSink()
    {
        // A failed pipe or fork leaves pid at -1, and kill(-1) would signal every process it may
        // reach.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    HttpSink(const HttpSink&) = delete;
    HttpSink& operator=(const HttpSink&) = delete;

    int getPort() const { return port; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port); }
    // The recorded requests, one JSON text each.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> lines;
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                lines.push_back(line);
        return lines;
    }

private:
    std::string record;
    pid_t pid = -1;
    int port = 0;
};

} // namespace test_support
