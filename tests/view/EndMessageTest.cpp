// A task that ends short of its work says why in the message bar: a file the search cannot open,
// a file truncated under the search, memory refused to the reader, no thread for the search or
// for the first read of a file being opened.
// The faults are real where they can be (a folder, a truncation while the search runs) and come
// from the engine's and the pool's test hooks where they cannot.

#include "ByteSource.h"
#include "SearchFakes.h"
#include "TestHooks.h"
#include "ViewFixture.h"
#include "WorkerThreadPool.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <unistd.h>

using SearchTesting::CFakeFindBox;
using SearchTesting::CFakeMessageBar;
using TestSupport::Wide;
using TestSupport::WriteFile;

namespace {

// The bar, which can also act when the search first reports its progress (on the search's
// thread, framework lock held), as a writer that truncates the file meanwhile would.
class CActingMessageBar final : public CFakeMessageBar {
public:
    void Show(const TMessage& message) override
    {
        if (onProgress && message.text.find(L'%') != std::wstring::npos)
            std::exchange(onProgress, nullptr)();
        CFakeMessageBar::Show(message);
    }
    std::function<void()> onProgress;
};

class EndMessageTest : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        view->SetMessageBar(&bar);
        view->SetFindBox(&box);
        box.text = L"needle";
    }
    void TearDown() override
    {
        view.reset();
        File::TestHooks::AllowAllocations();
        CWorkerThreadPool::RefuseThreadsForTest(0);
        ViewFixture::TearDown();
    }

    CFakeFindBox box;
    CActingMessageBar bar;
};

TEST_F(EndMessageTest, EveryReasonATaskEndedEarlyReachesTheMessageBar)
{
    // Several of the search's blocks, so that it reports progress before it is done. Each case
    // has a file of its own: rewriting the file the view still follows would start reads of its
    // own, which could meet the hook meant for the case.
    const auto truncated = dir / "truncated.log";
    const auto refused = dir / "refused.log";
    const auto threadless = dir / "threadless.log";
    const auto unopened = dir / "unopened.log";
    for (const auto& file : {truncated, refused, threadless, unopened})
        WriteFile(file, std::string(4 << 20, 'x'));
    const std::wstring folder = Wide(dir.Path());
    enum class EAction { eOpen, eSearch };
    const struct {
        const char* name;
        std::wstring path;
        EAction action;
        std::function<void()> fault;
        std::wstring text;
        bool stays = false;  // nothing the view does after it takes it off the bar
    } cases[] = {
        {"a folder searched", folder, EAction::eSearch, [] {},
         L"Cannot open " + folder + L": " + File::ErrorText(EISDIR)},
        {"an allocation refused to the reader", Wide(refused), EAction::eOpen,
         [] { File::TestHooks::RefuseNextAllocation(); }, L"Out of memory while reading " + Wide(refused)},
        {"no thread for the search", Wide(threadless), EAction::eSearch,
         [] { CWorkerThreadPool::RefuseThreadsForTest(1); },
         L"No thread could be started to read " + Wide(threadless)},
        // The first read of a file being opened: what the opening takes off the bar comes before it.
        {"no thread for the file's first read", Wide(unopened), EAction::eOpen,
         [] { CWorkerThreadPool::RefuseThreadsForTest(1); },
         L"No thread could be started to read " + Wide(unopened), true},
        // Last: the view reads the truncated file again afterwards, on its own time.
        {"a file truncated during the search", Wide(truncated), EAction::eSearch,
         [&] { bar.onProgress = [&] { ASSERT_EQ(::truncate(truncated.c_str(), 10), 0); }; },
         Wide(truncated) + L" changed while it was being read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t said = bar.Texts().size();
        if (c.action == EAction::eSearch) {
            view->Document().OpenFile(c.path);
            ASSERT_TRUE(WaitSettled());
        }
        // Only the file's monitor still busy: no task of before can meet the hook meant for this case.
        ASSERT_TRUE(window.WaitUntil([] {
            const CWorkerThreadPool& pool = CWorkerThreadPool::Instance();
            return pool.ThreadCount() - pool.IdleCount() <= 1;
        }));
        c.fault();
        if (c.action == EAction::eSearch)
            view->OnCommand(CViewSearch::kCommandFindNext);
        else
            view->Document().OpenFile(c.path);
        // The view may say more after it (a truncated file is read again from its end), so the
        // bar's record is looked at, not only its last message.
        const auto index = [&]() -> std::ptrdiff_t {
            const std::vector<std::wstring> texts = bar.Texts();
            const auto at = std::find(texts.begin() + std::ptrdiff_t(said), texts.end(), c.text);
            return at == texts.end() ? -1 : at - texts.begin();
        };
        ASSERT_TRUE(window.WaitUntil([&] { return index() >= 0; })) << "the bar says " << bar.Text();
        ASSERT_TRUE(WaitSettled());
        CFrameworkLockGuard lock;
        EXPECT_EQ(bar.images[std::size_t(index())], TMessage::kBadImage);
        if (c.stays) {
            EXPECT_EQ(bar.Text(), c.text);
        }
    }
}

}  // namespace
