/*
 * Keeps a short most-recently-used list of pass shares, keyed by what identifies an unchanged
 * compressed file. Sources opened on the same file, for the same variant, get the same share and
 * so the same pass result.
 */
#include "CompressedPassShare.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace File {

namespace {

// When a new key arrives at this limit, the least recently used entry is dropped. Sources that
// still hold its share keep the share alive.
constexpr std::size_t kKeptFiles = 8;

struct TFileKey {
    uint64_t device = 0;
    uint64_t inode = 0;
    TPosition size = 0;
    std::time_t modified = 0;
    std::array<unsigned char, 8> tail{};
    TPosition variant = 0;
    bool operator==(const TFileKey&) const = default;
};

struct TEntry {
    TFileKey key;
    std::shared_ptr<TPassShare> share;
};

std::mutex gSharesMutex;
std::vector<TEntry> gShares;  // the most recently used last

}  // namespace

std::shared_ptr<TPassShare> SharePass(IByteSource& compressed, TPosition variant)
{
    const TSourceIdentity identity = compressed.Identity();
    TFileKey key;
    key.size = compressed.Size();
    // Without a known identity or a size, a fresh share outside the list is returned, so that
    // source runs its own pass.
    if (!identity.known || key.size < 0)
        return std::make_shared<TPassShare>();
    key.device = identity.device;
    key.inode = identity.inode;
    key.modified = compressed.LastChange();
    key.variant = variant;
    // The tail is read from max(size - 8, 0). A 5-byte file reads at 0 and leaves the last 3 tail
    // bytes zero, as does a failed read.
    const TPosition tailAt = std::max<TPosition>(key.size - static_cast<TPosition>(key.tail.size()), 0);
    compressed.ReadAt(tailAt, key.tail.data(), key.tail.size());

    std::lock_guard lock(gSharesMutex);
    auto found = std::find_if(gShares.begin(), gShares.end(), [&](const TEntry& entry) { return entry.key == key; });
    // A found entry is taken out and pushed to the back, which makes it the most recently used.
    TEntry entry = found != gShares.end() ? std::move(*found) : TEntry{key, std::make_shared<TPassShare>()};
    if (found != gShares.end())
        gShares.erase(found);
    else if (gShares.size() >= kKeptFiles)
        gShares.erase(gShares.begin());
    gShares.push_back(entry);
    return entry.share;
}

}  // namespace File
