#include "RegexPattern.h"

#include "PatternText.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <hs/hs.h>
#include <pcre2.h>

#include <cctype>
#include <cstring>
#include <new>
#include <string_view>

namespace File {

namespace {

const wchar_t* const kUtf16Refusal = L"Regular expressions are not searched in UTF-16 files yet.";
const wchar_t* const kEmptyRefusal = L"The regular expression matches an empty text, which every line holds.";

std::wstring Widened(std::string_view ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

// The 1-based character of the expression that holds the byte at offset of its encoded form.
int ColumnOfByte(const std::wstring& expression, std::size_t offset, ETextEncoding encoding)
{
    std::size_t bytes = 0;
    int column = 1;
    for (wchar_t c : expression) {
        bytes += encoding == ETextEncoding::eUtf8 ? Utf8Length(c) : 1;
        if (bytes > offset)
            return column;
        ++column;
    }
    return column;  // just past the end: the expression ended too early
}

// The expression as Vectorscan is given it. PCRE2 reads a line alone, so \A, \Z and \z stand at
// the line's start and end, which in Vectorscan's scan of a whole block are ^ and $ (multiline);
// Vectorscan's expression ends at the first NUL, so a NUL byte becomes \x00. Everything else,
// escapes and \Q...\E literals included, passes as it is. anchored: whether it holds an anchor
// that a line end decides (a ^ that negates a class counts too, which costs only speed).
std::string VectorscanForm(std::string_view bytes, bool& anchored)
{
    anchored = false;
    std::string out;
    out.reserve(bytes.size() + 8);
    bool quoted = false;  // inside \Q...\E
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\0') {
            out += quoted ? "\\E\\x00\\Q" : "\\x00";
            continue;
        }
        if (c != '\\' || i + 1 == bytes.size()) {
            anchored = anchored || (!quoted && (c == '^' || c == '$'));
            out += c;
            continue;
        }
        const char next = bytes[++i];
        if (quoted) {
            if (next == 'E')
                quoted = false;
            out += c;
            out += next;
            continue;
        }
        if (next == 'Q')
            quoted = true;
        anchored = anchored || next == 'A' || next == 'Z' || next == 'z';
        if (next == 'A') {
            out += '^';
        } else if (next == 'Z' || next == 'z') {
            out += '$';
        } else if (next == '\0') {
            out += "\\x00";
        } else {
            out += c;
            out += next;
        }
    }
    return out;
}

// Whether the expression has an alternative at its top level, or may change its own syntax
// (extended mode with its comments, or verbs): then no literal is required of every match. Errs
// towards yes, which only costs speed.
bool MayNotRequireItsStart(std::string_view bytes)
{
    int depth = 0;
    bool inClass = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\\') {
            if (i + 1 < bytes.size() && bytes[i + 1] == 'Q')
                return true;  // a quoted run: not worth reading
            i += i + 1 < bytes.size() && bytes[i + 1] == 'c' ? 2 : 1;  // \cX takes any X
            continue;
        }
        if (inClass) {
            inClass = c != ']';
            continue;
        }
        if (c == '[') {
            inClass = true;
            // A ] right after [ or [^ is a member, not the end.
            if (i + 1 < bytes.size() && bytes[i + 1] == '^')
                ++i;
            if (i + 1 < bytes.size() && bytes[i + 1] == ']')
                ++i;
        } else if (c == '(') {
            if (i + 2 < bytes.size() && bytes[i + 1] == '?' && bytes[i + 2] == '#')
                return true;  // a comment, whose parentheses are no groups
            if (i + 1 < bytes.size() && (bytes[i + 1] == '*' || bytes[i + 1] == '?')) {
                // Options such as (?x) or (?-x), and verbs: the rest may read otherwise.
                std::size_t k = i + 2;
                while (k < bytes.size() && (std::isalpha(static_cast<unsigned char>(bytes[k])) || bytes[k] == '-' ||
                                            bytes[k] == '^'))
                    if (bytes[k++] == 'x' || bytes[i + 1] == '*')
                        return true;
            }
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == '|' && depth <= 0) {
            return true;
        }
    }
    return false;
}

// The plain text every match starts with, when the expression begins with one: its leading
// letters, digits, spaces and harmless punctuation, less the last one when a quantifier follows
// it. Caseless in UTF-8, it ends before a k or an s, whose Unicode case partners (the Kelvin sign,
// the long s) the plain search does not fold. Empty when there is none worth looking for.
std::wstring PlainStartOf(std::string_view bytes, bool caseless, bool utf8)
{
    if (MayNotRequireItsStart(bytes))
        return {};
    std::wstring start;
    std::size_t i = 0;
    for (; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const bool plain = std::isalnum(c) || (c >= 0x20 && c < 0x7F && std::strchr("\\^$.|?*+()[]{}#", c) == nullptr);
        if (!plain || (caseless && utf8 && (c == 'k' || c == 'K' || c == 's' || c == 'S')))
            break;
        start.push_back(static_cast<wchar_t>(c));
    }
    if (i < bytes.size() && std::strchr("?*+{", bytes[i]) != nullptr && !start.empty())
        start.pop_back();
    constexpr std::size_t kShortest = 4;  // shorter ones occur too often to be worth a first look
    return start.size() >= kShortest ? start : std::wstring();
}

// Whether PCRE2 finds an empty match anywhere in a short line: the pattern's shortest match is
// empty, or it matches the empty line.
bool MatchesEmpty(pcre2_code* code)
{
    uint32_t minimum = 1;
    if (pcre2_pattern_info(code, PCRE2_INFO_MINLENGTH, &minimum) == 0 && minimum == 0)
        return true;
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    if (!data)
        throw std::bad_alloc();
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(""), 0, 0, 0, data, nullptr);
    pcre2_match_data_free(data);
    return rc >= 0;
}

// PCRE2's compilation of the expression's bytes; false with the reason and column in result.
bool CompilePcre2(const std::string& bytes, uint32_t options, const std::wstring& expression, ETextEncoding encoding,
                  pcre2_code*& code, TRegexCompileResult& result)
{
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(bytes.data()), bytes.size(), options, &errorCode, &errorOffset,
                         nullptr);
    if (code)
        return true;
    if (errorCode == PCRE2_ERROR_NOMEMORY)
        throw std::bad_alloc();
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(errorCode, message, sizeof message);
    result.column = ColumnOfByte(expression, errorOffset, encoding);
    result.reason = L"The regular expression is not valid at column " + std::to_wstring(result.column) + L": " +
                    Widened(reinterpret_cast<const char*>(message)) + L".";
    return false;
}

}  // namespace

CRegexPattern::~CRegexPattern()
{
    hs_free_database(database_);
    pcre2_code_free(code_);
    pcre2_code_free(codeForInvalid_);
}

TRegexCompileResult CRegexPattern::Compile(const std::wstring& expression, bool caseless, ETextEncoding encoding)
{
    try {
        return CompileUnguarded(expression, caseless, encoding);
    } catch (const std::bad_alloc&) {
        TRegexCompileResult result;
        result.reason = L"There is not enough memory to compile the regular expression.";
        return result;
    }
}

TRegexCompileResult CRegexPattern::CompileUnguarded(const std::wstring& expression, bool caseless,
                                                    ETextEncoding encoding)
{
    TRegexCompileResult result;
    if (IsUtf16(encoding)) {
        result.reason = kUtf16Refusal;
        return result;
    }
    const bool utf8 = encoding == ETextEncoding::eUtf8;
    const TPatternBytes bytes = PatternBytes(expression, encoding);
    if (!bytes.matchable) {
        result.reason = utf8 ? L"The regular expression holds a character that UTF-8 cannot encode."
                             : L"The regular expression holds a character that a file read as bytes cannot hold.";
        return result;
    }
    if (bytes.bytes.empty()) {
        result.reason = kEmptyRefusal;
        return result;
    }

    std::shared_ptr<CRegexPattern> pattern(new CRegexPattern(expression, caseless, encoding));
    const uint32_t options = (caseless ? PCRE2_CASELESS : 0) | (utf8 ? PCRE2_UTF : 0);
    if (!CompilePcre2(bytes.bytes, options, expression, encoding, pattern->code_, result))
        return result;
    if (utf8 && !CompilePcre2(bytes.bytes, options | PCRE2_MATCH_INVALID_UTF, expression, encoding,
                              pattern->codeForInvalid_, result))
        return result;
    // Without the JIT (no executable memory) PCRE2 interprets, which is slower but alike.
    pcre2_jit_compile(pattern->code_, PCRE2_JIT_COMPLETE);
    if (MatchesEmpty(pattern->code_)) {
        result.reason = kEmptyRefusal;
        return result;
    }

    // Every end of a match, not only the first: the search needs the first match of a line that
    // PCRE2 confirms, which need not be the first place where some match ends. The start of a
    // match comes from PCRE2, so Vectorscan need not track it (SOM).
    unsigned flags = HS_FLAG_MULTILINE;
    if (caseless)
        flags |= HS_FLAG_CASELESS;
    if (utf8)
        flags |= HS_FLAG_UTF8;  // the search hands Vectorscan valid UTF-8 only (RegexSearch.h)
    pattern->scanExpression_ = VectorscanForm(bytes.bytes, pattern->anchored_);
    pattern->scanFlags_ = flags;
    pattern->requiredStart_ = PlainStartOf(bytes.bytes, caseless, utf8);
    hs_compile_error_t* error = nullptr;
    if (hs_compile(pattern->scanExpression_.c_str(), flags, HS_MODE_BLOCK, nullptr, &pattern->database_, &error) !=
        HS_SUCCESS) {
        const std::string message = error && error->message ? error->message : "unknown error";
        hs_free_compile_error(error);
        if (message.find("empty") != std::string::npos) {
            result.reason = kEmptyRefusal;
        } else if (message.find("Unable to allocate memory") != std::string::npos) {
            throw std::bad_alloc();
        } else {
            result.reason = L"The regular expression cannot be searched: " + Widened(message);
            if (result.reason.back() != L'.')
                result.reason += L'.';
        }
        return result;
    }
    result.pattern = std::move(pattern);
    return result;
}

}  // namespace File
