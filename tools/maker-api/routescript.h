#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// What a test scripted for the requests of one path: an answer delay, a forced status with its
// body, or an answer cut off after some bytes. Also counts the requests per path and keeps a
// record of each, so tests can check what the program sent. Thread-safe: the server answers on
// a pool of threads.
class RouteScript
{
  public:
    struct Rule
    {
        std::string path; // exact, or a prefix when it ends with "*"
        int delayMs = 0;
        std::optional<int> status;
        std::optional<std::string> body;
        std::string contentType = "text/plain";
        std::optional<std::size_t> cutAfter;
        // How the body travels (see bodyshapes.h): "gzip" or "deflate" compression, an answer
        // that never ends, or a Content-Length larger than what is sent.
        std::string encoding;
        bool endless = false;
        // The same without chunks and without a length: the body ends only with the connection.
        bool endlessUntilClose = false;
        std::optional<std::size_t> announceLength;
        // The first N bytes of the body, then nothing while the connection is held open.
        std::optional<std::size_t> stallAfter;
        // An answer that sends the client on to this address (the status 302 unless one is given).
        std::optional<std::string> redirect;
    };

    struct Record
    {
        std::string method;
        std::string path;
        std::string query;
        std::string body;
        std::string userAgent;
        std::string contentType;
        std::string accept;
        std::string acceptEncoding;
    };

    void setRule(const Rule& rule);
    // Forgets the rules and the record, and cuts short every delay under way.
    void reset();
    // Holds an answer back for a rule's delay, or until the next reset: a test can hold a
    // request for as long as it likes and still leave no answer pending behind it.
    void delay(int ms);
    // The rule for a path: an exact rule first, then the longest matching prefix rule.
    [[nodiscard]] std::optional<Rule> ruleFor(const std::string& path) const;

    void record(Record record);
    [[nodiscard]] int hits(const std::string& path) const;
    [[nodiscard]] std::vector<Record> records() const;

    void enter();
    void leave();
    [[nodiscard]] int maxConcurrent() const;

    // Bytes of endless bodies handed to the connections since the last reset: a client that
    // holds the server back keeps this small.
    void addEndlessBytes(std::size_t bytes);
    [[nodiscard]] unsigned long long endlessBytes() const;

  private:
    mutable std::mutex m_mutex;
    std::map<std::string, Rule> m_rules;
    std::vector<Record> m_records;
    int m_current = 0;
    int m_max = 0;
    unsigned long long m_endlessBytes = 0;
    unsigned m_resets = 0;
    std::condition_variable m_resetSeen;
};
