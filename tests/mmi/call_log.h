/* A log of callback calls for the order tests: each recording callback appends its name,
 * and a test compares the log with the sequence the behaviour calls for. Safe from any
 * thread. */
#ifndef MMI_TEST_CALL_LOG_H
#define MMI_TEST_CALL_LOG_H

#include <mutex>
#include <string>
#include <vector>

class CallLog
{
public:
    void add(std::string entry)
    {
        std::lock_guard guard(m_mutex);
        m_entries.push_back(std::move(entry));
    }
    std::vector<std::string> take()
    {
        std::lock_guard guard(m_mutex);
        std::vector<std::string> out;
        out.swap(m_entries);
        return out;
    }
    void clear() { take(); }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

inline CallLog& callLog()
{
    static CallLog log;
    return log;
}

#endif /* MMI_TEST_CALL_LOG_H */
