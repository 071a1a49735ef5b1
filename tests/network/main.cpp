// The network tests run the TCP layer's workers on the platform pool, and write to sockets whose
// peer may be gone: a broken pipe must be an error result, not the end of the program.

#include "WorkerThreadPool.h"

#include <gtest/gtest.h>

#include <csignal>

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    testing::InitGoogleTest(&argc, argv);
    CWorkerThreadPool::Instance().Activate();
    return RUN_ALL_TESTS();
}
