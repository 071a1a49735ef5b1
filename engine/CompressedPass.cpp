/*
 * Runs a compressed file's pass as a task and reports to the client under the framework lock. The
 * task opens its own source, runs that source's pass with a progress callback, and then tells the
 * end unless it was cancelled. The two queries open a source only to ask whether it is compressed,
 * or whether its shared pass has already run.
 */
#include "CompressedPass.h"

#include "CompressedSource.h"
#include "TestHooks.h"

namespace File {

namespace {

void CompressedPassTask(std::shared_ptr<TCompressedPass> pass)
{
    // The last percent told; -1 so that the first report, even of 0, goes out.
    int told = -1;
    const TEnd end = RunToEnd([&] {
        const TOpenedSource opened = OpenByteSource(pass->path);
        if (!opened.source)
            return TEnd::CannotOpen(opened.failure);
        ICompressedSource* compressed = opened.source->Compressed();
        if (!compressed)
            return TEnd::Of(EEndReason::eEndReached);  // replaced by a plain file meanwhile
        const auto progress = [&](TPosition used, TPosition total) {
            // For example, 3 of 8 MB used gives 37; a total of 0 reports 0.
            const int percent = total > 0 ? static_cast<int>(used * 100 / total) : 0;
            if (percent == told)
                return;
            // The pass holds its source's lock, which a holder of the framework lock may be
            // waiting for (asking the file's size): a report that would wait is left out.
            const CFrameworkLockTryGuard lock;
            if (!lock.Held())
                return;
            // told is set only once the lock is held, so a skipped report is tried again on the
            // next call with the same percent.
            told = percent;
            // stop is read under the lock, where Cancel sets it, so no report follows a cancel.
            if (!pass->stop.load())
                pass->client->OnPassProgress(pass.get(), percent);
        };
        compressed->RunPass(progress, &pass->stop);
        return TEnd::Of(EEndReason::eEndReached);
    });
    TestHooks::BeforePassEnd();
    // Unlike progress, the end waits for the lock, because it must be told.
    CFrameworkLockGuard lock;
    if (!pass->stop.load())
        pass->client->OnPassEnd(pass.get(), end);
}

}  // namespace

bool NeedsCompressedPass(const std::wstring& path)
{
    const TOpenedSource opened = OpenByteSource(path);
    const ICompressedSource* compressed = opened.source ? opened.source->Compressed() : nullptr;
    // May answer false while another source's pass still holds the shared mutex, since PassDone
    // only tries that lock.
    return compressed && !compressed->PassDone();
}

bool IsCompressedFile(const std::wstring& path)
{
    const TOpenedSource opened = OpenByteSource(path);
    return opened.source && opened.source->Compressed();
}

CCompressedPassHandle StartCompressedPass(const std::wstring& path, ICompressedPass& client)
{
    auto pass = std::make_shared<TCompressedPass>();
    pass->path = path;
    pass->client = &client;
    if (!StartTask<TCompressedPass, &CompressedPassTask>(pass, L"File::CompressedPass")) {
        client.OnPassEnd(pass.get(), TEnd::Of(EEndReason::eNoThread));
        return {};
    }
    return CCompressedPassHandle(std::move(pass));
}

}  // namespace File
