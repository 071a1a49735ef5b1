/*
 * Builds trace files one 1 MiB block at a time, each block from its own random stream seeded by
 * the seed and the block index, filled by CBlockWriter with lines of varied shapes and closed by
 * an end of line exactly at its boundary. GenerateTraceFile, GenerateTraceBlock and LocateNeedles
 * all place needles through NeedleTarget, so they agree on which block and line each needle lands
 * in. NeedlesFit is checked before a file with needles is written. Bytes go to a per-process part
 * file that is renamed onto the target path only after every block has been written and the file
 * has closed.
 */
#include "TraceFileGenerator.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Bench {

namespace {

// splitmix64: fast, and every block's stream depends only on the seed and the block index.
class CRandom {
public:
    explicit CRandom(uint64_t seed) : state_(seed) {}
    uint64_t Next()
    {
        // Each call advances the state by a fixed step and then mixes it, so the n-th output
        // depends only on the seed and n.
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Maps the top 32 bits into [0, n) with a multiply and a shift instead of a division. For
    // example, top bits 0x80000000 with n = 6 give (2^31 × 6) >> 32 = 3, and n = 0 always gives 0.
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(((Next() >> 32) * n) >> 32); }
    // True with a probability of about 1 in n.
    bool OneIn(uint32_t n) { return Below(n) == 0; }

private:
    uint64_t state_;
};

constexpr uint64_t kFirstSecond = 1709251200;  // 2024-03-01 00:00:00
constexpr uint64_t kSecondsPerBlock = 120;     // lines advance by at most 8 ms; a block holds < 15000
// Exact byte length of the rare long lines, prefix included and end of line excluded.
constexpr std::size_t kLongLine = 20000;
constexpr std::size_t kPrefixMax = 64;  // time stamp, thread, level and component of a normal line
// Room kept free at the end of every block for the closing lines. It is larger than the longest
// ordinary line plus CR LF (302 bytes).
constexpr std::size_t kTailReserve = 512;

// None of these holds '#' or '~' (needles rely on it).
const char* const kLevels[] = {"TRACE", "DEBUG", "INFO ", "INFO ", "INFO ", "WARN ", "ERROR"};
const char* const kComponents[] = {
    "CSessionManager::Accept", "CDatabasePool::Acquire", "CQueueReader::Poll",
    "CHttpPortal::Handle",      "CMailSender::Send",     "CTimerService::Fire",
    "CConfigStore::Reload",     "CAsyncTcp64::OnRead",   "CStorage::Flush",
    "CEventAnalysis::Match",    "CUserDirectory::Find",  "CBillingRun::Step"};
const char* const kWords[] = {
    "request", "received", "from",   "client", "session", "opened",  "closed",    "timeout",
    "after",   "retry",    "queue",  "length", "bytes",   "message", "sent",      "to",
    "the",     "server",   "for",    "user",   "with",    "status",  "ok",        "failed",
    "pending", "record",   "stored", "in",     "table",   "account", "balance",   "update",
    "commit",  "rollback", "lock",   "held",   "waiting", "thread",  "worker",    "started",
    "stopped", "cache",    "hit",    "miss",   "entry",   "expired", "connection", "reset",
    "peer",    "address",  "port",   "reply",  "code",    "value",   "limit",     "reached",
    "done",    "elapsed",  "ms",     "of",     "and",     "on",      "at",        "state"};
const char* const kKeys[] = {"id", "sid", "len", "rc", "port", "elapsed", "count", "txn"};
// UTF-8 and Windows-1252 text as writers of such files produce it.
const char* const kForeign[] = {"Gr\xC3\xB6\xC3\x9F" "e", "Z\xC3\xBCrich", "na\xC3\xAFve", "\xE2\x82\xAC",
                                "\xE2\x86\x92", "caf\xE9", "\xB0" "C", "se\xF1or"};

// N is deduced from the array, so entries are equally likely. A repeated entry weighs more: 3 of
// the 7 levels drawn are INFO.
template <std::size_t N>
const char* Pick(CRandom& random, const char* const (&table)[N])
{
    return table[random.Below(N)];
}

// Collects digits least significant first, then appends them reversed. minDigits pads with leading
// zeros, so 7 with minDigits 2 gives "07". A value of 0 still gives "0", since the loop runs at
// least once. 24 places hold any 64-bit value.
void AppendNumber(std::string& out, uint64_t value, int minDigits = 1)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 || n < minDigits);
    while (n > 0)
        out.push_back(digits[--n]);
}

// "2024-03-01 07:08:09" and, with millis, ".123" appended.
void AppendTimeStamp(std::string& out, uint64_t milliseconds, bool withMillis)
{
    // kFirstSecond is a whole number of days (1709251200 = 19783 × 86400), so the first block's
    // first stamp has secondOfDay 0 and reads 00:00:00.000.
    const uint64_t seconds = milliseconds / 1000;
    // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
    const int64_t z = static_cast<int64_t>(seconds / 86400) + 719468;
    const int64_t era = z / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // Months are counted from March (mp 0 is March), so January and February belong to the
    // following civil year.
    const int64_t year = yoe + era * 400 + (month <= 2);
    const uint64_t secondOfDay = seconds % 86400;
    AppendNumber(out, year, 4);
    out.push_back('-');
    AppendNumber(out, month, 2);
    out.push_back('-');
    AppendNumber(out, day, 2);
    out.push_back(' ');
    AppendNumber(out, secondOfDay / 3600, 2);
    out.push_back(':');
    AppendNumber(out, secondOfDay / 60 % 60, 2);
    out.push_back(':');
    AppendNumber(out, secondOfDay % 60, 2);
    if (withMillis) {
        out.push_back('.');
        AppendNumber(out, milliseconds % 1000, 3);
    }
}

struct TPendingNeedle {
    std::size_t index;  // into the caller's needle list
    uint64_t target;    // file position the needle should cover
};

// Makes one block. Positions in here are file positions unless named bufIndex.
class CBlockWriter {
public:
    // The stream mixes the seed with the block index, so blocks differ and any one can be made
    // again alone. The clock starts kSecondsPerBlock × index seconds after kFirstSecond, so stamps
    // keep rising from one block to the next.
    CBlockWriter(uint64_t seed, uint64_t blockIndex, uint64_t blockLength, std::string& out)
        : random_(seed * 0x9E3779B97F4A7C15ull + blockIndex * 0xD1B54A32D192ED03ull + 1),
          blockStart_(blockIndex * kTraceBlockSize),
          blockEnd_(blockStart_ + blockLength),
          milliseconds_((kFirstSecond + blockIndex * kSecondsPerBlock) * 1000),
          out_(out)
    {
        // Six thread ids per block, each in 1000..99999, shared by prefixes and stamp-only lines.
        for (uint64_t& tid : threadIds_)
            tid = 1000 + random_.Below(99000);
        // out_ is the caller's buffer, which may be reused across blocks, so it is emptied first.
        // Reserving the block length avoids growing it while lines are added.
        out_.clear();
        out_.reserve(blockLength);
    }

    void Write(const std::vector<TTraceNeedle>& needles, std::vector<TPendingNeedle> pending,
               std::vector<TNeedlePlace>* places)
    {
        // reserve is what the tail needs: kTailReserve plus, for each needle of this block, its
        // text, a full prefix and a 24-byte margin for the space, 16 filler bytes and the end of
        // line.
        std::size_t reserve = kTailReserve;
        for (const TPendingNeedle& p : pending)
            reserve += needles[p.index].text.size() + kPrefixMax + 24;
        std::size_t nextPending = 0;

        // Ordinary lines are added only while more than reserve bytes remain, so even a 302-byte
        // line cannot cut into the tail's room.
        while (Remaining() > reserve) {
            milliseconds_ += random_.Below(9);
            const uint64_t lineStart = Pos();
            const bool crlf = random_.OneIn(4);
            const std::size_t eolLength = crlf ? 2 : 1;
            // A long line is chosen only when it, its CR LF and the reserve all still fit.
            const bool longLine = random_.OneIn(6000) && Remaining() > kLongLine + 2 + reserve;
            const std::size_t normalLength = NormalLength();
            const std::size_t span = (longLine ? kLongLine : normalLength) + eolLength;
            // The next needle goes into the first line whose span would reach its target. Because
            // earlier lines never exceed their span, this line starts at or before the target
            // byte. Needles are planted one per line.
            if (nextPending < pending.size() && pending[nextPending].target < lineStart + span) {
                PlantNeedle(needles, pending[nextPending++], normalLength, places);
            } else if (longLine) {
                AppendLongLine();
            } else {
                AppendOrdinaryLine(normalLength);
            }
            // Every kind of line gets its end of line here; the line builders never write one.
            out_.append(crlf ? "\r\n" : "\n");
        }
        // The tail: what is left of the needles, then one line that ends exactly at the block end.
        while (nextPending < pending.size()) {
            // Needles whose targets lie in the reserved tail are planted here, one per line, at
            // their shortest length and with LF endings. The reserve was sized for exactly these
            // lines.
            PlantNeedle(needles, pending[nextPending++], 0, places);
            out_.push_back('\n');
        }
        const uint64_t rest = Remaining();
        if (rest > 0) {
            // With rest ≥ 1 the last line holds rest - 1 text bytes plus an LF, so the block ends
            // exactly at blockEnd_. When rest is 1 it is an empty line.
            AppendTextLine(rest - 1);
            out_.push_back('\n');
        }
    }

private:
    uint64_t Pos() const { return blockStart_ + out_.size(); }
    uint64_t Remaining() const { return blockEnd_ - Pos(); }

    // 40..300, 155 on average, so that lines of all kinds average about 155 bytes.
    std::size_t NormalLength()
    {
        const uint32_t a = random_.Below(261);
        const uint32_t b = random_.Below(261);
        // The smaller of two draws pulls the third term down. The mean is about (130 + 130 + 87) /
        // 3 + 40 ≈ 155. The bounds stay 40 (all draws 0) and 300 (all draws 260).
        const uint32_t c = std::min(random_.Below(261), random_.Below(261));
        return 40 + (a + b + c) / 3;
    }

    // A prefix is at most 63 bytes: a 23-byte stamp, " [", up to 5 digits, "] ", a 5-byte level, a
    // space, the 23-byte longest component and ": ".
    void AppendPrefix()
    {
        AppendTimeStamp(out_, milliseconds_, true);
        out_.append(" [");
        AppendNumber(out_, threadIds_[random_.Below(6)]);
        out_.append("] ");
        out_.append(Pick(random_, kLevels));
        out_.push_back(' ');
        out_.append(Pick(random_, kComponents));
        out_.append(": ");
    }

    // Words until the line text from bufIndex lineBegin holds length bytes, cut there.
    void FillTo(std::size_t lineBegin, std::size_t length)
    {
        // Both flags are drawn once per line, before any word.
        const bool tab = random_.OneIn(10);
        const bool foreign = random_.OneIn(40);
        // Whole tokens are appended, each followed by a space, until the length is reached. The
        // overshoot is then cut, so a line may end in a partial word or a trailing space.
        while (out_.size() - lineBegin < length) {
            const uint32_t kind = random_.Below(16);
            if (kind < 11) {
                out_.append(Pick(random_, kWords));
            } else if (kind < 14) {
                out_.append(Pick(random_, kKeys));
                out_.push_back('=');
                // Kind 13 draws values below 10^9; kinds 11 and 12 draw values below 10000.
                AppendNumber(out_, random_.Below(kind == 13 ? 1000000000u : 10000u));
            } else if (kind == 14) {
                static const char hex[] = "0123456789abcdef";
                out_.append("0x");
                uint64_t value = random_.Next();
                // Eight hex digits taken from the low 32 bits, least significant nibble first.
                for (int i = 0; i < 8; ++i, value >>= 4)
                    out_.push_back(hex[value & 15]);
            } else {
                out_.append("/var/qel/data/");
                out_.append(Pick(random_, kWords));
                out_.append(".dat");
            }
            out_.push_back(' ');
        }
        out_.resize(lineBegin + length);
        if (tab && length > 48)
            out_[lineBegin + 40 + random_.Below(static_cast<uint32_t>(length - 44))] = '\t';
        if (foreign && length > 60) {
            const char* text = Pick(random_, kForeign);
            const std::size_t n = std::strlen(text);
            // The text overwrites filler so that it ends one byte before the line's last byte;
            // length > 60 keeps it inside the line.
            std::memcpy(&out_[lineBegin + length - n - 1], text, n);
        }
    }

    void AppendTextLine(std::size_t length)
    {
        const std::size_t lineBegin = out_.size();
        AppendPrefix();
        // When the prefix alone is longer than the wanted length, as it can be for the tail line,
        // the prefix is cut and no words follow.
        if (out_.size() - lineBegin > length)
            out_.resize(lineBegin + length);
        else
            FillTo(lineBegin, length);
    }

    void AppendOrdinaryLine(std::size_t normalLength)
    {
        // Of 200 values, 4 give stamp-only lines, 1 gives an empty line, 7 give continuation lines
        // and the remaining 188 give text lines.
        const uint32_t kind = random_.Below(200);
        if (kind < 4) {
            // Only a time stamp, in the three forms trace writers use.
            AppendTimeStamp(out_, milliseconds_, kind != 0);
            if (kind == 3) {
                out_.append(" [");
                AppendNumber(out_, threadIds_[random_.Below(6)]);
                out_.push_back(']');
            }
        } else if (kind == 4) {
            // an empty line
        } else if (kind < 12) {
            // A continuation line, as stack traces and dumps write them.
            out_.append("\tat ");
            out_.append(Pick(random_, kComponents));
            out_.append(" (");
            out_.append(Pick(random_, kWords));
            out_.append(".cpp:");
            AppendNumber(out_, random_.Below(4000));
            out_.push_back(')');
        } else {
            AppendTextLine(normalLength);
        }
    }

    void AppendLongLine()
    {
        const std::size_t lineBegin = out_.size();
        AppendPrefix();
        out_.append("payload=");
        static const char hex[] = "0123456789ABCDEF";
        while (out_.size() - lineBegin < kLongLine) {
            uint64_t value = random_.Next();
            for (int i = 0; i < 16; ++i, value >>= 4)
                out_.push_back(hex[value & 15]);
        }
        // Cut to exactly kLongLine bytes, so the span Write computed for this line holds.
        out_.resize(lineBegin + kLongLine);
    }

    void PlantNeedle(const std::vector<TTraceNeedle>& needles, const TPendingNeedle& pending,
                     std::size_t normalLength, std::vector<TNeedlePlace>* places)
    {
        const std::string& needle = needles[pending.index].text;
        const std::size_t lineBegin = out_.size();
        AppendPrefix();
        // Taken before the needle is appended, as a file position.
        const uint64_t textPos = blockStart_ + out_.size();
        out_.append(needle);
        out_.push_back(' ');
        // The needle line is at least normalLength long and always keeps 16 filler bytes after the
        // needle and its space.
        const std::size_t length = std::max(normalLength, out_.size() - lineBegin + 16);
        FillTo(lineBegin, length);
        // Keep the needle intact whatever FillTo dropped into the line.
        std::memcpy(&out_[textPos - blockStart_], needle.data(), needle.size());
        if (places) {
            TNeedlePlace& place = (*places)[pending.index];
            place.lineStart = blockStart_ + lineBegin;
            place.textPos = textPos;
        }
    }

    CRandom random_;
    const uint64_t blockStart_;
    const uint64_t blockEnd_;
    uint64_t milliseconds_;
    uint64_t threadIds_[6];
    std::string& out_;
};

uint64_t BlockCount(uint64_t size)
{
    // Rounds up, so a partial last block counts: 1 MiB + 1 gives 2 blocks, and size 0 gives 0.
    return (size + kTraceBlockSize - 1) / kTraceBlockSize;
}

std::size_t NeedleRoom(const TTraceNeedle& needle)
{
    // Bytes a block needs from its start to take the needle's line and the tail.
    return needle.text.size() + kPrefixMax + kTailReserve;
}

// The file position a needle should cover; moved back into the previous block when the last
// block is too short to take it.
uint64_t NeedleTarget(uint64_t size, const TTraceNeedle& needle)
{
    const double fraction = std::clamp(needle.fraction, 0.0, 1.0);
    // Clamped to size - 1 so that fraction 1 still targets the last byte.
    uint64_t target = std::min<uint64_t>(static_cast<uint64_t>(std::floor(fraction * size)), size - 1);
    const uint64_t blockStart = target / kTraceBlockSize * kTraceBlockSize;
    // Example: with size 1 MiB + 100 and fraction 1, the target is byte 1 MiB + 99. Its block
    // holds only 100 bytes, so the target becomes byte 1 MiB - 1.
    if (size - blockStart < NeedleRoom(needle) && blockStart > 0)
        target = blockStart - 1;
    return target;
}

bool NeedlesFit(uint64_t size, const std::vector<TTraceNeedle>& needles)
{
    for (const TTraceNeedle& needle : needles) {
        // A needle with CR or LF, or any needle on an empty file, fails the whole set. An empty
        // list passes for every size.
        if (needle.text.find_first_of("\r\n") != std::string::npos || size == 0)
            return false;
        const uint64_t blockStart = NeedleTarget(size, needle) / kTraceBlockSize * kTraceBlockSize;
        // A target can still lack room after NeedleTarget's move when the file's only block is
        // shorter than NeedleRoom, or when the needle is too long for any block.
        if (std::min(size - blockStart, kTraceBlockSize) < NeedleRoom(needle))
            return false;
    }
    return true;
}

std::vector<TPendingNeedle> NeedlesInBlock(uint64_t size, uint64_t blockIndex,
                                           const std::vector<TTraceNeedle>& needles)
{
    std::vector<TPendingNeedle> pending;
    for (std::size_t i = 0; i < needles.size(); ++i) {
        const uint64_t target = NeedleTarget(size, needles[i]);
        if (target / kTraceBlockSize == blockIndex)
            pending.push_back({i, target});
    }
    // The stable sort keeps needles with equal targets in the caller's order, so they are planted
    // on consecutive lines.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const TPendingNeedle& a, const TPendingNeedle& b) { return a.target < b.target; });
    return pending;
}

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // Retries after a signal interrupts the write and continues after partial writes. A write
        // of zero bytes counts as a failure, so the loop cannot spin.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

void GenerateTraceBlock(uint64_t size, uint64_t seed, uint64_t blockIndex,
                        const std::vector<TTraceNeedle>& needles, std::string& out,
                        std::vector<TNeedlePlace>* places)
{
    const uint64_t blockStart = blockIndex * kTraceBlockSize;
    // A block index at or past the end of the file gives an empty block; the last block gets only
    // what remains of the size.
    const uint64_t blockLength = blockStart < size ? std::min(size - blockStart, kTraceBlockSize) : 0;
    // places only grows, so one vector can gather the entries of every block.
    if (places && places->size() < needles.size())
        places->resize(needles.size());
    CBlockWriter writer(seed, blockIndex, blockLength, out);
    writer.Write(needles, NeedlesInBlock(size, blockIndex, needles), places);
    if (!places)
        return;
    // A planted line's end of line is known only once the line is complete.
    for (const TPendingNeedle& p : NeedlesInBlock(size, blockIndex, needles)) {
        TNeedlePlace& place = (*places)[p.index];
        std::size_t bufIndex = static_cast<std::size_t>(place.textPos - blockStart);
        // The first CR or LF after the needle's first byte ends its line, since a needle holds
        // neither; a CR LF ending counts as 2 bytes.
        bufIndex = out.find_first_of("\r\n", bufIndex);
        bufIndex += out.compare(bufIndex, 2, "\r\n") == 0 ? 2 : 1;
        place.lineEnd = blockStart + bufIndex;
    }
}

std::vector<TNeedlePlace> LocateNeedles(uint64_t size, uint64_t seed, const std::vector<TTraceNeedle>& needles)
{
    std::vector<TNeedlePlace> places(needles.size());
    // When the needles do not fit, every place keeps its default positions of 0.
    if (!NeedlesFit(size, needles))
        return places;
    std::vector<uint64_t> blocks;
    for (const TTraceNeedle& needle : needles)
        blocks.push_back(NeedleTarget(size, needle) / kTraceBlockSize);
    std::sort(blocks.begin(), blocks.end());
    // Each block holding a needle is generated once, in index order, into one reused buffer; no
    // other block is made.
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    std::string bytes;
    for (uint64_t block : blocks)
        GenerateTraceBlock(size, seed, block, needles, bytes, &places);
    return places;
}

bool GenerateTraceFile(const std::string& path, uint64_t size, uint64_t seed)
{
    return GenerateTraceFile(path, size, seed, {}, nullptr);
}

bool GenerateTraceFile(const std::string& path, uint64_t size, uint64_t seed,
                       const std::vector<TTraceNeedle>& needles, std::vector<TNeedlePlace>* places)
{
    // An empty needle list always proceeds. Size 0 then writes an empty file.
    if (!NeedlesFit(size, needles) && !needles.empty())
        return false;
    // Named per process: two benchmark programs may make the same file at the same time.
    const std::string partPath = path + ".part" + std::to_string(::getpid());
    // O_CLOEXEC keeps child processes started meanwhile from inheriting the descriptor.
    const int fd = ::open(partPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    if (places)
        places->assign(needles.size(), TNeedlePlace{});
    std::string bytes;
    bool ok = true;
    for (uint64_t block = 0; ok && block < BlockCount(size); ++block) {
        GenerateTraceBlock(size, seed, block, needles, bytes, places);
        ok = WriteAll(fd, bytes);
    }
    // The result of close is checked too, since write errors can surface there; a failure from an
    // earlier write keeps ok false.
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = std::rename(partPath.c_str(), path.c_str()) == 0;
    if (!ok)
        std::remove(partPath.c_str());
    return ok;
}

}  // namespace Bench
