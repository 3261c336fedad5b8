#pragma once
// Named renderer threads that have no work yet: each is running under its name when the
// constructor returns (so threads start in the order their owners are made) and waits only
// for the destructor, which stops and joins them.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Lumora {

class IdleThreads {
public:
    IdleThreads(const std::string& name, std::uint32_t count, std::uint32_t priorityCode);
    ~IdleThreads();
    IdleThreads(const IdleThreads&) = delete;
    IdleThreads& operator=(const IdleThreads&) = delete;

    std::uint32_t count() const { return static_cast<std::uint32_t>(threads_.size()); }

private:
    void run(const std::string& name, std::uint32_t priorityCode);

    std::mutex mutex_;
    std::condition_variable condition_;
    std::uint32_t started_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace Lumora
