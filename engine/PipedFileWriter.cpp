/*
 * Carries bytes from a producing thread to a writer thread. Write fills the gathering buffer,
 * HandOver queues each full buffer under the mutex, and Run writes queued buffers in order with
 * the lock released. Written buffers go to the spare list for HandOver to reuse, so steady writing
 * allocates nothing. Finish hands over the partial buffer, sets finishing_ and joins; Run returns
 * only once the queue is empty.
 */
#include "PipedFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace File {

namespace {

// Writes all of bytes, counting them into written; errno of the failure, or 0.
int WriteAll(int fd, const unsigned char* bytes, std::size_t count, std::size_t& written)
{
    while (count > 0) {
        // Retried on EINTR; after a short write the loop continues from where it stopped.
        const ssize_t wrote = ::write(fd, bytes, count);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes += wrote;
        count -= static_cast<std::size_t>(wrote);
        written += static_cast<std::size_t>(wrote);
    }
    return 0;
}

}  // namespace

CPipedFileWriter::CPipedFileWriter(int fd) : fd_(fd)
{
    gathering_.reserve(kBufferBytes);
    writer_ = std::thread([this] { Run(); });
}

CPipedFileWriter::~CPipedFileWriter()
{
    Finish();
}

bool CPipedFileWriter::Write(const unsigned char* bytes, std::size_t count)
{
    while (count > 0) {
        // Copies in chunks that fill the buffer exactly, so 2.5 MiB into an empty buffer hands
        // over two full MiB and keeps half a MiB gathered.
        const std::size_t taken = std::min(count, kBufferBytes - gathering_.size());
        gathering_.insert(gathering_.end(), bytes, bytes + taken);
        bytes += taken;
        count -= taken;
        if (gathering_.size() == kBufferBytes)
            HandOver();
    }
    std::lock_guard lock(mutex_);
    return error_ == 0;
}

void CPipedFileWriter::HandOver()
{
    std::unique_lock lock(mutex_);
    // Blocks while four buffers wait, which bounds memory; an error also ends the wait, so the
    // producer never waits on a writer that is only dropping buffers.
    changed_.wait(lock, [&] { return full_.size() < kBuffersInFlight || error_ != 0; });
    full_.push_back(std::move(gathering_));
    if (spare_.empty()) {
        gathering_ = {};
        gathering_.reserve(kBufferBytes);
    } else {
        gathering_ = std::move(spare_.back());
        spare_.pop_back();
    }
    changed_.notify_all();
}

int CPipedFileWriter::Finish()
{
    // After the thread has been joined, a second call (or the destructor after Finish) only
    // reports the kept error.
    if (!writer_.joinable())
        return error_;
    if (!gathering_.empty())
        HandOver();
    {
        std::lock_guard lock(mutex_);
        finishing_ = true;
        changed_.notify_all();
    }
    writer_.join();
    return error_;
}

void CPipedFileWriter::Run()
{
    ::pthread_setname_np(::pthread_self(), "CopyWriter");
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return !full_.empty() || finishing_; });
        if (full_.empty())
            return;
        std::vector<unsigned char> buffer = std::move(full_.front());
        full_.pop_front();
        const bool failed = error_ != 0;
        lock.unlock();
        // After a failure the rest is dropped: the file is cut there, and Write says so.
        std::size_t written = 0;
        const int error = failed ? 0 : WriteAll(fd_, buffer.data(), buffer.size(), written);
        buffer.clear();
        lock.lock();
        written_ += written;
        if (error != 0 && error_ == 0)
            error_ = error;
        spare_.push_back(std::move(buffer));
        changed_.notify_all();
    }
}

}  // namespace File
